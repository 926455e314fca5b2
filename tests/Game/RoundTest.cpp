/*
 * Drives rounds through their event queue and reads back state, dice, position, history and error
 * texts. Push applies an event and then runs frames until the queue is empty, so the throws, new
 * turns and turn ends that the round queues in reply are applied before the next check. Where the
 * state between two events matters, a test applies single events by hand. Place sets a board
 * directly but changes the position alone, so ComputeLegalMoves must follow before legal moves are
 * read. Side 0 moves from point 23 down to 0, and -1 is off the board.
 */
#include "GameFixtures.h"
#include "RoundDriver.h"

#include "QNChipMoveEvent.h"
#include "QNEndTurnEvent.h"
#include "QNFinishEvent.h"
#include "QNMessageEvent.h"
#include "QNNewTurnEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"

#include <gtest/gtest.h>

using fixtures::RoundDriver;

namespace {

// The dice alternate between the sides, side 0 first: {4, 4, 2, 5} gives 4 and 2 to side 0, 4 and
// 5 to side 1. The queue owns the event once it is pushed.
_QNStartEvent* Opening(std::vector<int> dice)
{
    auto* event = new _QNStartEvent;
    event->_openingDice = std::move(dice);
    return event;
}

// A move reads from, to, die: {23, 17, 6} plays a 6 from point 23 to 17. An undo carries no moves,
// just the flag.
_QNChipMoveEvent* Moves(int side, std::vector<_QNMove> moves, bool undo = false)
{
    auto* event = new _QNChipMoveEvent;
    event->_side = side;
    event->_moves = std::move(moves);
    event->_undo = undo;
    return event;
}

// A Backgammon round at its start, side 0 to play the opening 6-5 with its legal moves known.
void OpenSixFive(RoundDriver& driver)
{
    driver.Push(Opening({6, 5}));
}

} // namespace

TEST(Round, StartEventFillsBothPresetQueuesAlternately)
{
    RoundDriver driver(_QNVariant::Backgammon);
    auto* start = Opening({4, 4, 2, 5});
    driver.queue.Push(start);
    driver.clock = 1.0f;
    driver.queue.PromoteDue(2.0f);
    // Applied alone, without Pump, because the throws that follow would use up the presets before
    // they could be read.
    driver.queue.PopReady()->Apply(*driver.round);
    EXPECT_EQ(driver.round->GetDice(0).GetPresets(), (std::vector<int>{4, 2}));
    EXPECT_EQ(driver.round->GetDice(1).GetPresets(), (std::vector<int>{4, 5}));
    EXPECT_EQ(driver.round->GetState(), _QNRoundState::Opening);
}

TEST(Round, OpeningTieThenStarterPerVariant)
{
    // freshDice marks the variants whose starter throws a new pair; in the others the starter
    // plays the two opening dice.
    struct Case {
        int variant;
        bool freshDice;
    } cases[] = {
        {_QNVariant::Backgammon, false}, {_QNVariant::Nackgammon, false}, {_QNVariant::OldEnglish, false},
        {_QNVariant::Nardegammon, false}, {_QNVariant::Narde, true}, {_QNVariant::Tavla, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        RoundDriver driver(c.variant);
        driver.Push(Opening({4, 4, 2, 5}));
        EXPECT_TRUE(driver.round->errors.empty());
        EXPECT_EQ(driver.round->GetState(), _QNRoundState::Playing);
        EXPECT_EQ(driver.round->GetSideToMove(), 1); // 5 beats 2
        // Two throwing events for the tie, two for the deciding pair.
        auto throws = driver.History<_QNThrowingEvent>(_QNGameEventKind::Throwing);
        auto turns = driver.History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn);
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0]->_side, 1);
        if (c.freshDice) {
            ASSERT_EQ(throws.size(), 5u); // the starter throws again
            EXPECT_EQ(throws[4]->_side, 1);
            EXPECT_EQ(driver.round->GetDice(1).GetDie(0), turns[0]->_die1);
        } else {
            EXPECT_EQ(throws.size(), 4u);
            // The pair stays in side order, side 0's 2 before side 1's 5, though side 1 plays it.
            EXPECT_EQ(turns[0]->_die1, 2);
            EXPECT_EQ(turns[0]->_die2, 5);
            EXPECT_EQ(driver.round->GetDice(1).GetUsable(), (std::vector<int>{2, 5}));
        }
        EXPECT_EQ(driver.round->GetTurnStep(), _QNTurnStep::MovesKnown);
        EXPECT_FALSE(driver.round->GetLegalEnds().empty());
    }
}

