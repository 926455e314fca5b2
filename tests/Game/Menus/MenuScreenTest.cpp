#include "MenuScene.h"

#include "QNBaseLobbyPage.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNKeyCode.h"
#include "QNLobby.h"
#include "QNMenuButtonSet.h"
#include "QNPlayButton.h"
#include "QNFormat.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUITextBox.h"
#include "QNCallback.h"
#include "QNChatButton.h"
#include "QNScreenFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class MenuTest : public MenuScene
{
};

TEST_F(MenuTest, StartsIntoThePlainMenuWithItsButtonsSlidIn)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
    EXPECT_TRUE(menu->GetPlayButton()->_visible);
    EXPECT_FLOAT_EQ(menu->GetPlayButton()->GetY(), 10.0f);
    EXPECT_TRUE(menu->GetButtonSet()->_visible);
    EXPECT_FLOAT_EQ(menu->GetButtonSet()->GetY(), 0.0f);
    EXPECT_EQ(menu->GetLobby()->GetParent(), nullptr);
}

TEST_F(MenuTest, ReturnOpensTheLobbyOnceAndEscapeInTheLobbyGoesBack)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    Key(kKeyReturn);
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
    EXPECT_EQ(menu->GetLobby()->GetParent(), menu);
    EXPECT_FALSE(menu->GetPlayButton()->_visible);
    const float topY = menu->GetLobby()->GetTopPanel()->GetY();
    EXPECT_FLOAT_EQ(topY, 0.0f);

    // A second Return is taken by the menu and changes nothing.
    Key(kKeyReturn);
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
    EXPECT_EQ(menu->GetLobby()->GetParent(), menu);

    Key(kKeyClose);
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
    EXPECT_EQ(menu->GetLobby()->GetParent(), nullptr);
    EXPECT_TRUE(menu->GetPlayButton()->_visible);
}

TEST_F(MenuTest, ThePlayButtonOpensTheLobby)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    TapOn(menu->GetPlayButton()->GetButton());
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
}

TEST_F(MenuTest, SectionsAndTabsSelectPagesAndStoreThem)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    menu->SetState(_QNMenuScreen::kLobby);
    Wait(0.5f);
    _QNLobby* lobby = menu->GetLobby();
    // Signed out on an online page: only the login panel shows in the page holder.
    ASSERT_NE(lobby->GetLoginPanel(), nullptr);
    EXPECT_EQ(lobby->GetLoginPanel()->GetParent(), lobby->GetPageHolder());
    for (int page = 0; page < _QNLobby::kPageCount; ++page)
        EXPECT_EQ(lobby->GetPage(page)->GetParent(), nullptr) << page;
    EXPECT_TRUE(lobby->GetTab(0)->_visible);
    EXPECT_FALSE(lobby->GetTab(3)->_visible);

    struct Step
    {
        const char* what;
        int key;           // a lobby key, or 0 for a tap on `tab`
        int tab;
        int expectedPage;
    } steps[] = {
        {"online section on an online page", 9, -1, 0},
        {"training section", 10, -1, 3},
        {"training section again", 10, -1, 3},
        {"two players tab", 0, 4, 4},
        {"training section on a training page", 10, -1, 4},
        {"online section from training", 9, -1, 0},
    };
    for (const Step& step : steps)
    {
        if (step.key)
            Key(step.key);
        else
            TapOn(lobby->GetTab(step.tab));
        Wait(0.6f);
        EXPECT_EQ(config._lobbyTab, step.expectedPage) << step.what;
    }
    // Training pages show without anyone signed in; the login panel goes.
    Key(10);
    Wait(0.6f);
    EXPECT_EQ(lobby->GetPage(3)->GetParent(), lobby->GetPageHolder());
    EXPECT_EQ(lobby->GetLoginPanel(), nullptr);
    EXPECT_TRUE(lobby->GetTab(3)->_visible);
    EXPECT_TRUE(lobby->GetTab(4)->_visible);
    EXPECT_FALSE(lobby->GetTab(0)->_visible);
    EXPECT_FLOAT_EQ(lobby->GetTab(3)->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(lobby->GetTab(4)->GetScaleX(), 0.85f);
}

class TabletMenuTest : public MenuScene
{
public:
    TabletMenuTest() : MenuScene(true) {}
};

