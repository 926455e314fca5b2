// What the board asks of the round: which checkers may move where, moves along paths and by one
// touch, undo, and the doubling dialogue with its stakes.

#include "MatchFixture.h"

#include "QNChipMoveEvent.h"
#include "QNDoublingEvent.h"
#include "QNFinishEvent.h"
#include "QNGameDescription.h"
#include "QNResultDoublingEvent.h"
#include "QNVariant.h"

namespace {

using fixtures::BusEntry;
using fixtures::Stored;

// Reads only events still pending, so a move the round has already applied is not listed. The kind
// is compared before the static_cast, which does no check of its own.
std::vector<_QNChipMoveEvent*> QueuedMoves()
{
    std::vector<_QNChipMoveEvent*> moves;
    for (_QNBaseGameEvent* event : g_QNGame->GetMatch()->GetEventQueue().GetPending())
        if (event->_kind == _QNGameEventKind::ChipMove)
            moves.push_back(static_cast<_QNChipMoveEvent*>(event));
    return moves;
}

// With 3-3 the checker on 10 goes 10 -> 7 -> 4 and no 3 is left to play: the 1 point is held and
// the checkers on 2 may not bear off past the one on 4.
const _QNBoardPosition kOneEnd = Stored(_QNVariant::Tavla, {{10, 1}, {2, 14}}, {{1, 2}, {23, 13}});

class BoardOperations : public fixtures::GameTest
{
protected:
    // Two people on one device (Tavla: its first turn throws fresh dice), side 0 to move from
    // `position` with the throw d1-d2, the moves known.
    _QNGameRound& TurnOf(const _QNBoardPosition& position, int d1, int d2)
    {
        g_QNConfig->_autoShake = true;
        // Prompts left from an earlier case would satisfy the wait below before this turn has
        // begun.
        bus->entries.clear();
        NewGame(1, _QNVariant::Tavla, 5, kStart, true).Start();
        g_QNGameTime->tempo = 1.0f;
        // The dice are loaded when the round announces each stage, after the old presets are
        // dropped. The opening takes one value from each side's dice, and 6 against 1 gives side 0
        // the first turn. The turn's own throw then takes both values, d1 and d2, from side 0's
        // dice.
        bus->onPost = [d1, d2](const BusEntry& entry) {
            _QNGameRound& round = *g_QNGame->GetMatch()->GetRound();
            if (entry.id == kBusRoundStarted) { // side 0 opens
                round.GetDice(0).ClearPresets();
                round.GetDice(0).PushValue(6);
                round.GetDice(1).ClearPresets();
                round.GetDice(1).PushValue(1);
            } else if (entry.id == kBusTurnStarted && round.GetSideToMove() == 0) {
                round.GetDice(0).ClearPresets();
                round.GetDice(0).PushValue(d1);
                round.GetDice(0).PushValue(d2);
            }
        };
        Round().StartFromEditedPosition(position);
        EXPECT_TRUE(RunUntil([&] { return bus->Count(kBusMovePrompt) > 0; }, 30.0f));
        // Left in place, the handler would load the same throw again at every later turn of side
        // 0.
        bus->onPost = nullptr;
        EXPECT_EQ(Round().GetSideToMove(), 0);
        return Round();
    }
};

TEST_F(BoardOperations, OneTouchMovesOnlyWhereTheMoveIsClear)
{
    struct Case {
        const char* name;
        _QNBoardPosition position;
        int dice[2];
        int from;
        std::vector<_QNMove> queued; // empty: refused
    };
    // In the first case 12 can go to 6 or to 11, so the touch is ambiguous and refused. In the
    // second, two opposing checkers hold 6, which leaves 12 -> 11. With 3-3 both dice lead to 9,
    // and one step is played because the checkers on 20 could use the other 3s. In the fourth
    // there is one legal end, so both steps are queued together.
    const Case cases[] = {
        {"6-1, either die takes the checker somewhere else", Stored(_QNVariant::Tavla, {{12, 1}, {5, 14}}, {{23, 15}}),
         {6, 1}, 12, {}},
        {"6-1, only the 1 moves it", Stored(_QNVariant::Tavla, {{12, 1}, {20, 1}, {5, 13}}, {{6, 2}, {23, 13}}), {6, 1},
         12, {{12, 11, 1}}},
        {"3-3 plays one 3", Stored(_QNVariant::Tavla, {{12, 1}, {20, 14}}, {{23, 15}}), {3, 3}, 12, {{12, 9, 3}}},
        {"one legal end: the whole way at once", kOneEnd, {3, 3}, 10, {{10, 7, 3}, {7, 4, 3}}},
        {"no checker there", Stored(_QNVariant::Tavla, {{12, 1}, {5, 14}}, {{23, 15}}), {6, 1}, 15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _QNGameRound& round = TurnOf(c.position, c.dice[0], c.dice[1]);
        // The same point as start and target stands for a single touch: the round has to find the
        // target itself. The result must be true exactly when a move is queued.
        EXPECT_EQ(round.MoveChecker(c.from, c.from), !c.queued.empty());
        const auto moves = QueuedMoves();
        if (c.queued.empty()) {
            EXPECT_TRUE(moves.empty());
            // A refused touch leaves the turn where it was, so the player can still choose another
            // move.
            EXPECT_EQ(round.GetTurnStep(), _QNTurnStep::MovesKnown);
        } else {
            // One event even for two steps: the whole path 10 -> 7 -> 4 travels in its _moves.
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0]->_moves, c.queued);
            EXPECT_EQ(round.GetTurnStep(), _QNTurnStep::MoveRequested);
        }
        // The reference in round is dead from here on; the next case builds its own game.
        DestroyGame();
    }
}

