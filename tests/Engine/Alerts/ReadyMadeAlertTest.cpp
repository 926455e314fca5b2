/*
 * Drives the GUI manager's ready-made alerts from request to answer: a test asks for an alert,
 * reads the model on show, presses a button and checks what the answer left in the config, the
 * intent queue or the recorded links. The fixture puts its own file manager, config and network
 * client into the engine's globals and takes them out again in reverse order. An answer is told by
 * the button's tag, 1 for the right button and 0 for the left. Alerts tied to a screen stay queued
 * until the manager switches to it, so several tests change screens first.
 */
#include "AlertScene.h"
#include "LinkOpener.h"
#include "QNConfig.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNIntent.h"
#include "QNMessageAlert.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNPlatformClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A key with no entry gives null, and the tests then expect the key itself on the alert, as with
// "NegativeVoteMessage".
const char* Texts(const char* key)
{
    if (std::strcmp(key, "TechSupport") == 0)
        return "mailto:help@example.org";
    // Filled with 7 this becomes "Error_7", which is a key in its own right, so the second lookup
    // has something to find.
    if (std::strcmp(key, "ErrorCode") == 0)
        return "Error_%d";
    if (std::strcmp(key, "Error_7") == 0)
        return "Seven went wrong";
    if (std::strcmp(key, "StrayFormat") == 0)
        return "Bad %s here";
    return nullptr;
}

// The manager's own alerts, with options saved in a temporary folder, localisation texts for
// the keys the tests need and a recorder in place of the desktop's link opener.
struct ReadyMadeAlerts : AlertScene
{
    void SetUp() override
    {
        AlertScene::SetUp();
        // The process id keeps test processes that run side by side out of each other's saved
        // options.
        folder = std::filesystem::temp_directory_path() / ("velmora-alerts-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Set before the file manager and the config are built, so that a path taken from the
        // environment is already the temporary one.
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        g_QNFileManager = new _QNFileManager();
        g_QNConfig = new _QNConfig();
        SetTextLookup(&Texts);
        // Only the last argument is kept, since the tests expect the link there; returning true
        // reports a successful launch although nothing is opened.
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            opened.push_back(arguments.back());
            return true;
        });
        client = std::make_unique<_QNNetworkClient>();
        g_QNNetworkClient = client.get();
    }
    void TearDown() override
    {
        // The session points at the fixture's own player member, so it is detached before the
        // client goes.
        client->_session = nullptr;
        g_QNNetworkClient = nullptr;
        client.reset();
        SetLinkLauncher(nullptr);
        SetTextLookup(nullptr);
        // The scene comes down while the config and the file manager still exist; both are deleted
        // only afterwards, the file manager last because it was made first.
        AlertScene::TearDown();
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        std::filesystem::remove_all(folder);
    }
    // Signs in without any network by pointing the client's session at the player. Calling it
    // again merely changes the level.
    void SignIn(int level)
    {
        player.SetLevel(level);
        client->_session = &player;
    }
    // Tag 1 clicks the right button, any other value the left. The frames that follow let the
    // alert close, so a test can ask for the next one straight away. A missing alert fails the
    // test but returns only from this helper.
    void Press(int tag)
    {
        _QNBaseAlert* alert = manager->GetAlert();
        ASSERT_NE(alert, nullptr);
        SimulateClick(tag == 1 ? alert->GetRightButton() : alert->GetLeftButton());
        Frames(60);
    }
    // Null both when no alert is up and when its model is of another type. The model belongs to
    // the alert, so the pointer must not outlive it.
    const _QNMessageAlertObject* Shown() const
    {
        return manager->GetAlert() ? dynamic_cast<const _QNMessageAlertObject*>(manager->GetAlert()->GetModel())
                                   : nullptr;
    }

    std::filesystem::path folder;
    std::vector<std::string> opened;
    std::unique_ptr<_QNNetworkClient> client;
    _QNMyPlayer player;
};

