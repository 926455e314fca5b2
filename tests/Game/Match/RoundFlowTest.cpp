// Pacing of the playing round: when the computer's moves fall due, shut-in passes, automatic
// throws and bear-off, and when a person's turn ends by itself.

#include "MatchFixture.h"

#include "QNChipMoveEvent.h"
#include "QNEndTurnEvent.h"
#include "QNNewTurnEvent.h"
#include "QNStartEvent.h"
#include "QNVariant.h"

#include <cmath>

namespace {

using fixtures::BusEntry;
using fixtures::Stored;

template <typename Event>
std::vector<Event*> History(int kind)
{
    std::vector<Event*> found;
    for (const auto& event : g_QNGame->GetMatch()->GetEventQueue().GetHistory())
        if (event->_kind == kind)
            found.push_back(static_cast<Event*>(event.get()));
    return found;
}

class RoundFlow : public fixtures::GameTest
{
protected:
    // A match that starts from `position` (through the position editor) at animation tempo 1.
    _QNMatch& StartFrom(int mode, int variant, const _QNBoardPosition& position, float timeScale = 1.0f)
    {
        _QNMatch& match = NewGame(mode, variant, 5, kStart, true);
        g_QNGameTime->timeScale = timeScale;
        match.Start();
        EXPECT_EQ(bus->Count(kBusEditorOpened), 1);
        g_QNGameTime->tempo = 1.0f;
        Round().StartFromEditedPosition(position);
        return match;
    }
};

TEST_F(RoundFlow, ComputerMovesFallDueStepByStepScaledByTheSpeed)
{
    // Three checkers each on the 2 point: a 3-3 bears off three of them, the fourth 3 is lost.
    const _QNBoardPosition position = Stored(_QNVariant::Backgammon, {{2, 3}}, {{21, 3}});
    for (float timeScale : {1.0f, 0.5f}) {
        SCOPED_TRACE(timeScale);
        StartFrom(4, _QNVariant::Backgammon, position, timeScale);
        int mover = -1;
        // The first turn plays the opening pair; the next one throws 3-3 (as the editor's dice would).
        bus->onPost = [&](const BusEntry& entry) {
            if (entry.id == kBusTurnStarted && entry.value == 0 && mover < 0) {
                mover = Round().GetSideToMove();
                _QNDice& dice = Round().GetDice(mover);
                dice.ClearPresets();
                dice.PushValue(3);
                dice.PushValue(3);
            }
        };
        const auto movesOf = [&] {
            std::vector<_QNChipMoveEvent*> moves;
            for (auto* event : History<_QNChipMoveEvent>(_QNGameEventKind::ChipMove))
                if (event->_side == mover)
                    moves.push_back(event);
            return moves;
        };
        ASSERT_TRUE(RunUntil([&] { return mover >= 0 && !movesOf().empty(); }, 30.0f));
        const float ready = Clock(); // the moves were queued in this frame's timers
        const std::vector<_QNChipMoveEvent*> moves = movesOf();
        ASSERT_EQ(moves.size(), 3u);
        for (size_t i = 0; i < moves.size(); ++i) {
            EXPECT_NEAR(moves[i]->_time, ready + 0.55f * timeScale * static_cast<float>(i + 1), 1e-4f);
            EXPECT_EQ(moves[i]->_moves[0].die, 3);
            EXPECT_EQ(moves[i]->_moves[0].to, _QNMove::kOff);
        }
        bus->onPost = nullptr;
        DestroyGame();
        bus->entries.clear();
    }
}

TEST_F(RoundFlow, AShutInSidePassesWithoutAThrow)
{
    // Each side has a checker on the bar in front of a closed board.
    const _QNBoardPosition position =
        Stored(_QNVariant::Backgammon, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {10, 2}},
               {{18, 2}, {19, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {13, 2}}, 1, 1);
    StartFrom(4, _QNVariant::Backgammon, position);
    ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusTurnEnded) == 3; }, 60.0f));

    // The first turn plays the opening pair and finds no move; the later ones are shut in.
    std::vector<BusEntry> turn;
    bool inTurn = false;
    int shutIn = 0;
    for (const BusEntry& entry : bus->entries) {
        if (entry.id == kBusTurnStarted) {
            inTurn = entry.value == 0;
            turn.clear();
        }
        if (inTurn)
            turn.push_back(entry);
        if (inTurn && entry.id == kBusTurnEnded) {
            ASSERT_EQ(turn.size(), 3u);
            EXPECT_TRUE(turn[1].id == kBusSideText0 || turn[1].id == kBusSideText1);
            EXPECT_EQ(turn[1].text, "NoTurns");
            EXPECT_NEAR(turn[1].clock - turn[0].clock, 1.5f, 2 * kFrame);
            EXPECT_NEAR(turn[2].clock - turn[1].clock, 0.5f, 3 * kFrame);
            ++shutIn;
            inTurn = false;
        }
    }
    EXPECT_EQ(shutIn, 2);
    EXPECT_EQ(bus->Count(kBusDiceThrown), 0);
    const auto ends = History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn);
    ASSERT_EQ(ends.size(), 3u);
    for (const _QNEndTurnEvent* end : ends)
        EXPECT_EQ(end->_endCode, _QNEndTurnCode::NoMove);
    EXPECT_TRUE(services.crashReports.empty());
}

