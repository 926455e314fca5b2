/*
 * Opens the in-game menu over matches of different modes and checks its entries, its confirmation
 * texts and what each choice sets off. The fixture owns the menu and builds matches, while alerts,
 * restarts and intents are collected by the scene instead of being carried out. A test therefore
 * taps an entry, answers the recorded alert itself and runs the clock to see what follows. Online
 * matches use a game that records its finish reasons in place of sending them. The last tests
 * compare the drawn menu with reference pictures on a phone and a tablet.
 */
#include "PanelScene.h"

#include "QNAdvertisement.h"
#include "QNBackButton.h"
#include "QNFinishEvent.h"
#include "QNGUITextBox.h"
#include "QNGameDescription.h"
#include "QNGreenButton.h"
#include "QNIngameMenu.h"
#include "QNKeyCode.h"
#include "QNOnlinePlayer.h"
#include "QNRoundState.h"
#include "QNVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A networked game that keeps what it would send.
struct NetGame : _QNGame
{
    // Static, because the game is made by a factory inside CreateGame and a test has no early hold
    // on the object. While it is null nothing is recorded.
    static std::vector<int>* sentReasons;
    void SendEvent(_QNBaseGameEvent& event) override
    {
        // Finish events leave their reason here and other events are dropped; none reaches the
        // base class.
        if (auto* finish = dynamic_cast<_QNFinishEvent*>(&event); finish && sentReasons)
            sentReasons->push_back(finish->_reason);
    }
};
std::vector<int>* NetGame::sentReasons = nullptr;

// The caller takes over the player, here by putting it into a match's player slot.
_QNOnlinePlayer* Online(int id, const char* name)
{
    auto* player = new _QNOnlinePlayer;
    player->SetId(id);
    player->SetName(name);
    return player;
}

// Keeps the menu and the recorded reasons for one test. The menu outlives its closing, so a test
// can open the same object again.
class IngameMenu : public PanelScene
{
protected:
    void SetUp() override
    {
        PanelScene::SetUp();
        NetGame::sentReasons = &sent;
    }
    void TearDown() override
    {
        // The menu is the test's, as it is the board screen's: attached or not.
        if (owned && owned->GetParent() != nullptr)
            owned->RemoveFromParent();
        // The menu goes before the scene it was attached to. The static pointer is cleared next,
        // so an event sent during the scene's teardown is not recorded.
        owned.reset();
        NetGame::sentReasons = nullptr;
        PanelScene::TearDown();
    }

    // An online match as a player, with both players, its round started.
    _QNMatch& OnlineMatch(int mode = _QNGameMode::Online)
    {
        EXPECT_NE(CreateGame([] { return std::make_unique<NetGame>(); }, mode, nullptr, false), nullptr);
        _QNMatch& match = Match();
        // The players the match was created with are deleted and their slots filled again at once;
        // in between the slots hold dangling pointers, so nothing may use the match there.
        for (_QNBasePlayer*& player : match._players)
            delete player;
        match._players[0] = Online(11, "Ann");
        match._players[1] = Online(12, "Bob");
        // Ann is the local side. With no points scored and a length of 5, leaving this match is
        // announced as 0:5.
        match._localSide = 0;
        match._matchLength = 5;
        return match;
    }

    // Makes the menu on first use and attaches it if it is detached, so it works for a first
    // opening and a later one. The 40 steps carry it past the opening movement. The pointer
    // returned stays owned by the fixture.
    _QNIngameMenu* OpenMenu()
    {
        if (owned == nullptr)
            owned = std::make_unique<_QNIngameMenu>();
        if (owned->GetParent() == nullptr)
            Show(owned.get());
        owned->Open(30, 300);
        Steps(40);
        return owned.get();
    }

    // Gives the entry numbers in the order of the list, so comparing the vectors checks the order
    // too. Subviews that are no green buttons are skipped.
    static std::vector<int> Entries(const _QNIngameMenu& menu)
    {
        std::vector<int> entries;
        for (int i = 0; i < menu.GetList()->GetSubviewCount(); ++i)
            if (auto* button = dynamic_cast<_QNGreenButton*>(menu.GetList()->GetSubview(i)))
                entries.push_back(button->_tag);
        return entries;
    }
    // Gives null when the menu has no such entry.
    static _QNGreenButton* Entry(const _QNIngameMenu& menu, int entry)
    {
        for (int i = 0; i < menu.GetList()->GetSubviewCount(); ++i)
            if (auto* button = dynamic_cast<_QNGreenButton*>(menu.GetList()->GetSubview(i)); button && button->_tag == entry)
                return button;
        return nullptr;
    }

    std::vector<int> sent;
    std::unique_ptr<_QNIngameMenu> owned;
};