TEST(Round, SeededMatchOpensAsExpected)
{
    // Seed 5489 draws 3, 1, 3, 6, ...
    RoundDriver bg(_QNVariant::Backgammon);
    // MakeOpeningRoll queues the event itself, so Pump is enough. Its 3 against 1 is no tie, so
    // one pair settles the start for side 0.
    auto* start = bg.round->MakeOpeningRoll();
    EXPECT_EQ(start->_openingDice, (std::vector<int>{3, 1}));
    bg.Pump();
    EXPECT_EQ(bg.round->GetSideToMove(), 0);
    EXPECT_EQ(bg.round->GetDice(0).GetUsable(), (std::vector<int>{3, 1}));
    // Copied, because the moves pushed below change the round that the list belongs to.
    const _QNMoveList sequence = bg.round->GetMoveSequences().front();
    // One event per move: the turn ends by itself after the last one, and side 1 then throws the
    // next two draws, 3 and 6.
    for (const _QNMove& m : sequence)
        bg.Push(Moves(0, {m}));
    auto turns = bg.History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[1]->_side, 1);
    EXPECT_EQ(std::make_pair(turns[1]->_die1, turns[1]->_die2), std::make_pair(3, 6));

    RoundDriver narde(_QNVariant::Narde);
    // Here the same 3 and 1 just settle who starts; side 0 then throws afresh and gets 3 and 6.
    narde.round->MakeOpeningRoll();
    narde.Pump();
    turns = narde.History<_QNNewTurnEvent>(_QNGameEventKind::NewTurn);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0]->_side, 0);
    EXPECT_EQ(std::make_pair(turns[0]->_die1, turns[0]->_die2), std::make_pair(3, 6));
}

TEST(Round, TurnCompletesOnlyAtALegalEnd)
{
    RoundDriver driver(_QNVariant::Backgammon);
        OpenSixFive(driver);
    ASSERT_EQ(driver.round->GetSideToMove(), 0);
    // Ends are counted by final position, not by path: 12 to 6 to 1 and 12 to 7 to 1 leave the
    // same board and count once.
    ASSERT_EQ(driver.round->GetLegalEnds().size(), 7u);
    // The 6 alone is no legal end, as a 5 can still be played, so the turn stays open with the 5
    // left.
    driver.Push(Moves(0, {{23, 17, 6}}));
    EXPECT_EQ(driver.round->GetTurnStep(), _QNTurnStep::Moving);
    EXPECT_EQ(driver.round->GetDice(0).GetUsable(), (std::vector<int>{5}));
    EXPECT_EQ(driver.round->GetPosition().GetMyChips(17), 1);

    // Undo restores the throw and the turn's start.
    driver.Push(Moves(0, {}, true));
    EXPECT_EQ(driver.round->GetPosition(), driver.round->GetTurnStart());
    EXPECT_EQ(driver.round->GetDice(0).GetUsable(), (std::vector<int>{6, 5}));

    // One checker runs 23 to 17 to 12 in a single event. That is a legal end, so the turn ends and
    // Push carries on into side 1's turn.
    driver.Push(Moves(0, {{23, 17, 6}, {17, 12, 5}}));
    EXPECT_TRUE(driver.round->errors.empty());
    EXPECT_EQ(driver.round->GetLastMover(), 0);
    EXPECT_EQ(driver.round->GetSideToMove(), 1);
    auto ends = driver.History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back()->_endCode, _QNEndTurnCode::Moved);
}

