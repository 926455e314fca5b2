// The match: scoring, the end of the match, the doubling gate, set-up by mode, events received
// from elsewhere, users, and the game-time helpers of the current game.

#include "MatchFixture.h"

#include "QNBasePlayer.h"
#include "QNEmoteEvent.h"
#include "QNFinishEvent.h"
#include "QNGameDescription.h"
#include "QNLog.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNUserEvent.h"
#include "QNVariant.h"

#include <filesystem>

namespace {

using fixtures::BusEntry;

// A networked game that keeps what the round and the match send.
class RecordingGame : public _QNGame
{
public:
    // Only the kind and the side are copied out, so a recorded entry stays readable whatever
    // becomes of the event after the call.
    void SendEvent(_QNBaseGameEvent& event) override { sent.emplace_back(event._kind, event._side); }
    std::vector<std::pair<int, int>> sent;
};

class MatchRules : public fixtures::GameTest
{
protected:
    // The factory makes the new game a RecordingGame, which is what lets later code cast g_QNGame
    // to that type and read its sent list. The match returned is the one of the game just created.
    _QNMatch& NetworkGame(int mode)
    {
        EXPECT_NE(CreateGame([] { return std::make_unique<RecordingGame>(); }, mode, nullptr, false), nullptr);
        return Match();
    }
    // A computer match whose first round is under way.
    _QNMatch& Playing(int variant, int length)
    {
        // The wait is needed because Start() does not bring the round to Playing at once; frames
        // have to run first. An ASSERT_ macro cannot stand in a function that returns a value, so
        // a start that takes over 30 seconds is reported by EXPECT_TRUE and the test goes on.
        _QNMatch& match = NewGame(4, variant, length);
        match.Start();
        EXPECT_TRUE(RunUntil([&] { return Round().GetState() == _QNRoundState::Playing; }, 30.0f));
        return match;
    }
};

TEST_F(MatchRules, AFinishedRoundScores)
{
    // Scores are given as side 0, side 1, before and after the round. The Old English time-out at
    // 2:0 in a match to 5 is worth 5 - 2 = 3 points; the no-show at 1:1 in a match to 7 is worth 7
    // - 1 = 6. The declined double gives a single point and leaves the match open at 1:0.
    struct Case {
        int variant;
        int length;
        int scores[2];
        int winner;
        int reason;
        int expected[2];
        bool ends;
    };
    const Case cases[] = {
        // A surrender before the loser bore anything off is a gammon: 2 points.
        {_QNVariant::Backgammon, 3, {0, 1}, 1, _QNFinishReason::Surrendered, {0, 3}, true},
        // A time-out wins at least the points still missing.
        {_QNVariant::OldEnglish, 5, {2, 0}, 0, _QNFinishReason::TimeOut, {5, 0}, true},
        {_QNVariant::Backgammon, 5, {0, 0}, 0, _QNFinishReason::DoubleDeclined, {1, 0}, false},
        {_QNVariant::Backgammon, 7, {1, 1}, 1, _QNFinishReason::NoShow, {1, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reason " << c.reason);
        _QNMatch& match = Playing(c.variant, c.length);
        // The scores are put in after the round has started but before it finishes, so the points
        // of this round are added to them and the missing points are counted from them.
        match._scores[0] = c.scores[0];
        match._scores[1] = c.scores[1];
        // Starting the match has already posted entries. Clearing them makes the wait below, and
        // the check of the last id, speak of this finish alone.
        bus->entries.clear();
        Round().PostFinishEvent(c.winner, c.reason);
        ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusRoundScored) == 1; }, 5.0f));
        EXPECT_EQ(bus->Last(kBusRoundScored)->value, c.winner);
        EXPECT_EQ(match._scores[0], c.expected[0]);
        EXPECT_EQ(match._scores[1], c.expected[1]);
        EXPECT_EQ(match._finished, c.ends);
        // When the match ends, its event must come after the score event, as the last one on the
        // bus. Otherwise the next round already exists by then, but is only created, not started.
        if (c.ends) {
            EXPECT_EQ(match._winner, c.winner);
            EXPECT_EQ(bus->Ids().back(), kBusMatchEnded);
        } else {
            EXPECT_EQ(match._roundCount, 2);
            EXPECT_EQ(Round().GetState(), _QNRoundState::Created);
        }
    }
}

