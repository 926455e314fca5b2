#include "MenuScene.h"

#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNLobby.h"
#include "QNLog.h"
#include "QNBaseAlert.h"
#include "QNGreenButton.h"
#include "QNMessageAlertObject.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The alert queue as the menu sees it, recorded.
struct FakeAlerts : _QNMenuAlerts
{
    struct Shown
    {
        std::string title, text, left, right;
        int flags;
        // Kept rather than called, so the test decides when the question is answered and with
        // which button: 0 is the left one, 1 the right one.
        std::function<void(int)> answer;
    };
    std::vector<Shown> shown;
    int clears = 0;
    void ShowMessage(const char* title, const char* text, const char* left, const char* right, int flags,
                     std::function<void(int)> answer) override
    {
        shown.push_back({title, text, left, right, flags, std::move(answer)});
    }
    void Clear() override { ++clears; }
};

// What the game asks of the engine: the screen it switches to.
struct RecordingGameServices : _QNGameServices
{
    std::vector<int> screens;
    void SwitchScreen(int kind) override { screens.push_back(kind); }
};

// The menu's intents with the interrupted matches in a documents folder of the test's own.
class MenuIntents : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        _QNMenuScreen::SetAlerts(&alerts);
        InstallGameServices(&game);
    }
    void TearDown() override
    {
        // The game a test started is held by a global, so it goes first, while the services, the
        // GUI and the file manager are still installed.
        DestroyGame();
        InstallGameServices(nullptr);
        _QNMenuScreen::SetAlerts(nullptr);
        MenuScene::TearDown();
    }
    void Save(const char* name)
    {
        // The content only has to exist for the menu to ask; it cannot be loaded, which lets a
        // test tell "Yes" from "Cancel" by the log.
        std::ofstream(GetDocumentsFile(name)) << "not a match";
    }
    bool Exists(const char* name) { return std::filesystem::exists(GetDocumentsFile(name)); }

    FakeAlerts alerts;
    RecordingGameServices game;
};

TEST_F(MenuIntents, PlayingOfflineWithASavedMatchAsksToContinueIt)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    // Nothing saved: nothing asked.
    bus.Post(kEventPlayOffline, nullptr);
    EXPECT_TRUE(alerts.shown.empty());

    struct Case
    {
        int page;
        int button;
        const char* file;
        const char* other;
    } cases[] = {
        {0, 0, "match_single.bin", "match_two.bin"},
        {4, 0, "match_two.bin", "match_single.bin"},
        {4, 1, "match_two.bin", "match_single.bin"},
    };
    for (const Case& c : cases)
    {
        // Written again for each case, since the case before deleted one of them. Both must be
        // there to show that only the page's own file goes.
        Save("match_single.bin");
        Save("match_two.bin");
        alerts.shown.clear();
        // The stored lobby page picks the match: page 0 leads to match_single.bin, page 4 to
        // match_two.bin.
        config._lobbyTab = c.page;
        bus.Post(kEventPlayOffline, nullptr);
        ASSERT_EQ(alerts.shown.size(), 1u);
        const FakeAlerts::Shown& alert = alerts.shown[0];
        EXPECT_EQ(alert.title, "AlertContinueGame");
        EXPECT_EQ(alert.text, "Load_game_ask");
        EXPECT_EQ(alert.left, "Cancel");
        EXPECT_EQ(alert.right, "Yes");
        EXPECT_EQ(alert.flags, 0x184);
        EXPECT_TRUE(QueuedCodes().empty());
        // Emptied just before the answer, so that a file name left by an earlier case cannot
        // satisfy the check below.
        _QNLog::Instance().Clear();
        alert.answer(c.button);
        // "Cancel" deletes the page's match; "Yes" loads it (this one is damaged: logged, deleted).
        EXPECT_FALSE(Exists(c.file)) << c.page << " " << c.button;
        EXPECT_TRUE(Exists(c.other)) << c.page << " " << c.button;
        // Only loading mentions the file in the log. For {4, 1} match_two.bin is gone and named
        // there; for {4, 0} it is gone without a word.
        EXPECT_EQ(_QNLog::Instance().Contains(c.file), c.button == 1) << c.page;
    }
}