// A refused event leaves one report and changes nothing else. Its moves stand or fall together: in
// the case with three, 12 to 6 and 6 to 1 spend the 6 and the 5, the third asks for a 1 that was
// not thrown, and all are taken back.
TEST(Round, InconsistentEventsAreRefusedAndReported)
{
    struct Case {
        const char* name;
        std::vector<_QNMove> moves;
        int side;
        const char* report;
    } cases[] = {
        {"wrong side", {{23, 17, 6}}, 1, "Wrong side. Impossible moving"},
        {"side out of range", {{23, 17, 6}}, 7, "Wrong side. Impossible moving"},
        {"point past the bar", {{31, 25, 6}}, 0, "Invalid move. Impossible moving"},
        {"point below the tray", {{5, -9, 6}}, 0, "Invalid move. Impossible moving"},
        {"die zero", {{23, 23, 0}}, 0, "Invalid move. Impossible moving"},
        {"die seven", {{23, 16, 7}}, 0, "Invalid move. Impossible moving"},
        {"die not thrown", {{23, 19, 4}}, 0, "Dice doesn't exist. Unavailable movement"},
        {"die used twice", {{23, 17, 6}, {17, 11, 6}}, 0, "Dice doesn't exist. Unavailable movement"},
        {"onto a held point", {{12, 6, 6}, {6, 1, 5}, {1, 0, 1}}, 0, "Dice doesn't exist. Unavailable movement"},
        {"not a legal move", {{5, 0, 5}}, 0, "Illegal move. Impossible moving"},
        {"from an empty point", {{20, 14, 6}}, 0, "Illegal move. Impossible moving"},
    };
    // The reports also fix an order of checks. A die of seven is an invalid move before it is a
    // missing die, and a 4 that was not thrown is missing before it is illegal. 5 to 0 passes both
    // and fails last, as side 1 holds point 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundDriver driver(_QNVariant::Backgammon);
        OpenSixFive(driver);
        const _QNBoardPosition before = driver.round->GetPosition();
        driver.Push(Moves(c.side, c.moves));
        ASSERT_EQ(driver.round->errors.size(), 1u);
        EXPECT_EQ(driver.round->errors[0], c.report);
        EXPECT_EQ(driver.round->GetPosition(), before);
        EXPECT_EQ(driver.round->GetDice(0).GetUsable(), (std::vector<int>{6, 5}));
        EXPECT_TRUE(driver.round->GetMovesMade().empty());
        EXPECT_EQ(driver.round->GetSideToMove(), 0);
    }

    // Dice outside 1..6 and sides outside 0/1 in turn and throw events.
    RoundDriver driver(_QNVariant::Backgammon);
        OpenSixFive(driver);
    // One round takes all the bad events in a row, and the reports pile up in push order. Side 3
    // does not exist, while side 1 exists but is not to move, hence the two different texts for a
    // throw.
    auto* badTurn = new _QNNewTurnEvent;
    badTurn->_side = 1;
    badTurn->_die1 = 9;
    badTurn->_die2 = 2;
    driver.Push(badTurn);
    auto* badThrow = new _QNThrowingEvent;
    badThrow->_side = 3;
    driver.Push(badThrow);
    auto* wrongThrow = new _QNThrowingEvent;
    wrongThrow->_side = 1;
    driver.Push(wrongThrow);
    auto* badStart = Opening({0, 3});
    driver.Push(badStart);
    EXPECT_EQ(driver.round->errors, (std::vector<std::string>{"Invalid die value. Event ignored", "Invalid side. Event ignored",
                                                             "Wrong side. Impossible throwing", "Invalid die value. Event ignored"}));
    EXPECT_EQ(driver.round->GetSideToMove(), 0);
    EXPECT_EQ(driver.round->GetDice(0).GetUsable(), (std::vector<int>{6, 5}));

    // An end of turn from the side not to move does not pass the turn.
    auto* end = new _QNEndTurnEvent;
    end->_side = 1;
    driver.Push(end);
    EXPECT_EQ(driver.round->errors.back(), "Impossible side for ending turn.");
    EXPECT_EQ(driver.round->GetSideToMove(), 0);
}

