/*
 * Signs in to a fake game server, shows the menu and checks the profile panel on it: when it
 * expands, collapses or hides, how its balance counts, and what its buttons do. Input arrives as
 * server packets, taps or bus events; results are read from the panel's state, the recorded
 * sounds, the toasts and the packets sent back. Run moves time on, so many checks sit just before
 * and just after a moment when something is due. The last classes draw the panel and compare it
 * with reference pictures on a phone and a tablet.
 */
#include "SignedInMenu.h"

#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNBlinkEffect.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUINumberTextBox.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNGreenButton.h"
#include "QNLoading.h"
#include "QNMenuProfile.h"
#include "QNMyPlayer.h"
#include "QNPhoto.h"
#include "QNStatisticsStore.h"
#include "QNStatisticsWindows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct SoundRecorder : _QNGameServices
{
    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    // Looks back over everything played since the list was last cleared, so a test that needs a
    // fresh answer has to clear sounds first.
    bool Played(const std::string& name) const { return std::count(sounds.begin(), sounds.end(), name) > 0; }
    std::vector<std::string> sounds;
};

// The chest alert as the panel sees it: an alert whose model carries the chest flag.
struct FakeChest : _QNBaseAlert
{
    using _QNBaseAlert::_QNBaseAlert;
};

_QNBaseAlert* MakeChest(_QNBaseAlertObject* model)
{
    // Installed for flag 0x10 by the chest test, so an alert whose model has that flag is built as
    // a FakeChest.
    return new FakeChest(model);
}

struct ChestCall
{
    _QNBaseAlert* chest = nullptr;
    float x = 0.0f, y = 0.0f;
    int calls = 0;
};
// The chest target is a plain function pointer with no room for a fixture, so the record is a
// global. SetUp empties it, or the count would carry over from an earlier test.
ChestCall s_chestCall;

void RecordChestTarget(_QNBaseAlert* chest, float x, float y)
{
    // The new value is built in full before it is assigned, so the old count can still be read and
    // raised by one.
    s_chestCall = {chest, x, y, s_chestCall.calls + 1};
}

// The menu signed in on the fake game server with the profile panel on it.
class MenuProfileTest : public SignedInMenuTest
{
protected:
    explicit MenuProfileTest(bool tablet = false) : SignedInMenuTest(tablet) {}

    void SetUp() override
    {
        SignedInMenuTest::SetUp();
        InstallGameServices(&services);
        // The factories are static and have to be registered before the menu is shown, as the
        // panel and the statistics windows are made through them.
        _QNGUIManager::SetMenuProfileFactory(&_QNMenuProfile::Create);
        g_QNStatisticsStore = new _QNStatisticsStore();
        RegisterStatisticsWindows();
        _QNMenuProfile::SetChestTarget(&RecordChestTarget);
        s_chestCall = {};
    }
    void TearDown() override
    {
        _QNMenuProfile::SetChestTarget(nullptr);
        // Windows and the panel are destroyed while the statistics store still exists. The
        // factories and the chest target are set back to null because, being static, they would
        // otherwise stay in force for the next test.
        ui.manager->DestroyStatistics();
        _QNGUIManager::SetStatisticsFactories(nullptr, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowResetStatistics, nullptr);
        _QNGUIManager::SetAlertViewFactory(0x10, nullptr);
        ui.manager->DestroyMenuProfile();
        _QNGUIManager::SetMenuProfileFactory(nullptr);
        delete g_QNStatisticsStore;
        g_QNStatisticsStore = nullptr;
        InstallGameServices(nullptr);
        SignedInMenuTest::TearDown();
    }

    // Signed in with `money` coins, the menu shown and its switch done.
    _QNMenuProfile* SignInAndShowMenu(int money)
    {
        LogIn();
        // Set before the menu is shown, so the panel starts out with this balance and does not
        // take it for a change.
        _client->_session->SetMoney(money);
        // Drops what the sign-in sent, so that TakeSent later returns only the packets caused by
        // the test.
        _server->DiscardFrames();
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        return Panel();
    }
    // Null when there is no panel and also when the manager holds something of another type, which
    // is why callers assert on it first.
    _QNMenuProfile* Panel() { return dynamic_cast<_QNMenuProfile*>(ui.manager->GetMenuProfile()); }

