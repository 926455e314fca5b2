/*
 * Follows the end of a match on the board screen: title, crown, explanation and the buttons
 * offered afterwards. Local matches are opened on the real screen and ended through the match, so
 * the notification appears by way of the screen. Online matches are instead filled in by hand, and
 * a notification is built directly over them. Sounds, toasts, restarts, intents and sent events
 * are collected by the scene or a recording game and compared after simulated taps.
 */
#include "ScreenScene.h"

#include "QNBackButton.h"
#include "QNBasePlayer.h"
#include "QNCloud.h"
#include "QNFinishNotification.h"
#include "QNFinishReason.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGameDescription.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNMatchCounter.h"
#include "QNMatchStatistics.h"
#include "QNPlayerStandard.h"
#include "QNQuestionMark.h"
#include "QNStartEvent.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNMyPlayer.h"
#include "QNOnlinePlayer.h"
#include "QNBoardText.h"

#include <functional>

namespace {

// Whether the plate wears the winner's decoration (its crown).
bool HasAward(const _QNGUIComponent* component)
{
    // Searches the component itself and then its subviews, depth first, and stops at the first
    // crown. The crown is known by its image name alone, so renaming the image makes this report
    // false everywhere.
    if (const auto* image = dynamic_cast<const _QNGUIImage*>(component))
        if (image->GetImageName() == "art_winner_crown.png")
            return true;
    for (int i = 0; i < component->GetSubviewCount(); ++i)
        if (HasAward(component->GetSubview(i)))
            return true;
    return false;
}

// Ends local matches the way a game does. The start notification is finished before the match
// ends, and time runs after each step so the screen can react. The returned notification belongs
// to the screen and may be null if none came up.
class Finish : public ScreenScene
{
public:
    // A computer match whose start notification is done, ended by the match itself.
    _QNFinishGameNotification* EndComputerMatch(int winner, int reason)
    {
        Open(0);
        screen->GetStartNotification()->Finish();
        RunFor(0.3f);
        Match().EndMatch(winner, reason, 1);
        RunFor(0.2f);
        return screen->GetFinishNotification();
    }
};

// The local side is 0 and side 1 wins, so the title is "GameOver" rather than "Victory", and the
// explanation names the side that gave up.
TEST_F(Finish, AComputerMatchOffersStatisticsAndRevenge)
{
    _QNFinishGameNotification* finish = EndComputerMatch(1, _QNFinishReason::Surrendered);
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(BoardSounds("finish_game"), 1);
    EXPECT_STREQ(finish->GetTitle()->GetText(), LookupText("GameOver"));
    // The crown is looked for only after another second, when the plates have had time to be
    // decorated.
    RunFor(1.0f);
    EXPECT_TRUE(HasAward(finish->GetPlate(1)));
    EXPECT_FALSE(HasAward(finish->GetPlate(0)));
    ASSERT_NE(finish->GetMatchCounter(), nullptr);
    ASSERT_NE(finish->GetQuestionMark(), nullptr);
    // Given up by the loser, the local side: its name in the explanation.
    const std::string name = Match().PlayerOfSide(0)->GetName();
    EXPECT_EQ(std::string(finish->GetQuestionMark()->GetHelpText()), BoardText("Match_result_lose", {name.c_str()}));
    EXPECT_NE(finish->GetStatisticsButton(), nullptr);
    ASSERT_NE(finish->GetRevengeButton(), nullptr);
    // A friend request and a match number belong to online play and are absent here.
    EXPECT_EQ(finish->GetAddFriendButton(), nullptr);
    EXPECT_EQ(finish->GetMatchIdText(), nullptr);
    // The buttons have different types, and the casts bring them to the common base an initializer
    // list needs.
    for (_QNGUIComponent* button : {static_cast<_QNGUIComponent*>(screen->GetMenuButton()),
                                    static_cast<_QNGUIComponent*>(screen->GetLeftPanelButton()),
                                    static_cast<_QNGUIComponent*>(screen->GetRightPanelButton())})
        EXPECT_FALSE(button->_visible);

    // Revenge asks the menu for a new game of this mode.
    SimulateClick(finish->GetRevengeButton());
    // Against the computer there is nobody to ask: the tap goes straight to the menu's services as
    // one restart of the same mode.
    ASSERT_EQ(services.restarts.size(), 1u);
    EXPECT_EQ(services.restarts[0].first, _QNGameMode::Computer);
    // Back and the close key both leave for the menu's lobby, without a sign-in.
    SimulateClick(finish->GetBackButton());
    EXPECT_EQ(Intents(), std::vector<std::uint64_t>{0x802});
    // Clears the intent left by the back button. Without this the second check would pass even if
    // the close key did nothing.
    manager->PostIntent(nullptr);
    EXPECT_TRUE(screen->HandleKey(kKeyClose));
    EXPECT_EQ(Intents(), std::vector<std::uint64_t>{0x802});
}

TEST_F(Finish, ADrawHasNoWinnerNoExplanationAndNoButtons)
{
    // Winner 2 is neither side, so no plate gets a crown. The result stands in a text of its own
    // instead of an explanation behind the question mark.
    _QNFinishGameNotification* finish = EndComputerMatch(2, _QNFinishReason::Draw);
    ASSERT_NE(finish, nullptr);
    EXPECT_STREQ(finish->GetTitle()->GetText(), LookupText("GameOver"));
    ASSERT_NE(finish->GetResultText(), nullptr);
    EXPECT_STREQ(finish->GetResultText()->GetText(), LookupText("Match_result_draw"));
    RunFor(1.0f);
    EXPECT_FALSE(HasAward(finish->GetPlate(0)));
    EXPECT_FALSE(HasAward(finish->GetPlate(1)));
    EXPECT_EQ(finish->GetQuestionMark(), nullptr);
    EXPECT_EQ(finish->GetStatisticsButton(), nullptr);
    EXPECT_EQ(finish->GetRevengeButton(), nullptr);
}

// Won by side 0: "Victory" and the crown on its plate; names cannot become links in the "?".
TEST_F(Finish, AWinIsAVictoryAndNamesStayPlain)
{
    Open(0);
    screen->GetStartNotification()->Finish();
    RunFor(0.3f);
    // Braces and the hash sign have a meaning in formatted texts. In the explanation braces become
    // round brackets and the hash sign is replaced by another character, so the name is shown but
    // not interpreted.
    Match().PlayerOfSide(0)->SetName("{http://x.example}me#");
    Match().EndMatch(0, _QNFinishReason::PlayedOut, 1);
    RunFor(0.2f);
    _QNFinishGameNotification* finish = screen->GetFinishNotification();
    EXPECT_STREQ(finish->GetTitle()->GetText(), LookupText("Victory"));
    RunFor(1.0f);
    EXPECT_TRUE(HasAward(finish->GetPlate(0)));
    const std::string help = finish->GetQuestionMark()->GetHelpText();
    EXPECT_EQ(help, BoardText("Match_result_default", {"(http://x.example)me\xE2\x84\x96"}));
    // Looks at the whole explanation, not only at the name, for any remaining control character.
    EXPECT_EQ(help.find_first_of("{}#"), std::string::npos);
}

// Nearby play has no statistics button.
TEST_F(Finish, NearbyPlayHasNoStatistics)
{
    Open(0);
    screen->GetStartNotification()->Finish();
    RunFor(0.3f);
    // The match is opened as a computer match and only its mode is switched before the end. The
    // notification, built afterwards, therefore sees nearby play.
    Match()._mode = _QNGameMode::Nearby;
    Match().EndMatch(1, _QNFinishReason::PlayedOut, 1);
    RunFor(0.2f);
    _QNFinishGameNotification* finish = screen->GetFinishNotification();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->GetStatisticsButton(), nullptr);
    EXPECT_NE(finish->GetRevengeButton(), nullptr);
}