// Two people on one device, every checker home and past the other side's: with "AutoShake" and
// "AutoBearoff" the round plays itself out.
TEST_F(RoundFlow, AllHomeWithAutomationPlaysItselfOut)
{
    g_QNConfig->_autoShake = true;
    g_QNConfig->_autoBearoff = true;
    const _QNBoardPosition position = Stored(_QNVariant::Backgammon, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}},
                                             {{23, 3}, {22, 3}, {21, 3}, {20, 3}, {19, 3}});
    _QNMatch& match = StartFrom(1, _QNVariant::Backgammon, position);
    ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusRoundScored) == 1; }, 600.0f));
    EXPECT_EQ(bus->Count(kBusAutoBearoff), 1);
    EXPECT_EQ(bus->Last(kBusAutoBearoff)->text, "AutoBearoffMessage");
    EXPECT_GT(bus->Count(kBusThrowPrompt), 0); // doubling is possible: the throw waits
    EXPECT_TRUE(services.crashReports.empty());

    // Within a turn the moves are 0.45 s apart (not scaled), the first 0.45 s after the choice.
    const auto moves = History<_QNChipMoveEvent>(_QNGameEventKind::ChipMove);
    ASSERT_GT(moves.size(), 10u);
    int steps = 0;
    for (size_t i = 1; i < moves.size(); ++i) {
        if (moves[i]->_side != moves[i - 1]->_side)
            continue;
        const float gap = moves[i]->_time - moves[i - 1]->_time;
        if (gap < 0.3f) // same turn
            ADD_FAILURE() << "moves " << i - 1 << " and " << i << " only " << gap << " s apart";
        else if (std::fabs(gap - 0.45f) < 1e-3f)
            ++steps;
    }
    EXPECT_GT(steps, 5);

    // Each throw after the first turn waited for the 1.5 s doubling window of "AutoShake".
    float turnStart = -1.0f;
    int waited = 0;
    for (const BusEntry& entry : bus->entries) {
        if (entry.id == kBusTurnStarted)
            turnStart = entry.value == 0 ? entry.clock : -1.0f;
        if (entry.id == kBusDiceThrown && turnStart >= 0.0f) {
            EXPECT_NEAR(entry.clock - turnStart, 1.51f, 3 * kFrame);
            ++waited;
        }
    }
    EXPECT_GT(waited, 2);
    EXPECT_EQ(match._scores[0] + match._scores[1], 1);
}

TEST_F(RoundFlow, AutoShakeThrowsAtOnceWhereNobodyMayDouble)
{
    g_QNConfig->_autoShake = true;
    g_QNConfig->_autoBearoff = true;
    const _QNBoardPosition position = Stored(_QNVariant::Tavla, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}},
                                             {{23, 3}, {22, 3}, {21, 3}, {20, 3}, {19, 3}});
    StartFrom(1, _QNVariant::Tavla, position);
    ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusDiceThrown) >= 3; }, 120.0f));
    EXPECT_EQ(bus->Count(kBusThrowPrompt), 0);
    float turnStart = -1.0f;
    for (const BusEntry& entry : bus->entries) {
        if (entry.id == kBusTurnStarted)
            turnStart = entry.clock;
        if (entry.id == kBusDiceThrown) {
            EXPECT_LT(entry.clock - turnStart, 0.01f + 3 * kFrame);
        }
    }
}