TEST_F(BoardOperations, DestinationsPathsAndWhatMayBePicked)
{
    // 10 -> 7 -> 4 with 3-3: with checkers elsewhere to play the other 3s there are several ends,
    // alone on the board beside a home full of checkers there is one.
    _QNGameRound& several = TurnOf(Stored(_QNVariant::Tavla, {{10, 1}, {20, 14}}, {{23, 15}}), 3, 3);
    EXPECT_GT(several.GetLegalEnds().size(), 1u);
    // 10 - 3, 10 - 6 and 10 - 9. A fourth 3 would take the checker off the board, which is not
    // allowed while others stand on 20.
    EXPECT_EQ(several.GetDestinations(10), (std::set<int>{7, 4, 1}));
    EXPECT_EQ(several.FindMovePath(10, 4), (std::vector<_QNMove>{{10, 7, 3}, {7, 4, 3}}));
    // 5 is not a whole number of threes away from 10, so there is no path, and the answer is an
    // empty list rather than a partial one.
    EXPECT_TRUE(several.FindMovePath(10, 5).empty());
    EXPECT_EQ(several.GetMovableFromPoints(), (std::set<int>{10, 20}));
    ASSERT_TRUE(several.MoveChecker(10, 7));
    // The pending move counts before it is applied; the movable points wait for it.
    EXPECT_EQ(several.GetDestinations(7), (std::set<int>{4, 1}));
    EXPECT_EQ(several.GetMovableFromPoints(), (std::set<int>{10, 20}));
    EXPECT_FALSE(several.CanPickChecker(0, 7)) << "a move is under way";
    RunFor(1.0f);
    // By now the queued move has been applied, so the checker counts as standing on 7 and no
    // longer on 10.
    EXPECT_EQ(several.GetMovableFromPoints(), (std::set<int>{7, 20}));
    EXPECT_FALSE(several.RequestThrow(0)) << "moves were made";
    // Undo also takes time to play out, so the position is read only after another second.
    several.UndoMoves();
    RunFor(1.0f);
    EXPECT_TRUE(several.GetMovesMade().empty());
    EXPECT_EQ(several.GetPosition().GetMyChips(10), 1);
    DestroyGame();

    _QNGameRound& single = TurnOf(kOneEnd, 3, 3);
    ASSERT_EQ(single.GetLegalEnds().size(), 1u);
    // The intermediate 7 is not offered: with a single legal end the only choice is to go all the
    // way to 4.
    EXPECT_EQ(single.GetDestinations(10), (std::set<int>{4}));
    DestroyGame();

    // A checker on the bar enters first.
    struct Pick {
        int side;
        int point;
        bool allowed;
    };
    _QNGameRound& bar = TurnOf(Stored(_QNVariant::Tavla, {{12, 2}, {5, 12}}, {{23, 15}}, 1), 6, 1);
    // 12 holds side 0's own checkers and is still refused because of the one on the bar. Side 1 is
    // not on turn, 3 is empty, and checkers already borne off cannot be picked up.
    for (const Pick& p : {Pick{0, 12, false}, Pick{0, _QNMove::kBar, true}, Pick{1, 23, false}, Pick{0, 3, false},
                          Pick{0, _QNMove::kOff, false}})
        EXPECT_EQ(bar.CanPickChecker(p.side, p.point), p.allowed) << p.side << " " << p.point;
}