using E = _QNIngameMenu::Entry;

TEST_F(IngameMenu, EntriesFollowTheModeAndWhetherItIsAReplay)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    _QNIngameMenu* menu = OpenMenu();
    EXPECT_EQ(Entries(*menu), (std::vector<int>{E::kContinue, E::kRestart, E::kLoseRound, E::kExitToMenu}));
    EXPECT_STREQ(Entry(*menu, E::kRestart)->GetCaptionLayer()->GetText(), "New game");

    // The list is rebuilt at each opening, from the match as it stands then.
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, 3);
    // The menu is opened again without being closed, and the entries are checked without a step in
    // between: the list has to be right as soon as Open returns.
    menu->Open(30, 300);
    EXPECT_EQ(Entries(*menu), (std::vector<int>{E::kContinue, E::kRestart, E::kExitToMenu}));

    NewGame(_QNGameMode::ComputerOnly, _QNVariant::Backgammon, 3);
    menu->Open(30, 300);
    EXPECT_EQ(Entries(*menu), (std::vector<int>{E::kContinue, E::kLoseRound, E::kExitToMenu}));

    // The three networked modes share one short list: no restart and no giving up a single round,
    // just leaving the whole game.
    for (int mode : {_QNGameMode::Nearby, _QNGameMode::Online, _QNGameMode::OnlineComputer})
    {
        OnlineMatch(mode);
        menu->Open(30, 300);
        EXPECT_EQ(Entries(*menu), (std::vector<int>{E::kContinue, E::kLeaveGame})) << "mode " << mode;
    }
}

TEST_F(IngameMenu, AReplayOnlyContinuesOrLeavesAtOnce)
{
    OpenComputerReplay();
    _QNIngameMenu* menu = OpenMenu();
    EXPECT_EQ(Entries(*menu), (std::vector<int>{E::kContinue, E::kExitToMenu}));
    Tap(Entry(*menu, E::kExitToMenu));
    // A replay has nothing to lose, so the exit goes straight to its intent without a question.
    EXPECT_TRUE(services.messageAlerts.empty());
    EXPECT_EQ(Intents(), (std::vector<std::uint64_t>{0x802}));
    EXPECT_EQ(Sounds("button_sound"), 1);
}

TEST_F(IngameMenu, ConfirmationsStateWhatIsLost)
{
    TestTexts::Table()["ConfirmSurrender"] = "Give up?";
    TestTexts::Table()["QuitGame"] = "Leave?";
    TestTexts::Table()["RoundWillLose"] = "round -%d";
    TestTexts::Table()["MatchWillLose"] = "match %d:%d";
    TestTexts::Table()["MatchAndMoneyWillbeLost"] = "money %d at %d:%d";
    // The templates above stand for every count: the table's plural forms go.
    for (const char* form : {"#zero", "#one", "#two", "#few", "#many"})
        for (const char* key : {"RoundWillLose", "MatchAndMoneyWillbeLost"})
            TestTexts::Table().erase(std::string(key) + form);
    // The round text turns into the match text when the points at stake would end the match. In
    // the first row 4 + 2 = 6 reaches the length of 5, hence match 1:6; in the second 0 + 2 stays
    // below 7, hence round -2. Leaving gives the opponent the full length, 0:7, or the higher
    // score, 1:6. The money rows agree with the base bet times the length, up to the maximum: 7
    // times 100 is held to 500, 3 times 100 stays 300.
    struct Case
    {
        int variant, own, opponent, length, kind, baseBet, maxBet;
        const char *round, *leave;
    } cases[] = {
        // A gammon at stake (no checker borne off): 2 points in Backgammon, 1 in Old English.
        {_QNVariant::Backgammon, 1, 4, 5, 0, 0, 0, "Give up? match 1:6", "Leave? match 1:6"},
        {_QNVariant::Backgammon, 0, 0, 7, 0, 0, 0, "Give up? round -2", "Leave? match 0:7"},
        {_QNVariant::OldEnglish, 2, 0, 7, 0, 0, 0, "Give up? round -1", "Leave? match 2:7"},
        {_QNVariant::OldEnglish, 2, 0, 7, 3, 100, 500, "Give up? round -1", "Leave? money 500 at 2:7"},
        {_QNVariant::OldEnglish, 2, 0, 3, 1, 100, 500, "Give up? round -1", "Leave? money 300 at 2:3"},
    };
    for (const Case& c : cases)
    {
        NewGame(_QNGameMode::Computer, c.variant, c.length);
        _QNMatch& match = Match();
        // Written into the current match, from which the two static text functions take their
        // values; no menu has to be open for them.
        match._scores[0] = c.own;
        match._scores[1] = c.opponent;
        match.SetKind(c.kind);
        match.GetDescription()._baseBet = c.baseBet;
        match.GetDescription()._maxBet = c.maxBet;
        EXPECT_EQ(_QNIngameMenu::RoundConfirmationText(), c.round);
        EXPECT_EQ(_QNIngameMenu::LeaveConfirmationText(), c.leave);
    }
    // A template that does not fit its values is shown as it is, never filled blindly.
    TestTexts::Table()["RoundWillLose"] = "round %s%n";
    // The question in front is still added; just the part that could not be filled stays as the
    // table has it.
    EXPECT_EQ(_QNIngameMenu::RoundConfirmationText(), "Give up? round %s%n");
    DestroyGame();
    // Without a game there is nothing to ask about, and the text is empty instead of a question
    // with no values.
    EXPECT_EQ(_QNIngameMenu::RoundConfirmationText(), "");
}