// Bear-off, side 0 on its 4- and 3-points, side 1 holding its 1-point, throw 5-2: 4/2 3/off is
// the one play offered; a peer that plays 4/off with the 5 alone (the pips rule) is accepted.
TEST(Round, BearOffOffersTheWholeThrowAndAcceptsThePipsRule)
{
    // Each inner list is one event; an empty one is an undo. The offered play uses both dice: 3 to
    // 1 with the 2, then 2 off with the 5. Bearing 3 off with the 5 strands the 2, because 2 to 0
    // lands on side 1's pair; it is not offered, yet it ends the turn. Bearing 2 off with the 5
    // while 3 is occupied is refused.
    struct Case {
        const char* name;
        std::vector<std::vector<_QNMove>> events;
        const char* report; // null: the turn ends without a report
    } cases[] = {
        {"the offered play", {{{3, 1, 2}}, {{2, -1, 5}}}, nullptr},
        {"the pips rule's single die", {{{3, -1, 5}}}, nullptr},
        {"a single die after undoing the offered start", {{{3, 1, 2}}, {}, {{3, -1, 5}}}, nullptr},
        {"neither", {{{2, -1, 5}}}, "Illegal move. Impossible moving"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundDriver driver(_QNVariant::Backgammon);
        OpenSixFive(driver);
        // The dice and legal moves still belong to the 6-5 opening after Place, so the lines below
        // replace both before anything is read.
        driver.round->Place(fixtures::Make(_QNVariant::Backgammon, {{3, 1}, {2, 1}}, {{0, 2}, {20, 13}}));
        _QNDice& dice = driver.round->GetDice(0);
        dice.PushValue(5);
        dice.PushValue(2);
        dice.TakeThrow();
        driver.round->ComputeLegalMoves();
        ASSERT_EQ(driver.round->GetLegalEnds().size(), 1u);
        ASSERT_EQ(driver.round->GetMoveSequences().size(), 1u);

        for (const std::vector<_QNMove>& moves : c.events)
            driver.Push(Moves(0, moves, moves.empty()));
        if (c.report) {
            EXPECT_EQ(driver.round->errors, std::vector<std::string>{c.report});
            EXPECT_EQ(driver.round->GetSideToMove(), 0);
            continue;
        }
        EXPECT_TRUE(driver.round->errors.empty());
        const auto ends = driver.History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]->_side, 0);
        EXPECT_EQ(ends[0]->_endCode, _QNEndTurnCode::Moved);
        EXPECT_EQ(driver.round->GetSideToMove(), 1);
    }
}

TEST(Round, ShutOutSidePassesWithNoMove)
{
    RoundDriver driver(_QNVariant::Backgammon);
        OpenSixFive(driver);
    // Side 0 on the bar in front of a closed board.
    driver.round->Place(fixtures::Make(_QNVariant::Backgammon, {{10, 14}},
                                       {{18, 2}, {19, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {3, 3}}, 1));
    // With no way in from the bar, ComputeLegalMoves itself sets the step to Ending and queues the
    // end of turn, which Pump then applies.
    driver.round->ComputeLegalMoves();
    EXPECT_TRUE(driver.round->GetLegalEnds().empty());
    EXPECT_EQ(driver.round->GetTurnStep(), _QNTurnStep::Ending);
    driver.Pump();
    auto ends = driver.History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->_side, 0);
    EXPECT_EQ(ends[0]->_endCode, _QNEndTurnCode::NoMove);
    EXPECT_EQ(driver.round->GetSideToMove(), 1);
    EXPECT_TRUE(driver.round->errors.empty());
}