    // Takes the new balance, not the difference: after 100, Money(600) leads to the toast "+500".
    void Money(int amount)
    {
        SendSequenced(92, RecordBody().Int(amount));
        Settle();
    }
    bool HasToast(const std::string& text) const
    {
        // A toast without text is skipped, since a string cannot be compared with a null pointer.
        // The whole text has to match, not a part of it.
        for (const _QNGUITextBox* toast : ui.manager->GetToasts())
            if (toast->GetText() && text == toast->GetText())
                return true;
        return false;
    }

    SoundRecorder services;
};

TEST_F(MenuProfileTest, TheMenuShowsThePanelCollapsedWithTheBalanceSetAtOnce)
{
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->_visible);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kCollapsed);
    EXPECT_FLOAT_EQ(panel->GetMarginX(), panel->GetCollapsedX());
    EXPECT_FLOAT_EQ(panel->GetMarginY(), std::floor((320.0f - panel->GetHeight()) / 2.0f));
    // The first balance after the sign-in shows at once: no expansion, no count, no coins.
    EXPECT_EQ(panel->GetCoins()->GetTarget(), 100);
    EXPECT_DOUBLE_EQ(panel->GetCoins()->GetShownValue(), 100.0);
    // The tag is 1 while signed in; the sign-out test expects 0. The tab's saturation works the
    // same way, with 0 here and -1 there.
    EXPECT_EQ(panel->GetCoins()->_tag, 1);
    EXPECT_EQ(panel->GetCoinFlightCount(), 0u);
    EXPECT_STREQ(panel->GetNameButton()->GetCaptionLayer()->GetText(), "Player");
    EXPECT_FLOAT_EQ(panel->GetTab()->GetImageLayer()->GetSaturation(), 0.0f);

    // The lobby keeps it; the statistics state hides it; leaving the menu removes it.
    GetMenuScreen()->SetState(_QNMenuScreen::kLobby);
    Run(0.5);
    EXPECT_EQ(Panel(), panel);
    EXPECT_TRUE(panel->_visible);
    GetMenuScreen()->SetState(_QNMenuScreen::kOptionsShown);
    Run(0.5);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kHidden);
    EXPECT_FALSE(panel->_visible);
    // Hiding kept the panel alive, but leaving the menu takes it away from the manager, so the
    // local pointer must not be used after this.
    ui.manager->SwitchScreen(kScreenHelp);
    Run(1.0);
    EXPECT_EQ(ui.manager->GetMenuProfile(), nullptr);
}

TEST_F(MenuProfileTest, MoneyRisingFliesCoinsCountsUpAndCollapsesFiveSecondsAfterExpanding)
{
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    Money(600);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kExpanded);
    EXPECT_EQ(panel->GetCoinFlightCount(), 1u);
    // The coins are still on their way: the balance waits for them.
    Run(0.9);
    // At 0.9 s the coin flight has not landed; at 1.1 s it has, and the sound, the toast and the
    // new target come together.
    EXPECT_EQ(panel->GetCoins()->GetTarget(), 100);
    EXPECT_FALSE(services.Played("coins_counter"));
    EXPECT_FLOAT_EQ(panel->GetMarginX(), 0.0f);
    Run(0.2);
    EXPECT_TRUE(services.Played("coins_counter"));
    EXPECT_TRUE(HasToast("+500"));
    EXPECT_EQ(panel->GetCoins()->GetTarget(), 600);
    // It counts over 3.3 s: halfway it is halfway.
    Run(1.65);
    // Halfway from 100 to 600 is 350. The margin of 30 is worth about 0.2 s of a count that covers
    // 500 in 3.3 s, enough for a start slightly before the last check.
    EXPECT_NEAR(panel->GetCoins()->GetShownValue(), 350.0, 30.0);
    Run(1.8);
    EXPECT_DOUBLE_EQ(panel->GetCoins()->GetShownValue(), 600.0);
    EXPECT_EQ(panel->GetCoinFlightCount(), 0u);
    // Expanded at 0, collapsing from 5 s on.
    Run(0.3);
    // The runs add up to 4.85 s here and to 5.05 s at the next check, so the five-second limit
    // falls between the two.
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kExpanded);
    Run(0.2);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kCollapsed);
    // The state changes at once but the panel still has to slide; the extra half second lets it
    // reach its collapsed place.
    Run(0.5);
    EXPECT_FLOAT_EQ(panel->GetMarginX(), panel->GetCollapsedX());
}