TEST_F(MatchRules, TheEndOfAMatchIsCountedByItsReason)
{
    struct Case {
        int reason;
        int winner;
        bool statistics;
    };
    // Winner 2 stands for neither side. Only the played-out match is to reach the statistics; the
    // draw and the no-show leave them alone.
    for (const Case& c : {Case{_QNFinishReason::PlayedOut, 1, true}, Case{_QNFinishReason::Draw, 2, false},
                          Case{_QNFinishReason::NoShow, 0, false}}) {
        SCOPED_TRACE(c.reason);
        services.lastMatches.clear();
        services.wins.clear();
        services.losses.clear();
        services.sounds.clear();
        _QNMatch& match = Playing(_QNVariant::Backgammon, 3);
        // The draw is posted with side 0 and must still be reported as winner 2, which shows that
        // the match takes its winner from the reason here and not from the posted side.
        Round().PostFinishEvent(c.reason == _QNFinishReason::Draw ? 0 : c.winner, c.reason);
        // Setting the score after posting still works because the finish is applied in a later
        // frame, inside RunUntil. In a match to 3, side 1 goes from 2 to 3. The draw and the
        // no-show end the match without help from the score.
        if (c.reason == _QNFinishReason::PlayedOut)
            match._scores[1] = 2; // the round's point ends the match
        ASSERT_TRUE(RunUntil([&] { return match._finished; }, 5.0f));
        EXPECT_EQ(match._winner, c.winner);
        EXPECT_EQ(match._finishReason, c.reason);
        EXPECT_EQ(services.lastMatches.size(), c.statistics ? 1u : 0u);
        // The two lists are added up because the case only fixes that one result is recorded, not
        // in which of them it lands.
        EXPECT_EQ(services.wins.size() + services.losses.size(), c.statistics ? 1u : 0u);
        // The list is compared as a whole, so a further sound anywhere between the start and the
        // end of the match would fail the case too.
        EXPECT_EQ(services.sounds, (std::vector<std::string>{"stop timer_tick"}));
        EXPECT_EQ(bus->Ids().back(), kBusMatchEnded);
        // The archive keeps every finished match but one the opponent never came to.
        EXPECT_EQ(documents.Names(), c.reason == _QNFinishReason::NoShow ? std::vector<std::string>{}
                                                                          : std::vector<std::string>{"archive_single.bin"});
        // The archive would otherwise still be there in the next case, and the no-show expects no
        // document at all. Removing a file that does not exist is no error.
        std::filesystem::remove(documents.File("archive_single.bin"));
        // The second call names side 0, so for the played-out match and the draw it would visibly
        // change the winner if it got through.
        match.EndMatch(0, _QNFinishReason::PlayedOut, 1); // only once
        EXPECT_EQ(match._winner, c.winner);
        EXPECT_EQ(bus->Count(kBusMatchEnded), 1);
        bus->entries.clear();
    }
}