TEST(Round, FinishPoints)
{
    // Points are the worth of the win, 1, 2 or 3, times the cube: a backgammon at cube 2 gives 3 x
    // 2 = 6. The Old English cases score 1 at cube 1 whatever the kind, and Tavla stops at a
    // gammon. A loser with a checker off loses a regular game even with one left in the winner's
    // home; a declined double is regular too.
    struct Case {
        const char* name;
        int variant;
        int reason;
        int cube;
        int loserOff;
        bool loserInWinnersHome;
        int kind;
        int points;
    } cases[] = {
        {"backgammon played out", _QNVariant::Backgammon, _QNFinishReason::PlayedOut, 2, 0, true, _QNWinKind::Backgammon, 6},
        {"gammon played out", _QNVariant::Backgammon, _QNFinishReason::PlayedOut, 1, 0, false, _QNWinKind::Gammon, 2},
        {"regular played out", _QNVariant::Nackgammon, _QNFinishReason::PlayedOut, 4, 3, true, _QNWinKind::Regular, 4},
        {"old english backgammon", _QNVariant::OldEnglish, _QNFinishReason::PlayedOut, 1, 0, true, _QNWinKind::Backgammon, 1},
        {"tavla never backgammon", _QNVariant::Tavla, _QNFinishReason::PlayedOut, 1, 0, true, _QNWinKind::Gammon, 2},
        {"nardegammon gammon", _QNVariant::Nardegammon, _QNFinishReason::PlayedOut, 2, 0, false, _QNWinKind::Gammon, 4},
        {"narde surrender", _QNVariant::Narde, _QNFinishReason::Surrendered, 1, 0, false, _QNWinKind::Gammon, 2},
        {"old english surrender", _QNVariant::OldEnglish, _QNFinishReason::Surrendered, 1, 0, false, _QNWinKind::Gammon, 1},
        {"declined double", _QNVariant::Backgammon, _QNFinishReason::DoubleDeclined, 2, 0, true, _QNWinKind::Regular, 2},
        {"time out after bearing off", _QNVariant::Backgammon, _QNFinishReason::TimeOut, 1, 2, false, _QNWinKind::Regular, 1},
        {"draw", _QNVariant::Narde, _QNFinishReason::Draw, 1, 0, false, _QNWinKind::Regular, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundDriver driver(c.variant);
        // Side 1 has just borne off its last checker; side 0 is the loser.
        const bool narde = _QNVariant::IsNardeLike(c.variant);
        _QNBoardPosition p;
        p.SetVariant(c.variant);
        // Side 1 has all 15 off when played out, otherwise 10 off and 5 on the board, so its
        // checkers still add up to 15.
        p.SetBorneOff(1, c.reason == _QNFinishReason::PlayedOut ? 15 : 10);
        if (c.reason != _QNFinishReason::PlayedOut)
            p.SetChips(1, narde ? 13 : 22, 5);
        p.SetBorneOff(0, c.loserOff);
        const int inHome = c.loserInWinnersHome ? 1 : 0;
        // Points here use side 0's numbering. Side 1 sees 20 as 23 - 20 = 3, and in the Narde-like
        // games 14 as 14 - 12 = 2; both lie in its home.
        p.SetChips(0, narde ? 14 : 20, inHome); // side 1's point 2 / 3
        p.SetChips(0, 10, 15 - c.loserOff - inHome);
        p.SetPerspective(1);
        driver.round->Place(p);
        driver.round->GetCube()._value = c.cube;
        driver.round->PostFinishEvent(1, c.reason);
        // Posting the finish already makes the state Over; winner, kind and points are read after
        // the event has been applied.
        EXPECT_EQ(driver.round->GetState(), _QNRoundState::Over);
        driver.Pump();
        EXPECT_EQ(driver.round->GetState(), _QNRoundState::ResultSet);
        EXPECT_EQ(driver.round->GetWinner(), 1);
        EXPECT_EQ(driver.round->GetWinKindResult(), c.kind);
        EXPECT_EQ(driver.round->GetWinPoints(), c.points);
    }
}

TEST(Round, FreeStyleEditsBeforeTheStartAndHasNoLegalMoves)
{
    RoundDriver driver(_QNVariant::FreeStyle);
    EXPECT_EQ(driver.round->GetPosition().GetBorneOff(0), 15);
    // Two checkers go from the tray (-1) onto the board with die 0, as no throw is involved; 15 -
    // 2 = 13 stay off.
    auto* place = Moves(1, {{-1, 20, 0}, {-1, 3, 0}});
    driver.Push(place);
    const _QNBoardPosition& p = driver.round->GetPosition();
    EXPECT_EQ(p.GetPerspective(), 1);
    EXPECT_EQ(p.GetMyChips(20), 1);
    EXPECT_EQ(p.GetMyBorneOff(), 13);
    EXPECT_TRUE(driver.round->errors.empty());

    // A checker that is not there cannot be moved; the whole edit is refused.
    driver.Push(Moves(0, {{-1, 5, 0}, {7, 6, 0}}));
    EXPECT_EQ(driver.round->errors, (std::vector<std::string>{"Invalid move. Impossible moving"}));
    // The first placement could have been made, but point 7 is empty, so point 5 must stay empty
    // too.
    EXPECT_EQ(driver.round->GetPosition().GetChips(0, 5), 0);

    // No move is ever legal in FreeStyle: side 1's turn passes, and side 0, which still has all its
    // checkers off the board, wins at once.
    driver.Push(Opening({2, 5}));
    auto ends = driver.History<_QNEndTurnEvent>(_QNGameEventKind::EndTurn);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->_side, 1);
    EXPECT_EQ(ends[0]->_endCode, _QNEndTurnCode::NoMove);
    EXPECT_EQ(driver.round->GetState(), _QNRoundState::ResultSet);
    EXPECT_EQ(driver.round->GetWinner(), 0);
}