// Money stakes follow the accepted doubles up to the maximum; a declined double ends the round
// with the cube's value before it.
TEST_F(BoardOperations, DoublesRaiseTheStakeUpToTheMaximum)
{
    // One entry in stakes for each answer, read right after it; cube is the value once all the
    // answers are given.
    struct Case {
        const char* name;
        std::vector<bool> answers;
        std::vector<int> stakes;
        int cube;
    };
    // From a base of 100 the first accepted double gives 200. The second would give 400 and is cut
    // to the maximum of 300, though the cube still goes to 4. When the second is declined, the
    // stake stays at 200 and the cube at 2.
    const Case cases[] = {
        {"accepted twice", {true, true}, {200, 300}, 4},
        {"accepted, then declined", {true, false}, {200, 200}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The waits below count alerts and bus entries from zero, so those of the previous case
        // have to go.
        services.messageAlerts.clear();
        bus->entries.clear();
        g_QNConfig->_autoShake = false;
        _QNMatch& match = NewGame(1, _QNVariant::Backgammon, 7);
        match.SetKind(3);
        _QNGameDescription& stakes = match.GetDescription();
        stakes._bet = stakes._baseBet = 100;
        stakes._maxBet = 300;
        match.Start();
        // Both people throw when asked and offer a double at the start of their turns while
        // there are answers left; they play the first legal sequence.
        size_t offers = 0;
        // Captures offers and the case by reference, so it must be taken off the bus before the
        // loop body ends.
        bus->onPost = [&](const BusEntry& entry) {
            _QNGameRound& round = Round();
            if (entry.id == kBusThrowPrompt && round.GetState() == _QNRoundState::Opening) {
                round.RequestThrow(0);
                // The opening needs a throw from both sides, while later turns need one only from
                // the side to move.
                round.RequestThrow(1);
            } else if (entry.id == kBusThrowPrompt && round.GetTurnStep() == _QNTurnStep::NewTurn &&
                       !round.GetCube()._offered) {
                // Restriction 0 means that the side may double. Otherwise it throws, so a prompt
                // is answered in either case and the game cannot stall here.
                if (offers < c.answers.size() && round.GetDoublingRestriction(round.GetSideToMove()) == 0) {
                    ++offers;
                    round.RequestDouble(false);
                } else {
                    round.RequestThrow(round.GetSideToMove());
                }
            } else if (entry.id == kBusMovePrompt && !round.GetMoveSequences().empty()) {
                for (const _QNMove& m : round.GetMoveSequences().front())
                    round.MoveChecker(m.from, m.to);
            }
        };
        for (size_t i = 0; i < c.answers.size(); ++i) {
            SCOPED_TRACE(i);
            // The limit is long because whole turns may have to be played before the next side is
            // allowed to double.
            ASSERT_TRUE(RunUntil([&] { return services.messageAlerts.size() == i + 1; }, 300.0f));
            const _QNGameAlert& alert = services.messageAlerts.back();
            EXPECT_EQ(alert.title, "AlertGainBet");
            EXPECT_EQ(alert.text, "PlayerGainBet. LoseIfWillDecline");
            EXPECT_EQ(alert.leftButton, "Decline");
            EXPECT_EQ(alert.rightButton, "Accept");
            // The answer is the button's index from the left: 0 declines and 1 accepts.
            alert.answer(c.answers[i] ? 1 : 0);
            ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusDoubleAnswered) == static_cast<int>(i + 1); }, 5.0f));
            EXPECT_EQ(stakes._bet, c.stakes[i]);
        }
        EXPECT_EQ(Round().GetCube()._value, c.cube);
        if (c.answers.back()) {
            // Both doubles were accepted and the stake stands at 300, so a further one is refused
            // with code 4.
            EXPECT_EQ(Round().GetDoublingRestriction(Round().GetSideToMove()), 4) << "the stake is at its maximum";
        } else {
            ASSERT_TRUE(RunUntil([&] { return bus->Count(kBusRoundScored) == 1; }, 5.0f));
            // Adding both scores makes the check independent of which side won: the loser has 0,
            // and the winner gets the 2 of the cube, not the 4 that was offered.
            EXPECT_EQ(match._scores[0] + match._scores[1], 2) << "the cube's value before the declined double";
            const auto& history = match.GetEventQueue().GetHistory();
            // The reason for the end is kept in the finish event, which has been handled by now
            // and is therefore looked up in the history.
            auto finish = std::find_if(history.begin(), history.end(),
                                       [](const auto& event) { return event->_kind == _QNGameEventKind::Finish; });
            ASSERT_NE(finish, history.end());
            EXPECT_EQ(static_cast<const _QNFinishEvent&>(**finish)._reason, _QNFinishReason::DoubleDeclined);
        }
        EXPECT_TRUE(services.crashReports.empty());
        bus->onPost = nullptr;
    }
}