TEST_F(MenuProfileTest, MoneyFallingShowsTheDifferenceAndCountsDownWithoutCoins)
{
    _QNMenuProfile* panel = SignInAndShowMenu(600);
    ASSERT_NE(panel, nullptr);
    Money(100);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kExpanded);
    EXPECT_EQ(panel->GetCoinFlightCount(), 0u);
    // With no flight to wait for, the toast and the new target are there as soon as the packet is
    // handled.
    EXPECT_TRUE(HasToast("-500"));
    EXPECT_EQ(panel->GetCoins()->GetTarget(), 100);
    Run(3.4);
    EXPECT_DOUBLE_EQ(panel->GetCoins()->GetShownValue(), 100.0);
    EXPECT_FALSE(services.Played("coins_counter"));
}

TEST_F(MenuProfileTest, AnInvisiblePanelChecksAgainEveryTwoSecondsUntilItShows)
{
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    ui.manager->ShowMenuProfile(false);
    Run(0.5);
    ASSERT_FALSE(panel->_visible);
    Money(600);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kHidden);
    EXPECT_EQ(panel->GetCoinFlightCount(), 0u);
    // Long enough for two checks. Neither may touch the balance while the panel is hidden, so the
    // target stays at 100 and the change is kept for later.
    Run(4.1);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kHidden);
    EXPECT_EQ(panel->GetCoins()->GetTarget(), 100);
    // Shown again, the next check expands it.
    ui.manager->ShowMenuProfile(true);
    // Each check is due two seconds after the last one ran, a frame late at most.
    Run(2.3);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kExpanded);
    EXPECT_EQ(panel->GetCoinFlightCount(), 1u);
}

TEST_F(MenuProfileTest, SigningOutCountsToZeroGreysTheTabAndCollapses)
{
    _QNMenuProfile* panel = SignInAndShowMenu(250);
    ASSERT_NE(panel, nullptr);
    // Expanded first, so that the collapse after the disconnect is a real change of state.
    ui.TapOn(panel->GetTab());
    Run(0.5);
    ASSERT_EQ(panel->GetState(), _QNMenuProfile::kExpanded);
    EXPECT_TRUE(services.Played("mech_movement"));

    _client->Disconnect();
    Run(0.5);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kCollapsed);
    EXPECT_EQ(panel->GetCoins()->GetTarget(), 0);
    EXPECT_EQ(panel->GetCoins()->_tag, 0);
    EXPECT_FLOAT_EQ(panel->GetTab()->GetImageLayer()->GetSaturation(), -1.0f);
    for (int i = 0; i < panel->GetTabFrame()->GetSubviewCount(); ++i)
        EXPECT_FALSE(panel->GetTabFrame()->GetSubview(i)->_visible);
    // Together with the half second above this makes 4 s, more than the 3.3 s a count takes.
    Run(3.5);
    EXPECT_DOUBLE_EQ(panel->GetCoins()->GetShownValue(), 0.0);

    // The tab asks for a sign-in, which the menu shows at once (making room for it), and does not open.
    ui.TapOn(panel->GetTab());
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kSignIn);
    EXPECT_TRUE(ui.authorization.shown);
    EXPECT_NE(panel->GetState(), _QNMenuProfile::kExpanded);
}