// A game whose events go to a recorder instead of a server.
class RecordingGame : public _QNGame
{
public:
    // Keeps just the kind, since the event is passed by reference and need not outlive the call.
    void SendEvent(_QNBaseGameEvent& event) override { sent.push_back(event._kind); }
    std::vector<int> sent;
};

// Skips the course of an online match and sets up only its result. Account, opponent and
// settlement can then be chosen per test, and nothing is sent but what the notification itself
// sends.
class OnlineFinish : public Finish
{
public:
    // A finished online money match (game kind 1) between players 4242 and 5150, built over the
    // screen; no countdown, no board events.
    _QNFinishGameNotification* MoneyMatch(int winner, int scores0, int scores1, int revenge = 1)
    {
        g_QNConfig->_uiMode = 0;
        // The factory hands the game over and keeps a plain pointer to read the sent events later.
        // EXPECT is used because ASSERT cannot leave a function that returns a value.
        EXPECT_NE(CreateGame([this] {
                      auto made = std::make_unique<RecordingGame>();
                      game = made.get();
                      return made;
                  },
                             _QNGameMode::Online, nullptr, false),
                  nullptr);
        _QNMatch& match = Match();
        const char* names[] = {"Ann", "Bob"};
        for (int side = 0; side < 2; ++side)
        {
            // The match holds its players by plain pointer, so the old one is deleted before an
            // online player takes its place.
            delete match._players[side];
            auto* player = new _QNOnlinePlayer;
            player->SetId(side == 0 ? 4242 : 5150);
            player->SetName(names[side]);
            match._players[side] = player;
        }
        match._localSide = 0;
        match.SetId(777);
        match.SetKind(1);
        _QNGameDescription& d = match.GetDescription();
        d._baseBet = 50;
        d._maxBet = 100;
        d._moneyExtra = 5;
        d._bet = 100;
        match._scores[0] = scores0;
        match._scores[1] = scores1;
        // The result is written straight into the match instead of going through EndMatch. It has
        // to be complete before the notification is built further down.
        match._finished = true;
        match._winner = winner;
        match._finishReason = _QNFinishReason::PlayedOut;
        match._revenge = revenge;
        // A change of zero gets no line: only the points and the rating show up in the win test's
        // result lines.
        match.GetStatistics()->_levelChange = 0;
        match.GetStatistics()->_pointsChange = 12;
        match.GetStatistics()->_ratingChange = -3.5f;
        auto* finish = new _QNFinishGameNotification;
        // The interface is built first, then placed in the scene, and only then told to show
        // itself.
        finish->BuildUI();
        Show(finish);
        finish->Show();
        return finish;
    }
    std::vector<std::string> Lines(const _QNFinishGameNotification* finish) const
    {
        std::vector<std::string> lines;
        // Without a column of results the list stays empty. The cast relies on the column holding
        // nothing but text boxes.
        if (const _QNGUIComponent* column = finish->GetResultLines())
            for (int i = 0; i < column->GetSubviewCount(); ++i)
                lines.emplace_back(static_cast<const _QNGUITextBox*>(column->GetSubview(i))->GetText());
        return lines;
    }