TEST_F(BoardOperations, ImpossibleDoublesAreReportedAndIgnored)
{
    struct Case {
        const char* name;
        int cube;
        int lastDoubler;
        int kind; // of the event
        int side;
    };
    // The cases break one rule each: the cube is already at its top value, side 1 doubled last and
    // doubles again, or an answer arrives while nothing is offered.
    for (const Case& c : {Case{"cube at 64", 64, 2, _QNGameEventKind::Doubling, 0},
                          Case{"twice in a row", 2, 1, _QNGameEventKind::Doubling, 1},
                          Case{"an answer without an offer", 2, 0, _QNGameEventKind::ResultDoubling, 1}}) {
        SCOPED_TRACE(c.name);
        services.crashReports.clear();
        bus->entries.clear();
        NewGame(1, _QNVariant::Backgammon, 5).Start();
        // Nobody has thrown yet, so no turn is running that could change the cube in the meantime.
        ASSERT_TRUE(RunUntil([&] { return Round().GetState() == _QNRoundState::Opening; }, 5.0f));
        Round().GetCube()._value = c.cube;
        Round().GetCube()._lastDoubler = c.lastDoubler;
        _QNBaseGameEvent* event = c.kind == _QNGameEventKind::Doubling ? static_cast<_QNBaseGameEvent*>(new _QNDoublingEvent)
                                                                        : new _QNResultDoublingEvent;
        event->_side = c.side;
        // Pushed straight into the queue, past RequestDouble, so it is the handling of the event
        // itself that has to refuse it. The side is set beforehand because the queue may process
        // the event from the next frame on.
        Match().GetEventQueue().Push(event);
        Frame();
        Frame();
        // Exactly one report after two frames: the bad event is dropped and not tried again.
        EXPECT_EQ(services.crashReports.size(), 1u);
        // The cube must be just as it was set above, with no offer left open that would wait for
        // an answer.
        EXPECT_EQ(Round().GetCube()._value, c.cube);
        EXPECT_EQ(Round().GetCube()._lastDoubler, c.lastDoubler);
        EXPECT_FALSE(Round().GetCube()._offered);
        EXPECT_EQ(bus->Count(kBusDoubleAnswered), 0);
    }
}

} // namespace