TEST_F(MenuProfileTest, TheButtonsReachTheirFeatures)
{
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    ui.TapOn(panel->GetTab());
    Run(0.5);

    // Name or photo: the player's own profile.
    for (_QNGUIComponent* target : {static_cast<_QNGUIComponent*>(panel->GetNameButton()),
                                    static_cast<_QNGUIComponent*>(panel->GetPhoto())})
    {
        // Each tap collapses the panel, so it is opened again for every target and given time to
        // slide out.
        panel->Expand();
        Run(0.5);
        ui.TapOn(target);
        EXPECT_EQ(panel->GetState(), _QNMenuProfile::kCollapsed);
        const std::vector<Bytes> frames = TakeSent();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(TypeOf(frames[0]), 21);
        // The id is the last four bytes, low byte first: 0x92 + 0x10 * 256 = 146 + 4096 = 4242.
        EXPECT_EQ(Bytes(frames[0].end() - 4, frames[0].end()), (Bytes{0x92, 0x10, 0x00, 0x00}));  // 4242
    }

    // Quests are not there yet.
    panel->Expand();
    Run(0.5);
    services.sounds.clear();
    ui.TapOn(panel->GetQuestsButton());
    EXPECT_TRUE(services.Played("chip_denied"));
    EXPECT_TRUE(HasToast("ComingSoon"));

    // Plus: the shop's gold tab, and the panel collapses.
    ui.manager->PostIntent(nullptr);
    ui.TapOn(panel->GetPlusButton());
    // The whole queue is compared, so a second intent from the same tap would fail as well.
    EXPECT_EQ(ui.QueuedCodes(), std::vector<std::uint64_t>{0x22001});
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kCollapsed);
    ui.manager->PostIntent(nullptr);

    // Statistics: the online window, announced on the bus; the panel makes room.
    EventRecorder& opening = Listen(kEventStatisticsOpening);
    panel->Expand();
    Run(0.5);
    ui.TapOn(panel->GetStatisticsButton());
    // One recorded argument means one event. The listener has to be in place before the tap,
    // because the event is posted while the window opens.
    EXPECT_EQ(opening.arguments.size(), 1u);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kHidden);
    EXPECT_NE(ui.manager->GetStatistics(), nullptr);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kStatisticsShown);
}

TEST_F(MenuProfileTest, TheGalleryIsRefusedInAGameAndItsRequestEndsAfterAMinuteWithoutAnswer)
{
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    panel->Expand();
    Run(0.5);
    {
        _QNGame game;
        // The game exists only for this tap. The global is cleared before the block ends, since it
        // would otherwise point to a destroyed object.
        g_QNGame = &game;
        ui.TapOn(panel->GetGalleryButton());
        g_QNGame = nullptr;
    }
    EXPECT_TRUE(services.Played("chip_denied"));
    EXPECT_TRUE(HasToast("UnavailableInGame"));
    // The refusal comes before any work: no packet goes out and no busy overlay appears.
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ui.manager->GetBusyOverlay(), nullptr);

    Run(0.6);  // past the button's guard against double taps
    ui.TapOn(panel->GetGalleryButton());
    const std::vector<Bytes> frames = TakeSent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(TypeOf(frames[0]), 180);
    EXPECT_NE(ui.manager->GetBusyOverlay(), nullptr);
    // The overlay must still be up 59.5 s after the request and gone at 60.5 s, which puts the
    // one-minute limit between the checks.
    Run(59.5);
    EXPECT_NE(ui.manager->GetBusyOverlay(), nullptr);
    Run(1.0);
    EXPECT_EQ(ui.manager->GetBusyOverlay(), nullptr);
    EXPECT_TRUE(HasToast("ErrorWebText"));
}