TEST(Round, MessageWithoutTextAndEventsOutOfStateChangeNothing)
{
    RoundDriver driver(_QNVariant::Backgammon);
    // The message, the turn and the move all arrive while the round is still Created. They are
    // dropped without a report, unlike a wrong event during play.
    driver.Push(new _QNMessageEvent);
    auto* early = new _QNNewTurnEvent;
    early->_side = 0;
    early->_die1 = 3;
    early->_die2 = 4;
    driver.Push(early);
    driver.Push(Moves(0, {{23, 20, 3}}));
    EXPECT_EQ(driver.round->GetState(), _QNRoundState::Created);
    EXPECT_EQ(driver.round->GetTurnStep(), _QNTurnStep::None);
    EXPECT_EQ(driver.round->GetPosition(), _QNRound::InitialPosition(_QNVariant::Backgammon));
    EXPECT_TRUE(driver.round->errors.empty());
}

TEST(Round, MovesBetweenTurnsChangeNoDice)
{
    RoundDriver driver(_QNVariant::Backgammon);
    OpenSixFive(driver);
    // Apply only the end of side 0's turn: side 1's new turn is queued but not yet applied.
    auto* end = new _QNEndTurnEvent;
    end->_side = 0;
    driver.queue.Push(end);
    // Applied by hand, because Pump would go on to side 1's new turn and skip the gap between
    // turns.
    driver.queue.PromoteDue(driver.clock += 1.0f);
    driver.queue.PopReady()->Apply(*driver.round);
    // 2 means that neither side is to move.
    ASSERT_EQ(driver.round->GetSideToMove(), 2);
    for (bool undo : {false, true}) {
        for (int side : {0, 1}) {
            auto* move = Moves(side, undo ? std::vector<_QNMove>{} : std::vector<_QNMove>{{23, 17, 6}}, undo);
            // Pushed so that the queue owns it, then applied directly to stay in the gap.
            driver.queue.Push(move);
            move->Apply(*driver.round);
        }
    }
    // A move and an undo from each side make four refusals. An undo that got through could put a
    // used throw back into the dice.
    EXPECT_EQ(driver.round->errors.size(), 4u);
    EXPECT_TRUE(driver.round->GetDice(0).GetUsable().empty());
    EXPECT_TRUE(driver.round->GetDice(1).GetUsable().empty());
    EXPECT_EQ(driver.round->GetPosition(), driver.round->GetTurnStart());
}