TEST_F(MatchRules, TheEndOfAMatchMayOfferTheVoteOrOnlinePlay)
{
    // finishedBefore is the count of finished matches before this one. The offer comes at an odd
    // new count: 0 becomes 1 and may ask, 1 becomes 2 and stays silent. A next time of 0 is
    // already due, 1 switches the vote off so that the online offer takes its place, and a time
    // after kStart is not due yet.
    struct Case {
        const char* name;
        bool alertQueued;
        int finishedBefore;
        int64_t nextVote;
        int64_t nextOffer;
        int winner;
        std::vector<std::string> alerts;
    };
    const Case cases[] = {
        {"vote", false, 0, 0, 0, 0, {"vote"}},
        {"vote never again", false, 0, 1, 0, 0, {"play online"}},
        {"even count", false, 1, 0, 0, 0, {}},
        {"lost", false, 0, 0, 0, 1, {}},
        {"alert waiting", true, 0, 0, 0, 0, {}},
        {"not yet", false, 0, kStart + 1000, kStart + 1000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services live as long as the test, so alerts left from the case before would be
        // compared again.
        services.alerts.clear();
        services.alertQueued = c.alertQueued;
        services.finished = c.finishedBefore;
        g_QNConfig->_nextVoteTime = c.nextVote;
        g_QNConfig->_nextPlayOnlineOfferTime = c.nextOffer;
        // The match is ended directly, without being started or played, so the alerts can only
        // come from the handling of the end.
        NewGame(4, _QNVariant::Backgammon, 3).EndMatch(c.winner, _QNFinishReason::PlayedOut, 1);
        EXPECT_EQ(services.alerts, c.alerts);
        // The count goes up in every case, also when the match was lost or an alert was already
        // waiting.
        EXPECT_EQ(services.finished, c.finishedBefore + 1);
    }
}

TEST_F(MatchRules, SetUpByMode)
{
    // A localSide of -1 means that neither side is singled out as the local one, as in modes 1 and
    // 4. The games map holds the counters that set-up raises; mode 4 raises none.
    struct Case {
        int mode;
        const char* names[2];
        int64_t ids[2];
        int localSide;
        std::vector<int> usage;
        std::map<int, int> games;
    };
    g_QNConfig->_aiLevel = 1;
    const Case cases[] = {
        {0, {"You", "Apprentice"}, {1, 2}, 0, {1, 4}, {{1, 1}}},
        {1, {"BluePlayerName", "RedPlayerName"}, {1, 2}, -1, {2, 4}, {{_QNGameServices::kHotseatCounters, 1}}},
        {4, {"Novice", "Apprentice"}, {0, 2}, -1, {4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Usage, games and screens are compared exactly, so each case has to start with empty
        // records.
        services.usage.clear();
        services.games.clear();
        services.screens.clear();
        _QNMatch& match = NewGame(c.mode, _QNVariant::Backgammon, 5);
        for (int side = 0; side < 2; ++side) {
            EXPECT_STREQ(match._players[side]->GetName(), c.names[side]);
            EXPECT_EQ(match._players[side]->GetId(), c.ids[side]);
        }
        EXPECT_EQ(match._localSide, c.localSide);
        EXPECT_EQ(match._startTime, kStart);
        EXPECT_EQ(match._matchLength, 5);
        EXPECT_EQ(services.usage, c.usage);
        EXPECT_EQ(services.games, c.games);
        EXPECT_EQ(services.screens, (std::vector<int>{3}));
        // Creating the game already makes the first round, though nothing has called Start() yet.
        EXPECT_EQ(match._roundCount, 1);
        EXPECT_EQ(Round().GetState(), _QNRoundState::Created);
    }
    // No online game without the server's record: nothing replaces the current game.
    _QNGame* current = g_QNGame;
    EXPECT_EQ(CreateGame(3), nullptr);
    EXPECT_EQ(CreateGame(7), nullptr);
    EXPECT_EQ(g_QNGame, current);
    // A nearby game without a record is the host's: its player plays side 0.
    _QNGame* nearby = CreateGame(2);
    ASSERT_NE(nearby, nullptr);
    EXPECT_EQ(nearby->GetMode(), 2);
    EXPECT_EQ(nearby->GetMatch()->_localSide, 0);
}

TEST_F(MatchRules, NardeWithTheCubeIsNardegammonOffline)
{
    struct Case {
        int mode;
        bool cube;
        int variant;
    };
    for (const Case& c : {Case{0, true, _QNVariant::Nardegammon}, Case{4, true, _QNVariant::Nardegammon},
                          Case{0, false, _QNVariant::Narde}, Case{1, false, _QNVariant::Narde}}) {
        // The setting has to be in place before the game is created, since the variant is settled
        // during set-up.
        g_QNConfig->_useCube = c.cube;
        EXPECT_EQ(NewGame(c.mode, _QNVariant::Narde, 3)._variant, c.variant) << c.mode << " " << c.cube;
        // The round must carry the changed variant as well, or it would play by other rules than
        // its match.
        EXPECT_EQ(Round().GetVariant(), c.variant);
    }
    g_QNConfig->_useCube = true;
    // A nearby game keeps Narde although the cube is switched on: the change of variant is not
    // made there.
    EXPECT_EQ(NetworkGame(2)._variant, _QNVariant::Narde);
}

TEST_F(MatchRules, TheDoublingGate)
{
    // The score rows follow the Crawford rule in a match to 5. At 4:2 with side 0 as last winner,
    // side 0 has just reached match point, so the next round has no doubling. At 4:3 side 1 won
    // last, so that round is over and doubling is back. At 4:4 side 1 has only just arrived at
    // match point, which bars doubling once more. A lastWinner of 2 means no round has been won.
    struct Case {
        const char* name;
        int mode;
        int variant;
        int length;
        int kind;
        int scores[2];
        int lastWinner;
        bool cube;
        bool allowed;
    };
    const Case cases[] = {
        {"no score yet", 4, _QNVariant::Backgammon, 5, 0, {0, 0}, 2, true, true},
        {"4:2, side 0 at match point", 4, _QNVariant::Backgammon, 5, 0, {4, 2}, 0, true, false},
        {"4:3 after the Crawford round", 4, _QNVariant::Backgammon, 5, 0, {4, 3}, 1, true, true},
        {"4:4, side 1 at match point", 4, _QNVariant::Backgammon, 5, 0, {4, 4}, 1, true, false},
        {"1 point, tournament", 4, _QNVariant::Backgammon, 1, 2, {0, 0}, 2, true, false},
        {"1 point, money", 4, _QNVariant::Backgammon, 1, 3, {0, 0}, 2, true, true},
        {"computer without the cube", 0, _QNVariant::Backgammon, 5, 0, {0, 0}, 2, false, false},
        {"computer with the cube", 0, _QNVariant::Backgammon, 5, 0, {0, 0}, 2, true, true},
        {"Narde", 1, _QNVariant::Narde, 5, 0, {0, 0}, 2, false, false},
        {"Old English", 1, _QNVariant::OldEnglish, 5, 0, {0, 0}, 2, true, false},
        {"Tavla", 1, _QNVariant::Tavla, 5, 0, {0, 0}, 2, true, false},
        {"Nardegammon", 1, _QNVariant::Nardegammon, 5, 0, {0, 0}, 2, true, true},
    };
    for (const Case& c : cases) {
        // Set before the match is made, because set-up reads it too: offline it decides whether
        // Narde becomes Nardegammon.
        g_QNConfig->_useCube = c.cube;
        _QNMatch& match = NewGame(c.mode, c.variant, c.length);
        match.SetKind(c.kind);
        // No round is played here. The scores and the last winner are written by hand, and
        // together they are the state that a finished round would leave behind.
        match._scores[0] = c.scores[0];
        match._scores[1] = c.scores[1];
        match.GetStatistics()->SetLastRoundWinner(c.lastWinner);
        EXPECT_EQ(match.IsDoublingAllowed(), c.allowed) << c.name;
    }
}

TEST_F(MatchRules, TheDoublingRestrictionOfASide)
{
    _QNMatch& match = Playing(_QNVariant::Backgammon, 5);
    // The flag limits the handler to the first fitting turn and also ends the run below.
    bool checked = false;
    // Asked at the start of a turn that throws, as the cube button would be.
    bus->onPost = [&](const BusEntry& entry) {
        if (entry.id != kBusTurnStarted || entry.value != 0 || checked)
            return;
        checked = true;
        _QNGameRound& round = Round();
        // The side is read from the round, as the opening throw decides who begins.
        const int mover = round.GetSideToMove();
        // Each code gives the reason a side may not double: 0 for no restriction, 1 for the side
        // that is not to move, 3 for the side that doubled last, 4 for a bet at its maximum, and 5
        // for a cube that stands at 64.
        EXPECT_EQ(round.GetDoublingRestriction(mover), 0);
        EXPECT_EQ(round.GetDoublingRestriction(1 - mover), 1);
        round.GetCube()._lastDoubler = mover;
        EXPECT_EQ(round.GetDoublingRestriction(mover), 3);
        match.SetKind(3);
        // The mover is still the last doubler here, so the answer 4 instead of 3 shows that the
        // bet limit is tested before the last doubler.
        match.GetDescription()._bet = match.GetDescription()._maxBet = 300;
        EXPECT_EQ(round.GetDoublingRestriction(mover), 4);
        // With the bet back below the maximum of 300, the limit no longer applies and the cube's
        // value decides. It too comes before the last doubler, who has not been reset yet.
        match.GetDescription()._bet = 100;
        round.GetCube()._value = 64;
        EXPECT_EQ(round.GetDoublingRestriction(mover), 5);
        // The round plays on once the handler returns, so the cube and the kind are put back
        // first.
        round.GetCube()._value = 1;
        round.GetCube()._lastDoubler = 2;
        match.SetKind(0);
    };
    // Without this check the test would pass even if no fitting turn ever came and the handler
    // compared nothing.
    ASSERT_TRUE(RunUntil([&] { return checked; }, 30.0f));
}

TEST_F(MatchRules, CanSurrenderRound)
{
    // In a game against the computer the round may be given up even before it is in play; in mode
    // 1 it may not.
    EXPECT_TRUE(NewGame(0, _QNVariant::Backgammon, 5).CanSurrenderRound());
    EXPECT_FALSE(NewGame(1, _QNVariant::Backgammon, 5).CanSurrenderRound());
    _QNMatch& online = NetworkGame(3);
    online._matchLength = 5;
    online._scores[1] = 3;
    EXPECT_FALSE(online.CanSurrenderRound()) << "not in play";
}

TEST_F(MatchRules, StartCountdownOnlineCountsFromTwoSeconds)
{
    _QNMatch& online = NetworkGame(3);
    // The countdown is 3 - (clock - 2), held at 3 until the clock passes 2. At 4 it gives 3 - 2 =
    // 1, and at 6 it gives 3 - 4 = -1: it is not cut off at zero, so callers have to expect
    // negative values.
    for (auto [clock, expected] : {std::pair{0.5f, 3.0f}, {2.0f, 3.0f}, {4.0f, 1.0f}, {6.0f, -1.0f}}) {
        g_QNGameTime->clock = clock;
        EXPECT_FLOAT_EQ(online.GetStartCountdown(), expected) << clock;
    }
    // The clock still stands at 6 from the last case, so a replay returns the full 3 seconds where
    // a live match gave -1.
    online._replay = true;
    EXPECT_FLOAT_EQ(online.GetStartCountdown(), 3.0f);
    NewGame(4, _QNVariant::Backgammon, 3);
    // The same clock value gave 1 online; offline the countdown does not follow the clock this
    // way.
    g_QNGameTime->clock = 4.0f;
    EXPECT_FLOAT_EQ(Match().GetStartCountdown(), 3.0f);
}

TEST_F(MatchRules, TheTurnClockChargesTheTimePerMoveFirst)
{
    // With 30 s per move and 60 s in reserve, 20 s used leave 10 s of the move and the whole
    // reserve. After 45 s the move is used up and 15 s come off the reserve, leaving 45. After 95
    // s the reserve would be -5, but it is held at 0.01, so the deadline stays just ahead of the
    // present time.
    struct Case {
        float used;
        float perMoveLeft;
        float reserveLeft;
    };
    for (const Case& c : {Case{20.0f, 10.0f, 60.0f}, Case{45.0f, 0.0f, 45.0f}, Case{0.0f, 30.0f, 60.0f},
                          Case{95.0f, 0.0f, 0.01f}}) {
        _QNTurnClock clock;
        clock.perMove = 30.0f;
        clock.reserve = 60.0f;
        clock.used = c.used;
        // The second argument is the present time, from which the deadline is counted: in the
        // first case 100 + 10 + 60 = 170.
        clock.Recompute(0.0f, 100.0f);
        EXPECT_FLOAT_EQ(clock.perMoveLeft, c.perMoveLeft) << c.used;
        EXPECT_FLOAT_EQ(clock.reserveLeft, c.reserveLeft) << c.used;
        EXPECT_FLOAT_EQ(clock.deadline, 100.0f + c.perMoveLeft + c.reserveLeft) << c.used;
    }

    // A live online turn: the first 5 s are free.
    _QNMatch& online = NetworkGame(3);
    online._timePerMove = 30;
    // At clock 25, less the 5 free seconds, 20 s of the 30 are used. That leaves 10 s for the move
    // before the 60 s of reserve begin.
    g_QNGameTime->clock = 25.0f;
    Round().StartTurnClock(60.0f);
    EXPECT_TRUE(Round().GetTurnClock().running);
    EXPECT_FLOAT_EQ(Round().GetTurnClock().deadline, 25.0f + 10.0f + 60.0f);
    ASSERT_NE(bus->Last(kBusTurnClock), nullptr);
    // The value of the event tells the two apart: 0 when the clock starts, 1 when it stops.
    EXPECT_EQ(bus->Last(kBusTurnClock)->value, 0);
    Round().StopTurnClock();
    EXPECT_EQ(bus->Last(kBusTurnClock)->value, 1);
    online._timePerMove = 999; // no limit
    Round().StartTurnClock(60.0f);
    EXPECT_FALSE(Round().GetTurnClock().running);
}

TEST_F(MatchRules, AnimationTimeFollowsSpeedTempoAndSeeking)
{
    // Asked before this test creates a game: the factor is then 0, but a duration still comes back
    // unchanged and is not multiplied by it.
    EXPECT_FLOAT_EQ(GetAnimationSpeedFactor(), 0.0f);
    EXPECT_FLOAT_EQ(ScaleAnimationTime(0.8f), 0.8f);
    NewGame(4, _QNVariant::Backgammon, 3);
    g_QNGameTime->clock = 10.0f;
    g_QNGameTime->timeScale = 0.5f;
    // The duration is multiplied by the time scale, 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(ScaleAnimationTime(0.8f), 0.4f);
    EXPECT_FLOAT_EQ(GetAnimationSpeedFactor(), 0.5f);
    g_QNGameTime->timeScale = 1.0f;
    g_QNGameTime->tempo = 0.3f;
    // The tempo is a second factor, 0.8 * 0.3 = 0.24, and the unscaled time below leaves it out.
    EXPECT_FLOAT_EQ(ScaleAnimationTime(0.8f), 0.24f);
    EXPECT_FLOAT_EQ(GetUnscaledAnimationTime(0.8f), 0.8f);
    // A seek point equal to the clock already counts as seeking. Both durations drop to 0, so
    // animations take no time on the way there.
    g_QNGameTime->seekPoint = 10.0f;
    EXPECT_FLOAT_EQ(ScaleAnimationTime(0.8f), 0.0f);
    EXPECT_FLOAT_EQ(GetUnscaledAnimationTime(0.8f), 0.0f);

    // The editor's tempo.
    NewGame(1, _QNVariant::Backgammon, 3, kStart, true);
    EXPECT_FLOAT_EQ(g_QNGameTime->tempo, 0.3f);
    EXPECT_TRUE(Round().IsPositionEditor());
}

TEST_F(MatchRules, TheGameClockStopsAtTheEnd)
{
    NewGame(4, _QNVariant::Backgammon, 3);
    g_QNGameTime->timeScale = 0.25f;
    // The game clock advances by the frame time divided by the time scale, 0.5 / 0.25 = 2.
    Match().Update(0.5f);
    EXPECT_FLOAT_EQ(Clock(), 2.0f);
    g_QNGameTime->end = 3.0f;
    // This step would lead to 2 + 2 = 4. The clock is held at the end, 3, and the game time is
    // paused, which is why the third update moves nothing.
    Match().Update(0.5f);
    EXPECT_FLOAT_EQ(Clock(), 3.0f);
    EXPECT_TRUE(g_QNGameTime->paused);
    Match().Update(0.5f);
    EXPECT_FLOAT_EQ(Clock(), 3.0f);
}

TEST_F(MatchRules, VariantNamesAndTheEnabledVariants)
{
    EXPECT_STREQ(GetVariantName(0), "NardeName");
    EXPECT_STREQ(GetVariantName(6), "FreeStyleName");
    // Numbers outside the known range, above or below, fall back to the name of Backgammon.
    EXPECT_STREQ(GetVariantName(9), "BackgammonName");
    EXPECT_STREQ(GetVariantName(-1), "BackgammonName");
    // The result keeps the order of the chosen variants and drops those not offered: {2, 0, 1}
    // against {1, 2} gives {2, 1}. If nothing is left, the training variant steps in: 1 gives {1},
    // while 0 gives {5, 0} when 5 is offered. Where 5 and 0 stand together, the names mention only
    // Nardegammon.
    struct Case {
        std::vector<int> chosen;
        std::vector<int> offered;
        int variant;
        std::vector<int> enabled;
        std::string names;
    };
    const Case cases[] = {
        {{2, 0, 1}, {1, 2}, 1, {2, 1}, "NackgammonName, BackgammonName"},
        {{0}, {5}, 0, {5, 0}, "NardegammonName"},
        {{0}, {5}, 1, {1}, "BackgammonName"},
        {{5, 0, 1}, {0, 1, 5}, 1, {5, 0, 1}, "NardegammonName, BackgammonName"},
    };
    for (const Case& c : cases) {
        g_QNConfig->_enabledVariants = c.chosen;
        g_QNConfig->_quickGameVariants = c.offered;
        g_QNConfig->_trainingVariant = c.variant;
        EXPECT_EQ(GetEnabledVariants(), c.enabled);
        EXPECT_EQ(GetEnabledVariantNames(), c.names);
    }
}

// Events from the server or the other device arrive in their sender's numbering.
TEST_F(MatchRules, ReceivedEventsTakeTheLocalNumbering)
{
    // For the second player online each side is turned round, so a throw of side 1 becomes one of
    // side 0, and the first two opening dice change places. In a nearby game the sides come out
    // the same for host and guest: the start and the throw belong to side 1 and the finishes are
    // turned round. Only the dice depend on localSide there.
    struct Case {
        const char* name;
        int mode;
        int localSide;
        bool viewOnly;
        int sides[4];           // a start, a throw of side 1, a give-up of side 1, a finish of side 0
        std::vector<int> dice;  // of the start event [2, 5, 4, 4, 1]
    };
    const Case cases[] = {
        {"online, first player", 3, 0, false, {0, 1, 1, 0}, {2, 5, 4, 4, 1}},
        {"online, second player", 3, 1, false, {1, 0, 0, 1}, {5, 2, 4, 4, 1}},
        {"online spectator", 3, 0, true, {0, 1, 1, 0}, {2, 5, 4, 4, 1}},
        {"nearby host", 2, 0, false, {1, 1, 0, 1}, {2, 5, 4, 4, 1}},
        {"nearby guest", 2, 1, false, {1, 1, 0, 1}, {5, 2, 4, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _QNMatch& match = NetworkGame(c.mode);
        match._localSide = c.localSide;
        match._viewOnly = c.viewOnly;
        // The fields are filled in as the sender would number them, before ReceiveEvent renumbers
        // the event in place.
        auto* start = new _QNStartEvent;
        start->_side = 0;
        start->_openingDice = {2, 5, 4, 4, 1};
        auto* thrown = new _QNThrowingEvent;
        thrown->_side = 1;
        auto* gaveUp = new _QNFinishEvent;
        gaveUp->_side = 1;
        gaveUp->_reason = _QNFinishReason::MatchLeft;
        auto* played = new _QNFinishEvent;
        played->_side = 0;
        played->_reason = _QNFinishReason::PlayedOut;
        for (_QNBaseGameEvent* event : std::initializer_list<_QNBaseGameEvent*>{start, thrown, gaveUp, played})
            match.ReceiveEvent(event);
        const auto& pending = match.GetEventQueue().GetPending();
        // The loop below indexes four entries, so a wrong size must stop the test here.
        ASSERT_EQ(pending.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(pending[i]->_side, c.sides[i]) << "event " << i;
        // The pointer can still be read because no frame has run: the event is waiting in the
        // queue and has not been applied.
        EXPECT_EQ(start->_openingDice, c.dice);
    }
}

TEST_F(MatchRules, AfterTheEndOnlyUsersMessagesAndEmotesArrive)
{
    for (bool viewOnly : {false, true}) {
        SCOPED_TRACE(viewOnly);
        _QNMatch& match = NetworkGame(3);
        match._localSide = 0;
        match._viewOnly = viewOnly;
        match.EndMatch(0, _QNFinishReason::PlayedOut, 1);
        bus->entries.clear();
        // After the end a start event is not queued. It only posts the revenge request, and for a
        // spectator not even that, while the throw is dropped altogether.
        match.ReceiveEvent(new _QNStartEvent);  // a revenge request
        match.ReceiveEvent(new _QNThrowingEvent);
        auto* emote = new _QNEmoteEvent;
        emote->_side = 1;
        match.ReceiveEvent(emote);
        match.ReceiveEvent(new _QNUserEvent);
        EXPECT_EQ(bus->Count(kBusRevengeAsked), viewOnly ? 0 : 1);
        // Two of the four events are queued, the emote and then the user event, in the order they
        // came in.
        ASSERT_EQ(match.GetEventQueue().GetPending().size(), 2u);
        EXPECT_EQ(match.GetEventQueue().GetPending()[0], emote);
    }
}

// A peer or a room that sends more than the queue holds is at fault: the event past a cap and every
// later one from outside are refused, with one logged error; the match's own events still go in.
TEST_F(MatchRules, EventsFromOutsidePastTheQueuesCapsAreRefused)
{
    struct Case
    {
        const char* cap;
        bool applied; // each taken event is applied at once: only the history fills
        size_t taken;
    } cases[] = {
        {"waiting", false, _QNEventQueue::kMostWaiting},
        {"kept", true, _QNEventQueue::kMostKept},
    };
    const auto emote = [] { return new _QNEmoteEvent; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        _QNMatch& match = NetworkGame(2);
        _QNEventQueue& queue = match.GetEventQueue();
        _QNLog::Instance().Clear();
        for (size_t i = 0; i < c.taken; ++i) {
            ASSERT_TRUE(match.ReceiveEvent(emote()));
            // Taking each event out at once keeps the number waiting low, so the cap on waiting
            // events is not met first and the history can fill up to its own cap.
            if (c.applied) {
                queue.PromoteDue(1.0f);
                queue.PopReady();
            }
        }
        // Exactly as many events as the cap allows are still in order; the next one is refused and
        // sets the flag.
        EXPECT_FALSE(match.IsFlooded());
        EXPECT_FALSE(match.ReceiveEvent(emote()));
        EXPECT_TRUE(match.IsFlooded());
        // Room again below the cap changes nothing: the sender is not trusted any more.
        queue.PromoteDue(2.0f);
        queue.PopReady();
        EXPECT_FALSE(match.ReceiveEvent(emote()));
        // The history counts an event when it is taken in, not when it is applied: in the waiting
        // case only one has been taken out, yet all are there. The two refused events are in
        // neither case.
        EXPECT_EQ(queue.GetHistory().size(), c.taken);
        const std::string log = _QNLog::Instance().Dump();
        const std::string error = "Too many game events from the other side";
        ASSERT_NE(log.find(error), std::string::npos) << log;
        // The first and the last find agree only if the text occurs once, so the second refusal
        // added no further error.
        EXPECT_EQ(log.find(error), log.rfind(error)) << "logged once";
        match.PostEmote(4001);
        EXPECT_EQ(queue.GetHistory().size(), c.taken + 1);
    }
}

// However many events are ready, a frame applies at most its budget of them and leaves the rest, in
// their order, to the frames after it; the first kSureEventsPerFrame of a frame always go.
TEST_F(MatchRules, AFrameAppliesAtMostItsBudgetOfReadyEvents)
{
    // The emotes have to be shown, since the order is checked at the end by their entries on the
    // bus.
    g_QNConfig->_emotionsUnmuted = true;
    _QNMatch& match = NetworkGame(2);
    // Three full budgets and 7 more need at least four frames. The count must also stay within the
    // queue's caps, or some events would be refused and the total never reached.
    const size_t count = 3 * _QNMatch::kMostEventsPerFrame + 7;
    for (size_t i = 0; i < count; ++i) {
        auto* emote = new _QNEmoteEvent;
        // Numbering from 1 keeps every id distinct from its negative, which a 0 would not be.
        emote->_emoteId = static_cast<int>(i) + 1;
        match.ReceiveEvent(emote);
    }
    // The match is marked as running by hand, without Start(), so that Frame() applies the waiting
    // events.
    match._running = true;
    fixtures::AppliedEvents applied(match.GetEventQueue());
    std::vector<size_t> perFrame;
    // The limit of 1000 frames ends the loop if events stop being applied; the assertion after it
    // then reports the shortfall.
    while (applied.Count() < count && perFrame.size() < 1000) {
        Frame();
        perFrame.push_back(applied.Note());
    }
    ASSERT_EQ(applied.Count(), count);
    EXPECT_GE(perFrame.size(), 4u);
    for (size_t i = 0; i < perFrame.size(); ++i) {
        EXPECT_LE(perFrame[i], _QNMatch::kMostEventsPerFrame) << "frame " << i;
        // The last frame may hold a small remainder, so the lower limit is tested only for the
        // frames before it.
        if (i + 1 < perFrame.size())
            EXPECT_GE(perFrame[i], _QNMatch::kSureEventsPerFrame) << "frame " << i;
    }
    // The peer's emotes (side 1, so negative) came up in the order they were sent.
    std::vector<intptr_t> shown;
    for (const BusEntry& entry : bus->entries)
        if (entry.id == kBusEmote)
            shown.push_back(-entry.value);
    // Equal sizes come first, because the loop below indexes shown up to count.
    ASSERT_EQ(shown.size(), count);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(shown[i], static_cast<intptr_t>(i) + 1);
}

TEST_F(MatchRules, UsersJoinAndLeave)
{
    _QNMatch& match = NetworkGame(3);
    auto* first = new _QNBasePlayer;
    first->SetId(10);
    auto* second = new _QNBasePlayer;
    second->SetId(11);
    match._players[0] = first;
    match._players[1] = second;
    match.AddUser(first);
    match.AddUser(second);
    // Both players are in the user list now, but a user who plays a side is not a spectator.
    EXPECT_EQ(match.CountSpectators(), 0);

    // A spectator joins and leaves through user events.
    auto* joined = new _QNUserEvent;
    joined->_joined = true;
    joined->_userId = 7;
    joined->SetUserName("Watcher");
    joined->_side = 0;
    // Pushed straight into the queue, past ReceiveEvent, so the side stays as it is written here.
    match.GetEventQueue().Push(joined);
    match._running = true;
    Frame();
    ASSERT_NE(match.FindUser(7), nullptr);
    EXPECT_STREQ(match.FindUser(7)->GetName(), "Watcher");
    EXPECT_EQ(match.CountSpectators(), 1);
    auto* left = new _QNUserEvent;
    // _joined is left at its default, which makes this event a leave; the user id alone says who
    // goes.
    left->_userId = 7;
    left->_side = 0;
    match.GetEventQueue().Push(left);
    Frame();
    EXPECT_EQ(match.FindUser(7), nullptr);
    // The first two joins are those of the players through AddUser, the third is the spectator's.
    EXPECT_EQ(bus->Ids(), (std::vector<int>{kBusUserJoined, kBusUserJoined, kBusUserJoined, kBusUserLeft}));

    // Removing a player's entry leaves the player (deleted once, with the match).
    match.RemoveUser(match.FindUser(10));
    EXPECT_EQ(match.FindUser(10), nullptr);
    EXPECT_EQ(match.PlayerOfSide(0), first);
    EXPECT_EQ(first->GetId(), 10);
    EXPECT_EQ(bus->Count(kBusUserLeft), 2);
    // A user that is unknown still tells the board who left.
    _QNBasePlayer stranger;
    // This user lives on the stack, so RemoveUser must not delete what it is given when the id is
    // not in the list; it only posts the event.
    stranger.SetId(99);
    match.RemoveUser(&stranger);
    EXPECT_EQ(bus->Count(kBusUserLeft), 3);
}

TEST_F(MatchRules, SurrenderIsSentInNetworkedGamesAndFinishesOffline)
{
    _QNMatch& nearby = NetworkGame(2);
    nearby.SurrenderRound();
    // The list belongs to the current game, so it is read before the next NetworkGame call puts
    // another game in its place.
    auto& sent = static_cast<RecordingGame*>(g_QNGame)->sent;
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{_QNGameEventKind::Finish, -1}}));
    // Nearby there is no server to decide, so the round is over on this device as soon as the
    // finish has been sent.
    EXPECT_EQ(Round().GetState(), _QNRoundState::Over);

    _QNMatch& online = NetworkGame(3);
    online.SurrenderMatch();
    // Online the surrender also sends one event, but the local round stays as it was.
    EXPECT_EQ(static_cast<RecordingGame*>(g_QNGame)->sent.size(), 1u);
    EXPECT_EQ(Round().GetState(), _QNRoundState::Created) << "online, the server finishes the round";
}

} // namespace