// The waits are in seconds: 4 * 7 * 86400 = 2419200 after the mail answer and 7 * 86400 = 604800
// after the other.
TEST_F(ReadyMadeAlerts, FeedbackByMailOpensSupportAndWaitsFourWeeksAnyOtherAnswerOne)
{
    manager->ShowFeedbackAlert();
    ASSERT_NE(Shown(), nullptr);
    EXPECT_STREQ(Shown()->GetText(), "NegativeVoteMessage");
    EXPECT_TRUE(Shown()->HasFlag(kAlertLargeWindow));
    const std::int64_t now = CurrentTime();
    Press(1);
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:help@example.org"});
    EXPECT_EQ(g_QNConfig->_nextVoteTime, now + 2419200);

    manager->ShowFeedbackAlert();
    const std::int64_t later = CurrentTime();
    Press(0);
    // Still the one link from the first round, so the left button opened nothing.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(g_QNConfig->_nextVoteTime, later + 604800);
    // Saved, not only set.
    _QNConfig reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded._nextVoteTime, g_QNConfig->_nextVoteTime);
}

TEST_F(ReadyMadeAlerts, ThePlayOnlineOfferSetsItsNextTimeBeforeItQueuesAndGoesToTheLobby)
{
    manager->SwitchScreen(kScreenBoard);
    Settle();
    // Starting from tab 2 means the 0 checked at the end can only come from the answer.
    g_QNConfig->SetLobbyTab(2);
    manager->ShowPlayOnlineOffer();
    // Three days, 3 * 86400 = 259200, and already set while the alert is still waiting unseen.
    EXPECT_EQ(g_QNConfig->_nextPlayOnlineOfferTime, CurrentTime() + 259200);
    // It waits for the menu.
    EXPECT_EQ(manager->GetAlert(), nullptr);
    ASSERT_EQ(manager->GetAlertQueueSize(), 1u);
    EXPECT_EQ(manager->GetQueuedAlert(0)->GetFlags(), 0x184u | kAlertRightPrimary);
    manager->SwitchScreen(kScreenMenu);
    Settle();
    ASSERT_NE(manager->GetAlert(), nullptr);
    Press(1);
    EXPECT_EQ(g_QNConfig->_lobbyTab, 0);
}

TEST_F(ReadyMadeAlerts, TheTimeLimitAlertIsOfferedOnceToASignedInBeginner)
{
    int runs = 0;
    struct Count
    {
        int* runs;
        void On(void*) { ++*runs; }
    } count{&runs};
    // Makes a new callback for every call, including those where the offer is refused; the test
    // keeps no pointer to them.
    auto callback = [&count] { return new _QNDefaultCallback<Count>(&count, &Count::On); };
    EXPECT_EQ(manager->ShowTimeLimitAlert(callback()), 0);  // nobody signed in
    SignIn(4);
    EXPECT_EQ(manager->ShowTimeLimitAlert(callback()), 0);
    // Level 4 was refused and level 3 is accepted, which pins the limit between the two.
    SignIn(3);
    EXPECT_EQ(manager->ShowTimeLimitAlert(callback()), 1);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_STREQ(Shown()->GetRightButtonText(), "Yes");
    // The first alert is still up; the repeat returns 0 and must not slip a second one into the
    // queue either.
    EXPECT_EQ(manager->ShowTimeLimitAlert(callback()), 0);
    EXPECT_EQ(manager->GetAlertQueueSize(), 0u);
    Press(1);
    // Four callbacks were made, but only the one of the accepted offer runs.
    EXPECT_EQ(runs, 1);
}

TEST_F(ReadyMadeAlerts, AnErrorAlertFillsItsFormatCheckedAndLooksTheResultUpAgain)
{
    // "ErrorCode" gives "Error_%d", the 7 makes it "Error_7", and looking that up gives "Seven
    // went wrong".
    manager->ShowErrorAlert("ErrorCode", 7);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_STREQ(Shown()->GetText(), "Seven went wrong");
    EXPECT_STREQ(Shown()->GetTitle(), "AlertError");
    // Without this the next alert would queue behind the first, and Shown() would still return the
    // old text.
    manager->ClearAlerts();
    // A format that does not take the integer is not filled; the text shows as written.
    manager->ShowErrorAlert("StrayFormat", 7);
    EXPECT_STREQ(Shown()->GetText(), "Bad %s here");
}

TEST_F(ReadyMadeAlerts, TheServerErrorAnswerAsksForASignInOnlyWhenNobodyIsSignedIn)
{
    std::vector<std::uint64_t> intents;
    onIntent = [&intents](int, _QNIntent* intent) { intents.push_back(intent->GetCode()); };
    manager->ShowServerError(kServerErrorSessionTimeout);
    Press(0);
    EXPECT_EQ(intents, std::vector<std::uint64_t>{0x4002});
    // Posting null empties the queue. The handler only records and never consumes, so the first
    // request could otherwise be delivered again and spoil the second half.
    manager->PostIntent(nullptr);
    intents.clear();
    SignIn(1);
    manager->ShowServerError(kServerErrorSessionTimeout);
    Press(0);
    EXPECT_TRUE(intents.empty());
}