    // Not owned. Null until MoneyMatch has created the game.
    RecordingGame* game = nullptr;
};

// Won 3:1 at 50 a point with at most 100: the prize is capped at 100, the fee is 5 * 2 % of it,
// and the raised stake (100) shows only as the stake played for.
TEST_F(OnlineFinish, AMoneyWinShowsTheChangesAndTheSettlement)
{
    _QNFinishGameNotification* finish = MoneyMatch(0, 3, 1);
    EXPECT_EQ(Lines(finish), (std::vector<std::string>{"+12 ⍟", "-3.50 ⟸"}));
    EXPECT_EQ(finish->GetMatchCounter(), nullptr);
    ASSERT_NE(finish->GetMatchIdText(), nullptr);
    EXPECT_STREQ(finish->GetMatchIdText()->GetText(), "#777");
    // The explanation and the settlement are joined by a line break. The last figures are the fee:
    // 10 percent of the prize of 100 is 10, which leaves 90.
    const std::string expected = BoardText("Match_result_default", {"Ann"}) + "\n" +
                                 BoardText("EarnDescription", {50, 100, 3, 1, 100, 10, 10, 100, 10, 90});
    EXPECT_EQ(std::string(finish->GetQuestionMark()->GetHelpText()), expected);
    // The lines grow in one after another from two seconds on.
    const _QNGUIComponent* first = finish->GetResultLines()->GetSubview(0);
    const _QNGUIComponent* second = finish->GetResultLines()->GetSubview(1);
    // At 1.9 s nothing has grown. At 2.3 s the first line has begun and the second has not, and at
    // 5.3 s the second has reached full size.
    RunFor(1.9f);
    EXPECT_FLOAT_EQ(first->GetScaleX(), 0.0f);
    RunFor(0.4f);
    EXPECT_GT(first->GetScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(second->GetScaleX(), 0.0f);
    RunFor(3.0f);
    EXPECT_NEAR(second->GetScaleX(), 1.0f, 0.01f);
}

TEST_F(OnlineFinish, AMoneyLossStatesTheLoss)
{
    _QNFinishGameNotification* finish = MoneyMatch(1, 1, 3);
    EXPECT_STREQ(finish->GetTitle()->GetText(), LookupText("GameOver"));
    // The loser's own score comes first, 1 to 3, and no fee figures follow because there is no
    // prize to take them from.
    const std::string expected =
        BoardText("Match_result_default", {"Bob"}) + "\n" + BoardText("LossesDescription", {50, 100, 1, 3, 100});
    EXPECT_EQ(std::string(finish->GetQuestionMark()->GetHelpText()), expected);
}

// Online, revenge is asked of the opponent once; a second tap only says to wait. Without the
// money for it the button is grey and says so.
TEST_F(OnlineFinish, RevengeIsAskedOnce)
{
    _QNFinishGameNotification* finish = MoneyMatch(0, 3, 1);
    _QNGreenButton* revenge = finish->GetRevengeButton();
    ASSERT_NE(revenge, nullptr);
    // The handler is called directly, so the test covers its decision and not the way a tap
    // reaches the button.
    finish->OnRevengeTapped(revenge);
    // A fresh start event supplies the expected kind, so the test does not depend on its number.
    EXPECT_EQ(game->sent, std::vector<int>{_QNStartEvent()._kind});
    // The button's tag remembers that the question was asked. The second tap finds it there and
    // ends in a sound and a toast instead of another event.
    EXPECT_EQ(revenge->_tag, _QNFinishGameNotification::kAsked);
    finish->OnRevengeTapped(revenge);
    EXPECT_EQ(game->sent.size(), 1u);
    EXPECT_EQ(BoardSounds("chip_denied"), 1);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_STREQ(manager->GetToasts()[0]->GetText(), LookupText("WaitOpponent"));
    // The restart through the menu, used against the computer, must not happen here: the opponent
    // has to agree first.
    EXPECT_TRUE(services.restarts.empty());
}

TEST_F(OnlineFinish, RevengeNeedsTheMoneyForIt)
{
    // The last argument is the match's revenge state. With 2 instead of the default 1 the tap is
    // refused before anything is sent.
    _QNFinishGameNotification* finish = MoneyMatch(0, 3, 1, 2);
    finish->OnRevengeTapped(finish->GetRevengeButton());
    EXPECT_TRUE(game->sent.empty());
    EXPECT_EQ(BoardSounds("chip_denied"), 1);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_STREQ(manager->GetToasts()[0]->GetText(), LookupText("NotEnoughMoneyForRevenge"));
}

// Bus 13 comes for friends added and removed: only a friend made now is news.
TEST_F(OnlineFinish, OnlyANewFriendIsAnnounced)
{
    // The account has the id of side 0, the local player. It is in place before the notification
    // is built.
    _QNMyPlayer account;
    account.SetId(4242);
    services.account = &account;
    _QNFinishGameNotification* finish = MoneyMatch(0, 3, 1);
    ASSERT_NE(finish->GetAddFriendButton(), nullptr);
    _QNBasePlayer* opponent = Match().PlayerOfSide(1);
    // The same event with the same opponent is posted twice. Only the account's list of friends
    // differs, so the notification has to look there to tell an added friend from a removed one.
    g_QNEventBus->Post(kEventFriendChanged, opponent);
    EXPECT_TRUE(manager->GetToasts().empty());
    EXPECT_TRUE(finish->GetAddFriendButton()->_visible);
    // A separate object with the opponent's id and no name: the friend is recognised by id, not by
    // pointer. The account takes ownership of it.
    auto befriended = std::make_unique<_QNOnlinePlayer>();
    befriended->SetId(5150);
    account.AddFriend(std::move(befriended));
    g_QNEventBus->Post(kEventFriendChanged, opponent);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_EQ(std::string(manager->GetToasts()[0]->GetText()), BoardText("PlayerAddedToFriends", {"Bob"}));
    EXPECT_FALSE(finish->GetAddFriendButton()->_visible);
    // The account is local to this test, so the pointer to it is cleared before it goes out of
    // scope.
    services.account = nullptr;
}

}  // namespace