// The GUI manager's connection icon has the top right corner: no menu button lies under it, on the
// first show and after the buttons slid out for the lobby and back in.
void ExpectButtonsClearOfTheConnectionIcon(_QNGUIManager& manager, _QNMenuScreen& menu)
{
    const _QNGUIImage* icon = manager.GetConnectionIcon();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->GetParent(), nullptr);
    const float* i = icon->GetBounds();
    const _QNMenuButtonSet* set = menu.GetButtonSet();
    for (const _QNGUIButton* button :
         {set->GetShopButton(), set->GetMailboxButton(), set->GetSettingsButton(), set->GetHelpButton()})
    {
        const float* b = button->GetBounds();
        const bool apart = b[2] <= i[0] || i[2] <= b[0] || b[3] <= i[1] || i[3] <= b[1];
        EXPECT_TRUE(apart) << "button " << b[0] << "," << b[1] << "-" << b[2] << "," << b[3] << " under the icon "
                           << i[0] << "," << i[1] << "-" << i[2] << "," << i[3];
    }
}

void CheckButtonsBesideTheConnectionIcon(MenuScene& scene)
{
    _QNMenuScreen* menu = scene.StartMenu();
    ASSERT_NE(menu, nullptr);
    scene.manager->SetConnectionState(2);
    scene.Wait(0.5f);
    ExpectButtonsClearOfTheConnectionIcon(*scene.manager, *menu);
    menu->SetState(_QNMenuScreen::kLobby);
    scene.Wait(0.5f);
    menu->SetState(_QNMenuScreen::kMenu);
    scene.Wait(0.5f);
    EXPECT_TRUE(menu->GetButtonSet()->_visible);
    ExpectButtonsClearOfTheConnectionIcon(*scene.manager, *menu);
}

TEST_F(MenuTest, TheButtonsLeaveTheConnectionIconItsCorner)
{
    CheckButtonsBesideTheConnectionIcon(*this);
}

TEST_F(TabletMenuTest, TheButtonsLeaveTheConnectionIconItsCorner)
{
    CheckButtonsBesideTheConnectionIcon(*this);
}

TEST_F(MenuTest, SignedOutTheShopIsGreyAndAsksForSignInFirst)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    _QNMenuButtonSet* set = menu->GetButtonSet();
    EXPECT_FLOAT_EQ(set->GetShopButton()->GetImageLayer()->GetSaturation(), -1.0f);
    TapOn(set->GetShopButton());
    Wait(0.5f);
    // The shop intent waits behind the sign-in, which opens the panel over the zoomed menu.
    EXPECT_EQ(QueuedCodes(), std::vector<std::uint64_t>{kIntentShop | kIntentNeedsSignIn});
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kSignIn);
    EXPECT_EQ(authorization.shows, 1);
    EXPECT_FLOAT_EQ(menu->GetScaleX(), _QNMenuScreen::kZoomScale);
    EXPECT_FLOAT_EQ(menu->GetX(), 20.0f);
    EXPECT_FLOAT_EQ(menu->GetY(), 100.0f);

    // Playing offline instead: back to the plain menu, un-zoomed, the panel hidden.
    bus.Post(kEventPlayOffline, nullptr);
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
    EXPECT_EQ(authorization.hides, 1);
    EXPECT_FLOAT_EQ(menu->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(menu->GetX(), 0.0f);
}

// Signed out, the features that need an account bring up the sign-in panel with one line saying
// why; playing offline instead forgets what waited for the sign-in, so that nothing brings the
// panel back later by itself.
TEST_F(MenuTest, FeaturesThatNeedAnAccountSayWhyThePanelCame)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    struct Case
    {
        const char* what;
        std::function<void()> ask;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"shop button", [&] { TapOn(menu->GetButtonSet()->GetShopButton()); }, {"ShopNeedsAccount"}},
        {"chat key", [&] { Key(_QNMenuScreen::kKeyChat); }, {"ChatNeedsAccount"}},
        {"chat button", [&] { TapOn(menu->GetChatButton()); }, {"ChatNeedsAccount"}},
        // The lobby's own panel already says why next to its button.
        {"lobby's sign-in button",
         [&] {
             menu->SetState(_QNMenuScreen::kLobby);
             Wait(0.5f);
             TapOn(menu->GetLobby()->GetLoginPanel()->GetSubview(0));
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->DestroyToasts();
        c.ask();
        Wait(0.5f);
        EXPECT_EQ(menu->GetState(), _QNMenuScreen::kSignIn);
        std::vector<std::string> told;
        for (const _QNGUITextBox* toast : manager->GetToasts())
            told.emplace_back(toast->GetText() ? toast->GetText() : "");
        EXPECT_EQ(told, c.told);
        bus.Post(kEventPlayOffline, nullptr);
        Wait(0.5f);
        EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
        EXPECT_TRUE(QueuedCodes().empty());
    }
    // The next intent is carried out as asked, with no sign-in in front of it.
    manager->PostIntent(new _QNIntent(kIntentLobby));
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
}