TEST_F(ReadyMadeAlerts, TheDeficitAlertAnswersOpenTheShopTabs)
{
    struct Begging : _QNMessageAlert
    {
        explicit Begging(_QNBaseAlertObject* model) : _QNMessageAlert(model) {}
        static _QNBaseAlert* Make(_QNBaseAlertObject* model) { return new Begging(model); }
    };
    // The factory is registered on the class, not on this manager, so it outlives the fixture and
    // has to be reset at the end of the test.
    _QNGUIManager::SetAlertViewFactory(kAlertBegging, &Begging::Make);
    std::vector<std::uint64_t> intents;
    onIntent = [&intents](int, _QNIntent* intent) {
        intents.push_back(intent->GetCode());
        // Consumed on delivery, so no intent is left over when the next tag is tried.
        intent->Consume();
    };
    manager->ShowCannotDonateMoneyAlert();
    ASSERT_NE(Shown(), nullptr);
    EXPECT_STREQ(Shown()->GetText(), "ImpossibleDonateMoney");
    EXPECT_EQ(Shown()->GetFlags(), 0x1084u | kAlertRightPrimary);
    // The begging view's buttons carry tags 1 and 2 of their own.
    _QNGUIComponent button;
    // Tag 2 yields 0x1A001, tag 1 yields 0x22001 and tag 0 nothing, hence two intents from three
    // calls.
    for (int tag : {2, 1, 0})
    {
        button._tag = tag;
        manager->GetAlert()->GetModel()->GetCallback()->Invoke(&button);
    }
    EXPECT_EQ(intents, (std::vector<std::uint64_t>{0x1A001, 0x22001}));
    manager->ClearAlerts();
    _QNGUIManager::SetAlertViewFactory(kAlertBegging, nullptr);
}

TEST_F(ReadyMadeAlerts, TheTournamentAlertGoesToTheTournamentsFromAnotherScreen)
{
    manager->SwitchScreen(kScreenBoard);
    Settle();
    std::vector<std::uint64_t> intents;
    onIntent = [&intents](int, _QNIntent* intent) { intents.push_back(intent->GetCode()); };
    auto* intent = new _QNIntent(kIntentTournamentGame | kIntentAskFirst | kIntentForMenu | kIntentNeedsSignIn);
    intent->_words[0] = 31;
    // The manager holds the intent from here on; the alert is given the same pointer, so its
    // answer changes the queued intent itself.
    manager->PostIntent(intent);
    manager->ShowTournamentStartedAlert(intent);
    const _QNBaseAlertObject* model = manager->GetAlert()->GetModel();
    EXPECT_EQ(model->GetFlags(), 0x101A4u | kAlertRightPrimary);
    intents.clear();
    // Clicked directly instead of through Press(), whose 60 frames would run before the checks
    // below read the intent and the model.
    SimulateClick(manager->GetAlert()->GetRightButton());
    // The ask bit is gone, the alert is no longer pushed away, and the tournaments are asked for.
    EXPECT_FALSE(intent->HasFlag(kIntentAskFirst));
    EXPECT_FALSE(model->HasFlag(kAlertPushedAway));
    ASSERT_GE(manager->GetIntentCount(), 2u);
    // Index 1, because the original intent still stands at 0; the new one carries the same
    // tournament number, 31, in its first word.
    const _QNIntent* tournaments = manager->GetIntent(1);
    EXPECT_EQ(tournaments->GetCode(), 0x1003u);
    EXPECT_EQ(tournaments->_words[0], 31u);
    Settle();

    // On the menu any other answer consumes the intent.
    auto* second = new _QNIntent(kIntentTournamentGame | kIntentAskFirst | kIntentForMenu | kIntentNeedsSignIn);
    second->_words[0] = 32;
    // Clears what the first half left queued, so the final count of 0 speaks for the second intent
    // alone.
    manager->PostIntent(nullptr);
    manager->PostIntent(second);
    manager->ShowTournamentStartedAlert(second);
    Press(0);
    EXPECT_EQ(manager->GetIntentCount(), 0u);
}

}  // namespace