TEST_F(IngameMenu, GivingUpTheRoundAsksFirst)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    // The round has to be under way before it can be given up.
    Match().Start();
    RunFor(1.0f);
    _QNIngameMenu* menu = OpenMenu();
    Tap(Entry(*menu, E::kLoseRound));
    // The menu starts closing when the question is asked, without waiting for the answer.
    EXPECT_TRUE(menu->IsClosing());
    ASSERT_EQ(services.messageAlerts.size(), 1u);
    // A reference into the recorded list, good as long as no further alert is added while it is in
    // use.
    const _QNGameAlert& alert = services.messageAlerts[0];
    EXPECT_EQ(alert.flags, 644);
    EXPECT_EQ(alert.title, LookupText("AlertWarning"));
    EXPECT_EQ(alert.leftButton, LookupText("Cancel"));
    EXPECT_EQ(alert.rightButton, LookupText("Yes"));
    // The opponent has 0 of 3 points and a gammon adds 2, which does not end the match, so the
    // text speaks of the round.
    EXPECT_EQ(alert.text, "Give up this game? You will lose 2 points.");

    // 0 stands for the left button, Cancel, and 1 for the right one, Yes. The recorded answer can
    // be called more than once, so a single alert serves both outcomes.
    alert.answer(0);
    RunFor(0.5f);
    EXPECT_EQ(Match()._scores[1], 0);
    alert.answer(1);
    // Giving up is played out over time; three seconds are allowed before the opponent's points
    // are read.
    RunFor(3.0f);
    EXPECT_GT(Match()._scores[1], 0);
}

TEST_F(IngameMenu, ContinueClosesOnceAndTheMenuDetaches)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    _QNIngameMenu* menu = OpenMenu();
    // The back button rests at margin 0 while the menu is open and has a negative one after
    // closing, so the margin shows whether it has slid away.
    EXPECT_EQ(menu->GetBackButton()->GetMarginX(), 0);
    _QNGreenButton* resume = Entry(*menu, E::kContinue);
    Tap(resume);
    // The second tap falls into the closing movement; a second sound would show that it had been
    // accepted.
    Tap(resume);
    menu->Continue();  // during the close: nothing
    EXPECT_EQ(Sounds("button_sound"), 1);
    EXPECT_TRUE(menu->IsClosing());
    // After the closing steps the menu has removed itself from its parent and is no longer
    // closing, which leaves it ready for another opening.
    Steps(40);
    EXPECT_FALSE(menu->IsClosing());
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_LT(menu->GetBackButton()->GetMarginX(), 0);

    // Kept by its owner, it opens again; the close key closes it and every key is taken meanwhile.
    Show(menu)->Open(30, 300);
    Steps(40);
    // An open menu takes a key it has no use for, so the key does not reach what lies beneath. The
    // same key is refused below, once the menu is detached.
    EXPECT_TRUE(menu->OnKeyPress(kKeyReturn));
    EXPECT_FALSE(menu->IsClosing());
    // Sent through the screen layer, which also shows that the layer passes keys on to the menu.
    EXPECT_TRUE(gui.GetLayer(kLayerScreen)->HandleKey(kKeyClose));
    EXPECT_TRUE(menu->IsClosing());
    EXPECT_EQ(Sounds("button_sound"), 2);
    Steps(40);
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_FALSE(menu->OnKeyPress(kKeyReturn));
}

TEST_F(IngameMenu, RestartingAsksTheMenuForANewGame)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, 3);
    _QNIngameMenu* menu = OpenMenu();
    Tap(Entry(*menu, E::kRestart));
    EXPECT_TRUE(menu->IsClosing());
    // The request carries the mode of the match being played, so the new game is of the same kind.
    EXPECT_EQ(services.restarts, (std::vector<std::pair<int, bool>>{{_QNGameMode::Hotseat, false}}));
}