TEST_F(MenuTest, AutomaticSignInOpensThePanelAtTheFirstShow)
{
    config._autoLogin = true;
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kSignIn);
    EXPECT_EQ(authorization.shows, 1);
    // Without a sign-in panel the menu starts plain instead of waiting for one.
    _QNMenuScreen::SetAuthorization(nullptr);
    ui.Restart();
    menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
}

// A panel that fades out at once, standing in for the sign-in feature's own.
struct InstantPanel : _QNAuthorizationPanel
{
    static _QNAuthorizationPanel* Create() { return new InstantPanel(); }
    void Show() override { _visible = true; }
    void Hide(_QNCallback* callback) override
    {
        // The callback may delete this panel: nothing of it is touched after.
        _visible = false;
        std::unique_ptr<_QNCallback> done(callback);
        if (done)
            done->Invoke(nullptr);
    }
    bool IsHiding() const override { return false; }
};

TEST_F(MenuTest, TheRegisteredSignInRouteDrivesTheManagersPanel)
{
    _QNGUIManager::SetAuthorizationFactory(&InstantPanel::Create);
    RegisterGameScreens();
    _QNMenuSignIn* signIn = _QNMenuScreen::GetAuthorization();
    ASSERT_NE(signIn, nullptr);
    EXPECT_FALSE(signIn->IsShown());
    signIn->Show();
    EXPECT_TRUE(signIn->IsShown());
    EXPECT_TRUE(g_QNGUIManager->IsAuthorizationShown());
    signIn->Hide();
    EXPECT_FALSE(signIn->IsShown());
    EXPECT_EQ(g_QNGUIManager->GetAuthorization(), nullptr);
    _QNGUIManager::SetAuthorizationFactory(nullptr);
}

TEST_F(MenuTest, TheLoginPanelPostsTheSignIn)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    menu->SetState(_QNMenuScreen::kLobby);
    Wait(0.5f);
    ASSERT_NE(menu->GetLobby()->GetLoginPanel(), nullptr);
    TapOn(menu->GetLobby()->GetLoginPanel()->GetSubview(0));
    Wait(0.5f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kSignIn);
    EXPECT_EQ(authorization.shows, 1);
}

}  // namespace

namespace {

// Each language names its own animation by its text of "PlayButton".
const char* PlayTexts(const char* key)
{
    return std::string(key) == "PlayButton" ? "Играть" : nullptr;
}

class PlayButtonTest : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        SetTextLookup(&PlayTexts);
    }
    void TearDown() override
    {
        SetTextLookup(nullptr);
        MenuScene::TearDown();
    }
    bool Tapped(_QNGUIComponent*) { return true; }
};

TEST_F(PlayButtonTest, FrozenFiveSecondsThenFourPlaysThenGroupsOfThree)
{
    auto* button = new _QNPlayButton(new _QNDefaultTouchCallback<PlayButtonTest>(this, &PlayButtonTest::Tapped));
    ui.gui->Append(button, kLayerScreen);
    _QNGUISkeletalAnimation* title = button->GetAnimation();
    ASSERT_NE(title->GetSkeleton(), nullptr) << "the play button's skeleton is missing";
    // The animation plays 0.9 s at the time scale 0.6: 1.5 s. A play starts the gap after the end.
    title->_historyLimit = 100;
    std::vector<float> starts;
    float now = 0.0f;
    for (int frame = 0; frame < 32 * 20; ++frame)
    {
        Frames(1, 0.05f);
        now += 0.05f;
        while (starts.size() < title->GetHistory().size())
            starts.push_back(now);
    }
    const std::vector<float> expected = {5.0f, 7.5f, 10.0f, 12.5f, 19.0f, 21.5f, 24.0f, 30.5f};
    ASSERT_EQ(starts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(starts[i], expected[i], 0.11f) << i;
    for (const _QNSkeletalAnimationDescription& played : title->GetHistory())
        EXPECT_EQ(played.name, "Играть");
}

}  // namespace