// A person's turn with "EndTurnByClick": reaching a legal end waits for EndTurn unless the turn
// has exactly one legal end.
TEST_F(RoundFlow, EndTurnByClickWaitsUnlessOneEndIsPossible)
{
    g_QNConfig->_endTurnByClick = true;
    g_QNConfig->_autoShake = true; // the opening throws itself
    struct Case {
        const char* name;
        _QNBoardPosition position;
        bool waits;
    };
    const Case cases[] = {
        {"several ends", Stored(_QNVariant::Backgammon, {{5, 5}, {7, 3}, {12, 5}, {23, 2}}, {{0, 2}, {11, 5}, {16, 3}, {18, 5}}),
         true},
        {"one end", Stored(_QNVariant::Backgammon, {{20, 1}}, {{3, 1}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFrom(1, _QNVariant::Backgammon, c.position);
        // Side 0's first turn of its own (the opening pair may belong to either side).
        ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusMovePrompt) > 0; }, 30.0f));
        const int side = Round().GetSideToMove();
        ASSERT_FALSE(Round().GetMoveSequences().empty());
        auto* move = new _QNChipMoveEvent;
        move->_side = side;
        for (const _QNMove& m : Round().GetMoveSequences().front())
            move->_moves.push_back(m);
        Match().GetEventQueue().Push(move);
        RunFor(3.0f);
        EXPECT_EQ(bus->Count(kBusTurnComplete), 1);
        if (c.waits) {
            EXPECT_EQ(Round().GetTurnStep(), _QNTurnStep::LegalEnd);
            EXPECT_TRUE(History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn).empty());
            EXPECT_TRUE(Round().EndTurn());
            EXPECT_FALSE(Round().EndTurn());
        }
        ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusTurnEnded) == 1; }, 2.0f));
        EXPECT_EQ(History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn).size(), 1u);
        DestroyGame();
        bus->entries.clear();
    }
}

// The dice follow the match's generator, seeded with the start time.
TEST_F(RoundFlow, TheStartTimeSeedsTheDice)
{
    g_QNConfig->_useCube = false;
    NewGame(4, _QNVariant::Backgammon, 3, 5489).Start();
    ASSERT_TRUE(RunUntil([] { return History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn).size() >= 2; }, 60.0f));
    const auto start = History<_QNStartEvent>(_QNGameEventKind::Start);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]->_openingDice, (std::vector<int>{3, 1}));
    const auto turns = History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn);
    EXPECT_EQ(turns[0]->_side, 0); // 3 beats 1 and plays 3-1
    EXPECT_EQ((std::pair{turns[0]->_die1, turns[0]->_die2}), (std::pair{3, 1}));
    EXPECT_EQ(turns[1]->_side, 1);
    EXPECT_EQ((std::pair{turns[1]->_die1, turns[1]->_die2}), (std::pair{3, 6}));

    NewGame(4, _QNVariant::Narde, 3, 5489).Start();
    ASSERT_TRUE(RunUntil([] { return !History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn).empty(); }, 60.0f));
    const auto narde = History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn);
    EXPECT_EQ(narde[0]->_side, 0);
    EXPECT_EQ((std::pair{narde[0]->_die1, narde[0]->_die2}), (std::pair{3, 6}));
}

// FreeStyle generates no moves: every round opens in the editor and waits for it.
TEST_F(RoundFlow, FreeStyleFromTheUntouchedBoardPlaysWholeMatches)
{
    _QNMatch& match = NewGame(4, _QNVariant::FreeStyle, 3);
    match.Start();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(bus->Count(kBusEditorOpened), round);
        RunFor(2.0f);
        EXPECT_EQ(bus->Count(kBusRoundStarted), round - 1) << "no timer runs in the editor";
        EXPECT_EQ(Round().GetState(), _QNRoundState::Created);
        Round().StartFromEditedPosition(Round().GetPosition());
        ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusRoundScored) == round; }, 30.0f));
        EXPECT_EQ(bus->Count(kBusTurnEnded), round) << "one passed turn per round";
    }
    EXPECT_TRUE(match._finished);
    EXPECT_EQ(match._winner, 0);
    EXPECT_EQ(bus->Count(kBusMatchEnded), 1);
    EXPECT_TRUE(services.crashReports.empty());
}

TEST_F(RoundFlow, FreeStyleWithCheckersPassesUntilTheMatchIsGivenUp)
{
    _QNMatch& match = NewGame(4, _QNVariant::FreeStyle, 3);
    match.Start();
    Round().StartFromEditedPosition(Stored(_QNVariant::FreeStyle, {{3, 8}, {12, 7}}, {{20, 8}, {9, 7}}));
    ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusTurnEnded) >= 6; }, 120.0f));
    EXPECT_EQ(bus->Count(kBusCheckersMoved), 0);
    EXPECT_EQ(bus->Count(kBusSideText0) + bus->Count(kBusSideText1), bus->Count(kBusTurnEnded));
    match.SurrenderMatch();
    ASSERT_TRUE(RunUntil([&] { return match._finished; }, 10.0f));
    EXPECT_EQ(match._winner, 1);
    EXPECT_EQ(match._scores[1], 3);
    EXPECT_TRUE(services.crashReports.empty());
}

} // namespace