TEST_F(IngameMenu, ExitingAComputerMatchAsksAndLeavesWithoutSignIn)
{
    // The advertisement state remembers a match against the computer that was left.
    g_QNAdvertisement = new _QNAdvertisement();
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    _QNIngameMenu* menu = OpenMenu();
    Tap(Entry(*menu, E::kExitToMenu));
    ASSERT_EQ(services.messageAlerts.size(), 1u);
    EXPECT_EQ(services.messageAlerts[0].title, LookupText("AlertConfirmation"));
    EXPECT_EQ(services.messageAlerts[0].text, "Leave the match?");
    EXPECT_EQ(services.messageAlerts[0].flags, 644);
    // Cancelling must leave both the intents and the advertisement state as they were; the same
    // alert is then answered with Yes.
    services.messageAlerts[0].answer(0);
    EXPECT_TRUE(Intents().empty());
    EXPECT_FALSE(g_QNAdvertisement->HasFlag(_QNAdvertisement::kStateLeftComputerMatch));
    services.messageAlerts[0].answer(1);
    EXPECT_EQ(Intents(), (std::vector<std::uint64_t>{0x802}));
    EXPECT_TRUE(g_QNAdvertisement->HasFlag(_QNAdvertisement::kStateLeftComputerMatch));
    delete g_QNAdvertisement;
}

TEST_F(IngameMenu, LeavingAnOnlineMatchSurrendersAndFallsBackToTheMenuAfterAMinute)
{
    OnlineMatch();
    _QNIngameMenu* menu = OpenMenu();
    Tap(Entry(*menu, E::kLeaveGame));
    ASSERT_EQ(services.messageAlerts.size(), 1u);
    EXPECT_EQ(services.messageAlerts[0].text, "Leave the match? You will lose the match 0:5.");
    services.messageAlerts[0].answer(1);
    // The surrender goes out at once, but the way to the menu waits for the server, so no intent
    // is there yet.
    EXPECT_EQ(sent, (std::vector<int>{_QNFinishReason::MatchLeft}));
    EXPECT_TRUE(Intents().empty());
    // 59.5 seconds and then one more put the checks on either side of the one-minute limit.
    RunFor(59.5f);
    EXPECT_TRUE(Intents().empty());
    RunFor(1.0f);
    EXPECT_EQ(Intents(), (std::vector<std::uint64_t>{0x803}));

    // When the server finishes the match in time, the finish notification leads on instead.
    manager->PostIntent(nullptr);
    services.messageAlerts[0].answer(1);
    RunFor(10.0f);
    // The match ends after 10 seconds; the next 60 carry the clock past the minute, where the
    // fallback has to find the match finished and do nothing.
    Match()._finished = true;
    RunFor(60.0f);
    EXPECT_TRUE(Intents().empty());

    // An answer that comes after the menu is gone surrenders without touching it.
    services.messageAlerts[0].answer(0);
    (void)menu;
    owned->RemoveFromParent();
    owned.reset();
    // Set back to unfinished, so that a finished match cannot be the reason why no intent follows;
    // the menu being gone is.
    Match()._finished = false;
    services.messageAlerts[0].answer(1);
    RunFor(61.0f);
    EXPECT_TRUE(Intents().empty());
}

}  // namespace

TEST_F(IngameMenu, LooksOfAComputerAndAnOnlineMatchOnAPhone)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    Felt();
    _QNIngameMenu* menu = OpenMenu();
    EXPECT_TRUE(Looks("menu_computer_phone"));
    OnlineMatch();
    // Opened again over the new match, so the same object has to swap the computer entries for the
    // online ones.
    menu->Open(30, 300);
    Steps(40);
    EXPECT_TRUE(Looks("menu_online_phone"));
}

namespace {
// Stands apart from the phone fixture, so no reason list is set here and the networked game
// records nothing.
struct TabletMenu : TabletPanelScene
{
};
}  // namespace

TEST_F(TabletMenu, LooksOfAComputerAndAnOnlineMatchOnATablet)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    Felt();
    auto* menu = Show(new _QNIngameMenu);
    // The tablet gets its own position and height, 60 and 720 against 30 and 300 on the phone.
    menu->Open(60, 720);
    Steps(40);
    EXPECT_TRUE(Looks("menu_computer_tablet"));
    EXPECT_NE(CreateGame([] { return std::make_unique<NetGame>(); }, _QNGameMode::Online, nullptr, false), nullptr);
    Match()._players[0] = Online(11, "Ann");
    Match()._players[1] = Online(12, "Bob");
    Match()._localSide = 0;
    menu->Open(60, 720);
    Steps(40);
    EXPECT_TRUE(Looks("menu_online_tablet"));
}