TEST_F(MenuProfileTest, AnOpenedChestExpandsThePanelAndPulsesTheGalleryASecondLater)
{
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    // The factory has to be known before the alert is queued, as the manager builds the view from
    // the model's flag.
    _QNGUIManager::SetAlertViewFactory(0x10, &MakeChest);
    auto* model = new _QNBaseAlertObject();
    model->SetFlag(0x10, true);
    ui.manager->EnqueueAlert(model);
    Run(0.2);
    ASSERT_NE(ui.manager->GetAlert(), nullptr);

    g_QNEventBus->Post(kEventPlayerDataChanged, nullptr);
    EXPECT_EQ(panel->GetState(), _QNMenuProfile::kExpanded);
    // The panel opens with the event itself, while the chest target is called about a second
    // later: not yet at 0.9 s, exactly once by 1.15 s.
    Run(0.9);
    EXPECT_EQ(s_chestCall.calls, 0);
    EXPECT_FLOAT_EQ(panel->GetGalleryIcon()->GetScaleX(), 1.0f);
    Run(0.25);
    EXPECT_EQ(s_chestCall.calls, 1);
    EXPECT_EQ(s_chestCall.chest, ui.manager->GetAlert());
    const float* icon = panel->GetGalleryIcon()->GetBounds();
    // Elements 0 and 2 of the bounds are the left and right edges, so the target is the horizontal
    // middle of the icon.
    EXPECT_FLOAT_EQ(s_chestCall.x, (icon[0] + icon[2]) / 2.0f);
    EXPECT_GT(panel->GetGalleryIcon()->GetScaleX(), 1.0f);
    // The pulse lasts 3.3 s.
    Run(3.5);
    EXPECT_FLOAT_EQ(panel->GetGalleryIcon()->GetScaleX(), 1.0f);
}

TEST_F(MenuProfileTest, UnseenGalleryItemsSparkleOnTheTabOrTheGalleryButton)
{
    // Set before the sign-in, so the panel finds it when it first appears.
    ui.config._unseenItemsWaiting = true;
    _QNMenuProfile* panel = SignInAndShowMenu(100);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->GetTabFrame()->FindSubviewByTag(_QNBlinkEffect::kTag), nullptr);
    EXPECT_EQ(panel->GetGalleryButton()->FindSubviewByTag(_QNBlinkEffect::kTag), nullptr);
    // The effect moves from the tab to the gallery button within this call; no time passes before
    // the checks.
    panel->Expand();
    EXPECT_EQ(panel->GetTabFrame()->FindSubviewByTag(_QNBlinkEffect::kTag), nullptr);
    EXPECT_NE(panel->GetGalleryButton()->FindSubviewByTag(_QNBlinkEffect::kTag), nullptr);
}

// The panel drawn headless, compared with references looked at by eye.
class MenuProfileRender : public MenuProfileTest
{
protected:
    explicit MenuProfileRender(bool tablet) : MenuProfileTest(tablet) {}

    void SetUp() override
    {
        MenuProfileTest::SetUp();
        // The pictures need real English words, unlike the tests above, which compare toasts with
        // names such as "ComingSoon".
        SetTextLookup(&LookupEnglish);
    }

    void DrawAll()
    {
        _QNMenuProfile* panel = SignInAndShowMenu(1250);
        ASSERT_NE(panel, nullptr);
        ui.manager->SetConnectionState(0);
        EXPECT_TRUE(Shows("Game/Profile", "profile_collapsed"));
        panel->Expand();
        // Lets the slide finish, so the picture shows a panel at rest.
        Run(0.5);
        EXPECT_TRUE(Shows("Game/Profile", "profile_expanded"));
        _client->Disconnect();
        // Covers both the collapse and the 3.3 s count from 1250 down to 0, so no half-counted
        // number is drawn.
        Run(4.0);
        EXPECT_TRUE(Shows("Game/Profile", "profile_signed_out"));
    }
};

// TEST_F creates its fixture without arguments, so each device needs a class of its own to pass
// the tablet flag.
class MenuProfilePhone : public MenuProfileRender
{
protected:
    MenuProfilePhone() : MenuProfileRender(false) {}
};
class MenuProfileTablet : public MenuProfileRender
{
protected:
    MenuProfileTablet() : MenuProfileRender(true) {}
};

TEST_F(MenuProfilePhone, Draws)
{
    DrawAll();
}

TEST_F(MenuProfileTablet, Draws)
{
    DrawAll();
}

}  // namespace