TEST_F(MenuIntents, StartingAGameCreatesItAndShowsTheBoard)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    auto* intent = new _QNIntent(kIntentStartGame | kIntentForMenu);
    intent->_words[0] = 0;  // against the computer
    intent->_words[1] = 0;
    manager->PostIntent(intent);
    // Checked with no Wait in between: the game exists as soon as PostIntent returns.
    ASSERT_NE(g_QNGame, nullptr);
    EXPECT_EQ(game.screens, std::vector<int>{kScreenBoard});
    EXPECT_TRUE(QueuedCodes().empty());
}

TEST_F(MenuIntents, NewPacksAreOfferedUnlessTheSignInPanelIsUp)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    // Set directly instead of through Show, so the menu itself stays in its plain state and only
    // the panel's answer to IsShown changes.
    authorization.shown = true;
    manager->PostIntent(new _QNIntent(kIntentResourcesUpdated));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(QueuedCodes(), std::vector<std::uint64_t>{kIntentResourcesUpdated});

    authorization.shown = false;
    // Hiding the panel does not run the queue here, so the waiting intent is given its second
    // chance by hand.
    manager->DispatchIntents();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.clears, 1);
    EXPECT_EQ(alerts.shown[0].title, "AlertNewVersion");
    EXPECT_EQ(alerts.shown[0].text, "MustUpdate");
    EXPECT_EQ(alerts.shown[0].left, "");
    EXPECT_EQ(alerts.shown[0].right, "Update");
    EXPECT_TRUE(QueuedCodes().empty());
    alerts.shown[0].answer(1);
    // The switch is only pending at this point; no frame has run since the answer.
    EXPECT_EQ(manager->_pendingKind, kScreenLaunch);
}

TEST_F(MenuIntents, TheLobbyIntentsOpenItOnTheirPage)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    manager->PostIntent(new _QNIntent(kIntentTournaments));
    EXPECT_EQ(config._lobbyTab, _QNLobby::kTournaments);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
    // Lets the lobby finish sliding in before the menu is asked back, and the menu settle before
    // the second intent.
    Wait(0.5f);
    menu->SetState(_QNMenuScreen::kMenu);
    Wait(0.5f);
    manager->PostIntent(new _QNIntent(kIntentLobby));
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
    EXPECT_TRUE(QueuedCodes().empty());
}

}  // namespace

namespace {

TEST_F(MenuIntents, TheContinueQuestionGoesToTheAlertQueue)
{
    // With no alert hook set, the menu falls back on the GUI manager's alerts, which the rest of
    // this test reads.
    _QNMenuScreen::SetAlerts(nullptr);
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    Save("match_single.bin");
    manager->PostIntent(new _QNIntent(kIntentContinueGame));
    EXPECT_TRUE(QueuedCodes().empty());
    Wait(1.0f);
    _QNBaseAlert* alert = manager->GetAlert();
    ASSERT_NE(alert, nullptr);
    // The cast is unchecked and relies on the continue question being a message alert.
    auto* model = static_cast<_QNMessageAlertObject*>(alert->GetModel());
    EXPECT_STREQ(model->GetTitle(), "AlertContinueGame");
    EXPECT_STREQ(model->GetText(), "Load_game_ask");
    EXPECT_STREQ(model->GetLeftButtonText(), "Cancel");
    EXPECT_STREQ(model->GetRightButtonText(), "Yes");
    // Masked, unlike the exact comparison with the recorded flags above, so further bits in the
    // model do not fail the test.
    EXPECT_EQ(model->GetFlags() & 0x184, 0x184u);
    // "Cancel": the interrupted match is deleted.
    TapOn(alert->GetLeftButton());
    Wait(1.0f);
    EXPECT_FALSE(Exists("match_single.bin"));
}

}  // namespace
