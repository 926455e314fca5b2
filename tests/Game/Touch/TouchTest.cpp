// From the mouse to the round: drags, taps, one-touch moves, refusals, the board's buttons, the
// shake key and the destination lights.

#include "TouchScene.h"

#include "QNBoardCubeBet.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGameDescription.h"
#include "QNKeyCode.h"
#include "QNMoveLight.h"

#include <cmath>
#include <functional>

namespace {

using fixtures::BusEntry;
using fixtures::Stored;

// Gives the tests a match whose next throw is known, so the legal moves can be worked out by hand
// and compared with what the mouse brings about. TurnOf builds match and board, steers the dice
// through a hook on the bus and returns once the starter has been prompted to move; EndGame takes
// it all down, so one test can run several cases. EndGame must come before the next TurnOf,
// because MakeBoard overwrites the board pointer without deleting the board it pointed to.
class Touches : public TouchScene
{
protected:
    // A match of the mode from `position`, the opening won by `starter`, who then moves with the
    // throw d1-d2 (Tavla throws fresh dice for its first turn); the moves are known and the board
    // shows the position at rest.
    _QNGameRound& TurnOf(const _QNBoardPosition& position, int d1, int d2, int mode = _QNGameMode::Hotseat,
                         int variant = _QNVariant::Tavla, int starter = 0)
    {
        g_QNConfig->_autoShake = true;
        // The wait below counts move prompts from zero; a prompt left over from an earlier case
        // would end it at once.
        bus->entries.clear();
        NewGame(mode, variant, 5, kStart, true);
        MakeBoard();
        Match().Start();
        g_QNGameTime->tempo = 1.0f;
        // The hook has to be in place before StartFromEditedPosition, since it presets the dice at
        // the moment the round announces its start and its turns. It looks the round up through
        // g_QNGame on each message and captures only plain numbers.
        bus->onPost = [d1, d2, starter](const BusEntry& entry) {
            _QNGameRound& round = *g_QNGame->GetMatch()->GetRound();
            if (entry.id == kBusRoundStarted) {
                // Presets are cleared before each push so that the pushed values come first. Here
                // the starter gets 6 and the other side 1, which decides the opening throw.
                round.GetDice(starter).ClearPresets();
                round.GetDice(starter).PushValue(6);
                round.GetDice(1 - starter).ClearPresets();
                round.GetDice(1 - starter).PushValue(1);
            } else if (entry.id == kBusTurnStarted && round.GetSideToMove() == starter) {
                // Drops whatever is left of the opening presets, so that the turn is thrown as
                // d1-d2 and not with an old 6 in front.
                round.GetDice(starter).ClearPresets();
                round.GetDice(starter).PushValue(d1);
                round.GetDice(starter).PushValue(d2);
            }
        };
        Round().StartFromEditedPosition(position);
        // Steps the game until the round asks for a move, for at most 30 seconds of game time. The
        // checks here are EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(RunUntilTrue([&] { return bus->Count(kBusMovePrompt) > 0; }, 30.0f));
        bus->onPost = nullptr;
        EXPECT_EQ(Round().GetSideToMove(), starter);
        // Lets the board come to rest; clearing the sounds after that makes every later SoundCount
        // start from zero.
        Run(1.5f);
        sounds.clear();
        return Round();
    }
    // The hook goes first so that no message reaches it during teardown, then the board, which was
    // built on a pointer to the match, and the match last. DestroyBoard leaves the pointer null,
    // so the call in TearDown finds nothing more to do.
    void EndGame()
    {
        bus->onPost = nullptr;
        DestroyBoard();
        DestroyGame();
    }
};

// 12 with 5-3 reaches 9, 7 and 4; point 7 holds a checker of its own, 5 holds the rest.
const _QNBoardPosition kTwelve = Stored(_QNVariant::Tavla, {{12, 1}, {7, 1}, {5, 13}}, {{23, 15}});

// Both gestures start at the checker's centre and differ by one unit, which pins the drag
// threshold between 4 and 5. The checker's parent layer and its _pickState tell the outcomes
// apart: 2 is selected by a tap, 1 is carried by the mouse.
TEST_F(Touches, FourUnitsAreATapFiveStartADragAndTheOwnPointTakesItBack)
{
    TurnOf(kTwelve, 5, 3);
    _QNBoardChip* checker = TopChecker(0, 12);
    ASSERT_NE(checker, nullptr);
    const float restX = checker->GetMarginX(), restY = checker->GetMarginY();
    const _QNPoint c = Centre(checker);

    // Four units: the checker stays put and is selected, as by a tap.
    Press(c.x, c.y);
    Drag(c.x + 4.0f, c.y);
    EXPECT_EQ(checker->GetParent(), board->GetCheckerLayer());
    Release();
    EXPECT_TRUE(checker->_picked);
    EXPECT_EQ(checker->_pickState, 2);
    EXPECT_EQ(SoundCount("checker_up_"), 0);
    // The selection has to go before the second gesture, otherwise the next press would act on a
    // checker that is already selected.
    board->CancelPicks();
    EXPECT_FALSE(checker->_picked);

    // Five units: it follows the mouse in the drag layer; let go over its own point it flies back
    // with no game event.
    Run(0.5f);
    Press(c.x, c.y);
    Drag(c.x + 5.0f, c.y);
    EXPECT_EQ(checker->_pickState, 1);
    EXPECT_EQ(checker->GetParent(), board->GetDragLayer());
    // The left margin stays 15 units behind the mouse and is cut to a whole unit, hence the trunc
    // instead of a plain difference.
    EXPECT_FLOAT_EQ(checker->GetMarginX(), std::trunc(c.x + 5.0f - 15.0f));
    // The count runs since TurnOf, so it also says that the tap before made no such sound.
    EXPECT_EQ(SoundCount("checker_up_"), 1);
    Drag(c.x + 5.0f, c.y + 20.0f);
    Release();
    EXPECT_FALSE(checker->_picked);
    EXPECT_EQ(checker->GetParent(), board->GetCheckerLayer());
    EXPECT_EQ(checker->GetMoveKind(), _QNBoardChip::kQuick);
    EXPECT_TRUE(QueuedMoves().empty());
    Run(0.5f);
    // QueuedMoves lists only checker moves; this looks at the whole queue, so no event of another
    // kind may wait there either.
    EXPECT_TRUE(Match().GetEventQueue().GetPending().empty());
    EXPECT_EQ(Round().GetMovesMade().size(), 0u);
    EXPECT_FLOAT_EQ(checker->GetMarginX(), restX);
    EXPECT_FLOAT_EQ(checker->GetMarginY(), restY);
    EndGame();
}

// Each case drops a checker at a spot and compares the queued move, written as from, to and die.
// With 5-3 the checker on 12 goes to 12 - 5 = 7, and the one on 4 goes to 4 - 5 = -1, the tray.
TEST_F(Touches, DropsAskTheRoundForTheMoveUnderTheMouse)
{
    struct Case {
        const char* name;
        _QNBoardPosition position;
        int from;
        // A function and not a point, because PointSpot reads the bounds of the board, which
        // exists only after TurnOf has run for the case.
        std::function<_QNPoint(TouchScene&)> spot;
        _QNMove move;
    };
    const _QNBoardPosition home = Stored(_QNVariant::Tavla, {{4, 1}, {2, 2}}, {{23, 15}});
    const Case cases[] = {
        {"onto a point", kTwelve, 12, [](TouchScene& s) { return s.PointSpot(7); }, {12, 7, 5}},
        {"beside the board into the tray", home, 4, [](TouchScene&) { return _QNPoint{460.0f, 250.0f}; }, {4, -1, 5}},
        {"onto the bar gap, outside the columns", home, 4, [](TouchScene&) { return _QNPoint{241.0f, 230.0f}; },
         {4, -1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnOf(c.position, 5, 3);
        _QNBoardChip* checker = TopChecker(0, c.from);
        ASSERT_NE(checker, nullptr);
        DragTo(checker, c.spot(*this));
        // Read before any frame is stepped: DragTo only sends touches, so the move is still
        // waiting in the queue. After the Run below it has been applied.
        EXPECT_EQ(QueuedMoves(), (std::vector<_QNMove>{c.move}));
        EXPECT_EQ(checker->_moveMarker, _QNBoardChip::kMarkerDropped);
        // The applied move re-lays the board: the dropped checker lands there, let go.
        Run(1.0f);
        EXPECT_EQ(checker->GetPoint(), c.move.to);
        EXPECT_FALSE(checker->_picked);
        EXPECT_EQ(checker->GetParent(), board->GetCheckerLayer());
        EndGame();
    }
}

// The same throw as in the drop tests, but let go at a spot that stands for no place: nothing is
// queued, and the checker ends on the point and margin it left.
TEST_F(Touches, ADragLetGoOutsideTheBoardFliesBack)
{
    TurnOf(kTwelve, 5, 3);
    _QNBoardChip* checker = TopChecker(0, 12);
    const float restX = checker->GetMarginX();
    DragTo(checker, {540.0f, 100.0f});
    EXPECT_FALSE(checker->_picked);
    Run(0.5f);
    EXPECT_TRUE(Match().GetEventQueue().GetPending().empty());
    EXPECT_FLOAT_EQ(checker->GetMarginX(), restX);
    EXPECT_EQ(checker->GetPoint(), 12);
    EndGame();
}

// The first click selects the checker on 12, the second either moves it or picks another one. With
// 5-3 it reaches 12 - 3 = 9, 12 - 5 = 7 and, with both dice, 12 - 8 = 4. Point 5 is 7 away, which
// neither die nor their sum gives, so a click there changes the selection.
TEST_F(Touches, TapSelectsThenASecondTouchMovesOrChooses)
{
    struct Case {
        const char* name;
        bool onChecker;  // the second click lands on a checker of that point, else on the empty column
        int point;
        std::vector<_QNMove> queued;
        int selectedAfter;  // the point whose checker is selected afterwards, -9 none
    };
    const Case cases[] = {
        {"a checker on a point it reaches", true, 7, {{12, 7, 5}}, -9},
        {"an empty point it reaches", false, 9, {{12, 9, 3}}, -9},
        {"a checker it cannot reach takes the selection", true, 5, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnOf(kTwelve, 5, 3);
        _QNBoardChip* twelve = TopChecker(0, 12);
        const _QNPoint from = Centre(twelve);
        Click(from.x, from.y);
        ASSERT_EQ(twelve->_pickState, 2);
        EXPECT_TRUE(board->GetSelectionRing()->_visible);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(board->GetMoveLight(i)->_visible) << i;  // 4, 7 and 9
        // Lights are handed out from index 0, so three destinations leave the fourth one dark.
        EXPECT_FALSE(board->GetMoveLight(3)->_visible);
        Run(0.6f);  // past the tap guard of nothing, and the ring's fade

        // Looked up after the wait and in the current case's board; the top checker is used where
        // the point is occupied, since the click has to land on a checker and not on the bare
        // column.
        const _QNPoint to = c.onChecker ? Centre(TopChecker(0, c.point)) : PointSpot(c.point);
        Click(to.x, to.y);
        EXPECT_EQ(QueuedMoves(), c.queued);
        // With -9 this is skipped: the move is already queued, and the queue check above has
        // covered it.
        if (c.selectedAfter >= 0) {
            EXPECT_FALSE(twelve->_picked);
            EXPECT_EQ(TopChecker(0, c.selectedAfter)->_pickState, 2);
        }
        EndGame();
    }
}

TEST_F(Touches, OneTouchMovesWhereTheDiceLeaveNoChoice)
{
    g_QNConfig->_oneTouchMove = true;
    // 6-1: only the 1 moves the checker on 12 (6 is blocked).
    TurnOf(Stored(_QNVariant::Tavla, {{12, 1}, {20, 1}, {5, 13}}, {{6, 2}, {23, 13}}), 6, 1);
    _QNPoint c = Centre(TopChecker(0, 12));
    Click(c.x, c.y);
    // 12 - 6 = 6 holds two checkers of side 1, so 12 - 1 = 11 is the only first step and one click
    // is enough.
    EXPECT_EQ(QueuedMoves(), (std::vector<_QNMove>{{12, 11, 1}}));
    EndGame();

    // Both dice move 12 elsewhere: the round refuses and the checker is selected instead; the
    // checker on 1 cannot move at all: it is let go with a refusal.
    g_QNConfig->_oneTouchMove = true;
    // Now 12 can go to 6 or to 11, so one click leaves a choice. The checker on 1 has none: 1 - 1
    // = 0 is held by two of side 1, and the 6 cannot bear it off while the checker on 12 is
    // outside the home points.
    TurnOf(Stored(_QNVariant::Tavla, {{12, 1}, {1, 1}, {5, 13}}, {{0, 2}, {23, 13}}), 6, 1);
    _QNBoardChip* twelve = TopChecker(0, 12);
    c = Centre(twelve);
    Click(c.x, c.y);
    EXPECT_TRUE(QueuedMoves().empty());
    EXPECT_EQ(twelve->_pickState, 2);
    Run(0.6f);
    _QNBoardChip* one = TopChecker(0, 1);
    c = Centre(one);
    Click(c.x, c.y);
    EXPECT_FALSE(one->_picked);
    EXPECT_FALSE(twelve->_picked);
    // Exactly one refusal for both clicks: the click on 12, which had a choice, must not have
    // sounded like a refusal.
    EXPECT_EQ(SoundCount("chip_denied"), 1);
    EXPECT_TRUE(QueuedMoves().empty());
    EndGame();
}

// The last argument of Stored puts one of side 0's checkers on the bar, and until it has entered
// no other may move. The refusal comes with the press itself, before the release.
TEST_F(Touches, ARefusedPickSoundsAndFlashesTheBarThatMustEnterFirst)
{
    TurnOf(Stored(_QNVariant::Tavla, {{12, 2}, {5, 12}}, {{23, 15}}, 1), 6, 1);
    const _QNPoint c = Centre(TopChecker(0, 12));
    Press(c.x, c.y);
    EXPECT_FALSE(TopChecker(0, 12)->_picked);
    EXPECT_EQ(SoundCount("chip_denied"), 1);
    Run(0.1f);
    // Checked 0.1 seconds in, while the flash still enlarges the checker; the one on 5 keeps its
    // scale, so only the bar is pointed out.
    EXPECT_GT(TopChecker(0, kBoardBar)->GetScaleX(), 1.05f);
    EXPECT_FLOAT_EQ(TopChecker(0, 5)->GetScaleX(), 1.0f);
    Release();
    // While a replay fast-forwards the refusal is silent.
    g_QNGameTime->seekPoint = g_QNGameTime->clock + 100.0f;
    Press(c.x, c.y);
    Release();
    // Still the one sound from before: the clock is behind seekPoint, and the second press is
    // refused without a sound.
    EXPECT_EQ(SoundCount("chip_denied"), 1);
    EndGame();
}

// A fresh match in its opening throws, the throw buttons as the round asks for them.
class Throws : public Touches
{
protected:
    // Starts a plain match and counts the opening throws of each side by the event being
    // processed. The counters are reset before the start and not after the wait, so a throw made
    // in those two seconds would count too. The hook captures the fixture and reads the round,
    // which is why EndGame drops it before the match goes.
    void Opening(int mode)
    {
        openingThrows[0] = openingThrows[1] = 0;
        bus->entries.clear();
        NewGame(mode, _QNVariant::Backgammon, 3);
        MakeBoard();
        bus->onPost = [this](const BusEntry& entry) {
            const _QNBaseGameEvent* event = Round().GetCurrentEvent();
            if (entry.id == kBusOpeningThrow && event != nullptr && (event->_side == 0 || event->_side == 1))
                ++openingThrows[event->_side];
        };
        Match().Start();
        Run(2.0f);
        sounds.clear();
    }

    int openingThrows[2] = {0, 0};
};

// With the throw button showing, a press on a checker of that side stands in for the button,
// provided the side is played on this device. Either way the checker must not end up picked.
TEST_F(Throws, ACheckerOfTheSideThatMustThrowThrows)
{
    struct Case {
        const char* name;
        int mode;
        int side;  // whose checker and button
        bool throws;
    };
    const Case cases[] = {
        {"side 0 against the computer", _QNGameMode::Computer, 0, true},
        {"the computer's checker", _QNGameMode::Computer, 1, false},
        {"side 1 on one device", _QNGameMode::Hotseat, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opening(c.mode);
        board->ShowThrowButton(c.side, true);
        Run(0.3f);
        // Point 18 is side 1's counterpart of point 5, as 23 - 5 = 18; both sides have checkers
        // there at the start.
        const _QNPoint spot = Centre(TopChecker(c.side, c.side == 0 ? 5 : 18));
        Press(spot.x, spot.y);
        Release();
        Run(0.3f);
        // (The computer throws its own die all the same.)
        if (c.throws) {
            EXPECT_EQ(openingThrows[c.side], 1);
        }
        // The button goes once its throw is made and stays where the touch had no right to throw.
        EXPECT_EQ(board->GetThrowButton(c.side)->_visible, !c.throws);
        for (_QNBoardChip* checker : board->GetCheckers())
            EXPECT_FALSE(checker->_picked);
        EndGame();
    }
}

// When both buttons show, the throw wins: the first case expects one throw and no sound from the
// end-turn button. The key counts as handled even when neither shows.
TEST_F(Throws, TheShakeKeyThrowsOrEndsTheTurnAndIsAlwaysTaken)
{
    struct Case {
        const char* name;
        bool throwShown, endTurnShown;
        int throwsExpected;
        int buttonSounds;  // the end-turn button's
    };
    const Case cases[] = {
        {"throw button", true, true, 1, 0},
        {"end-turn button", false, true, 0, 1},
        {"neither", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opening(_QNGameMode::Computer);
        board->ShowThrowButton(0, c.throwShown);
        board->ShowEndTurnButton(c.endTurnShown);
        Run(0.3f);
        EXPECT_TRUE(gui.HandleKey(kKeyShake));
        Run(0.3f);
        EXPECT_EQ(openingThrows[0], c.throwsExpected);
        EXPECT_EQ(SoundCount("button_sound"), c.buttonSounds);
        // Says something only for the case where the end-turn button was used: it must then be
        // hidden. In the other cases the second half is false and the button may be in any state.
        EXPECT_FALSE(board->GetEndTurnButton()->_visible && c.buttonSounds > 0);
        // Another key is left for others to handle.
        EXPECT_FALSE(board->OnKeyPress(kKeyReturn));
        EndGame();
    }
}

TEST_F(Throws, AHiddenButtonShownInTheSameFrameStays)
{
    Opening(_QNGameMode::Computer);
    board->ShowThrowButton(0, true);
    Run(0.3f);
    // Hidden and shown with no frame between; the fade-out begun by the first call must not hide
    // the button later, so the wait is longer than a fade.
    board->ShowThrowButton(0, false);
    board->ShowThrowButton(0, true);
    Run(0.5f);
    EXPECT_TRUE(board->GetThrowButton(0)->_visible);
    EXPECT_FLOAT_EQ(board->GetThrowButton(0)->GetAlpha(), 255.0f);
    // While fast-forwarding the fades take no time at all.
    g_QNGameTime->seekPoint = g_QNGameTime->clock + 100.0f;
    board->ShowThrowButton(0, false);
    // Checked without stepping a frame, since the change has to take effect within the call.
    EXPECT_FALSE(board->GetThrowButton(0)->_visible);
    board->ShowUndoButton(true);
    EXPECT_TRUE(board->GetUndoButton()->_visible);
    EXPECT_FLOAT_EQ(board->GetUndoButton()->GetAlpha(), 255.0f);
    EndGame();
}

// Offsets are measured from the checker's centre, and the radius itself is included: 21 and -28
// give 441 + 784 = 1225, exactly 35 squared. 35.5 and 36 fall outside.
TEST_F(Touches, NearACheckerMeansWithinTheRadiusOrAnyPick)
{
    TurnOf(kTwelve, 5, 3);
    ASSERT_FLOAT_EQ(board->GetPickRadius(), 35.0f);
    _QNBoardChip* checker = TopChecker(0, 12);
    const float* b = checker->GetBounds();
    const float cx = std::trunc(b[0] + 15.0f), cy = std::trunc(b[1] + 15.0f);
    struct Case {
        float dx, dy;
        bool near;
    };
    for (const Case& c : {Case{0, 0, true}, Case{-35, 0, true}, Case{21, -28, true}, Case{-35.5f, 0, false},
                          Case{0, -36, false}})
        EXPECT_EQ(board->IsNearChecker(cx + c.dx, cy + c.dy), c.near) << c.dx << "," << c.dy;
    Press(cx, cy);
    EXPECT_TRUE(board->IsNearChecker(cx, cy - 36.0f)) << "a picked checker counts anywhere";
    Release();
    EndGame();
}

class TabletTouches : public TouchScene
{
protected:
    TabletTouches() : TouchScene(1024, 768, true, 1) {}
};

// The same rule with a radius of 78: 78 units to the left still count, 79 do not. The game is left
// to TearDown, as EndGame belongs to Touches.
TEST_F(TabletTouches, NearACheckerIsWithinItsLargerRadius)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    MakeBoard();
    Match().Start();
    Run(2.0f);
    ASSERT_FLOAT_EQ(board->GetPickRadius(), 78.0f);
    // The pair on side 0's 23, with the empty 22 to its left.
    const _QNBoardChip* checker = TopChecker(0, 23);
    ASSERT_NE(checker, nullptr);
    const float* b = checker->GetBounds();
    const float cx = std::trunc(b[0] + 34.0f), cy = std::trunc(b[1] + 34.0f);
    EXPECT_TRUE(board->IsNearChecker(cx - 78.0f, cy));
    EXPECT_FALSE(board->IsNearChecker(cx - 79.0f, cy));
}

// Walks one turn through both buttons. 12 - 5 = 7 is made and taken back, then 7 and 7 - 3 = 4 use
// up both dice; with _endTurnByClick the turn still stays open until the button is clicked.
TEST_F(Touches, UndoAndEndTurnButtonsReachTheRound)
{
    g_QNConfig->_endTurnByClick = true;
    TurnOf(kTwelve, 5, 3);
    DragTo(TopChecker(0, 12), PointSpot(7));
    Run(1.0f);
    ASSERT_EQ(Round().GetMovesMade().size(), 1u);
    board->ShowUndoButton(true);
    Run(0.3f);
    const _QNPoint undo = Centre(board->GetUndoButton());
    Click(undo.x, undo.y);
    Run(1.0f);
    EXPECT_TRUE(Round().GetMovesMade().empty());
    EXPECT_NE(TopChecker(0, 12), nullptr);

    // Both moves made, the turn waits for the end-turn button.
    DragTo(TopChecker(0, 12), PointSpot(7));
    Run(1.0f);
    DragTo(TopChecker(0, 7), PointSpot(4));
    Run(1.0f);
    ASSERT_EQ(Round().GetMovesMade().size(), 2u);
    ASSERT_EQ(bus->Count(kBusTurnEnded), 0);
    board->ShowEndTurnButton(true);
    Run(0.3f);
    const _QNPoint end = Centre(board->GetEndTurnButton());
    Click(end.x, end.y);
    // One sound since TurnOf, so the earlier click on the undo button must not have made this one.
    EXPECT_EQ(SoundCount("button_sound"), 1);
    Run(1.0f);
    EXPECT_EQ(bus->Count(kBusTurnEnded), 1);
    EXPECT_FALSE(board->GetEndTurnButton()->_visible);
    EndGame();
}

// TurnOf stops after the dice are thrown, and setUp then changes the live match to bring about one
// reason for refusal. With no such reason the request is kept for later, and the cube pulses.
TEST_F(Touches, CubeRefusalsToastAndAnEarlyRequestIsRemembered)
{
    struct Case {
        const char* name;
        int mode;
        std::function<void(_QNMatch&)> setUp;
        const char* toast;  // null: none
        bool denied;
        bool pulses;
    };
    const Case cases[] = {
        {"doubled last", _QNGameMode::Computer, [](_QNMatch& m) { m.GetRound()->GetCube()._lastDoubler = 0; },
         "OrderBetAnnounce", true, false},
        {"stake at its maximum", _QNGameMode::Computer,
         [](_QNMatch& m) {
             m.SetKind(1);
             // The stake equals its maximum, which leaves no room to raise it.
             m.GetDescription()._bet = m.GetDescription()._maxBet = 100;
         },
         "LimitBetAnnounce", true, false},
        {"cube at 64", _QNGameMode::Computer, [](_QNMatch& m) { m.GetRound()->GetCube()._value = 64; },
         "CantRiseCubeCap", true, false},
        {"not in play on one device", _QNGameMode::Hotseat, [](_QNMatch&) {}, "NoAvailableBetAnnounce", true, false},
        {"not this side's moment yet", _QNGameMode::Computer, [](_QNMatch&) {}, nullptr, false, true},
        {"a request already remembered", _QNGameMode::Computer,
         [](_QNMatch& m) { m.GetRound()->GetCube()._requested = true; }, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnOf(kTwelve, 5, 3, c.mode, _QNVariant::Backgammon);
        c.setUp(Match());
        const bool remembered = Round().GetCube()._requested;
        board->ShowCube();
        Run(1.2f);
        // Toasts shown before the click would otherwise be mistaken for its answer.
        manager->DestroyToasts();
        const _QNPoint cube = Centre(board->GetCube());
        Click(cube.x, cube.y);
        EXPECT_EQ(Toasts(), c.toast != nullptr ? std::vector<std::string>{LookupText(c.toast)} : std::vector<std::string>{});
        EXPECT_EQ(SoundCount("chip_denied"), c.denied ? 1 : 0);
        EXPECT_EQ(board->GetCube()->IsPulsing(), c.pulses);
        // The flag is set either by this click or from before; a repeated request keeps it but
        // brings no pulse and no sound.
        EXPECT_EQ(Round().GetCube()._requested, c.pulses || remembered);
        EXPECT_EQ(SoundCount("button_sound"), c.pulses ? 1 : 0);
        EndGame();
    }
}

// Positions and lights use side 0's numbering for both sides, so side 1's own point n is 23 - n
// here: its 12 is 11, and its targets 9, 7 and 4 are 14, 16 and 19.
TEST_F(Touches, LightsStandOverTheDestinationsOfTheSecondSide)
{
    // Side 1 moves on one device: its 5-3 from its own 12 (side 0's 11) reaches its 9, 7 and 4,
    // side 0's 14, 16 and 19 on the top row.
    TurnOf(Stored(_QNVariant::Tavla, {{0, 15}}, {{11, 1}, {16, 1}, {18, 13}}), 5, 3, _QNGameMode::Hotseat,
           _QNVariant::Tavla, 1);
    _QNBoardChip* checker = TopChecker(1, 11);
    ASSERT_NE(checker, nullptr);
    const _QNPoint c = Centre(checker);
    Click(c.x, c.y);
    ASSERT_EQ(checker->_pickState, 2);
    Run(0.5f);
    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    const int points[] = {19, 16, 14};  // ascending in side 1's numbering: 4, 7, 9
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(points[i]);
        const _QNMoveLight* light = board->GetMoveLight(i);
        ASSERT_TRUE(light->_visible);
        const _QNPoint anchor = GetPointAnchor(1, points[i], 0.0f);
        // Compared with a board-relative anchor directly, which works because the board stands at
        // the screen's top left.
        const float centreX = light->GetX() + light->GetWidth() / 2.0f;
        EXPECT_GE(centreX, anchor.x);
        EXPECT_LE(centreX, anchor.x + m.column);
        EXPECT_LT(light->GetY(), 20.0f) << "the top row's light hangs from the top edge";
    }
    EXPECT_FALSE(board->GetBearOffLight()->_visible);
    EndGame();

    // Bearing off lights the tray of side 0.
    TurnOf(Stored(_QNVariant::Tavla, {{4, 1}, {2, 2}}, {{23, 15}}), 5, 3);
    const _QNPoint four = Centre(TopChecker(0, 4));
    Click(four.x, four.y);
    Run(0.5f);
    const _QNGUIImage* light = board->GetBearOffLight();
    ASSERT_TRUE(light->_visible);
    const _QNPoint tray = GetPointAnchor(0, kBoardTray, 0.0f);
    EXPECT_FLOAT_EQ(light->GetMarginX(), tray.x - 15.0f);
    EXPECT_FLOAT_EQ(light->GetMarginY(), tray.y - 112.0f);
    EXPECT_FLOAT_EQ(light->GetOwnColor().g, 215.0f);
    // Letting go of the selection puts every light out.
    board->CancelPicks();
    // Gives the lights time to go out before they are checked.
    Run(0.5f);
    EXPECT_FALSE(light->_visible);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(board->GetMoveLight(i)->_visible);
    EndGame();
}

// Without StartFromEditedPosition the round stays in its editor. ShowPosition changes only what
// the board draws, so the checker on the bar exists for the mouse but not for the round, and its
// drop has to be refused.
TEST_F(Touches, AnEditorDropTheRulesRefuseSendsTheCheckerBack)
{
    // The editor's copy of the position knows no checker on the bar that the board shows.
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, 3, kStart, true);
    MakeBoard();
    Match().Start();
    Run(0.5f);
    ASSERT_TRUE(Round().IsPositionEditor());
    board->ShowPosition(Stored(_QNVariant::Backgammon, {{5, 14}}, {{18, 15}}, 1));
    Run(1.0f);
    _QNBoardChip* barChecker = TopChecker(0, kBoardBar);
    ASSERT_NE(barChecker, nullptr);
    DragTo(barChecker, PointSpot(10));
    EXPECT_FALSE(barChecker->_picked);
    Run(0.6f);
    EXPECT_EQ(barChecker->GetPoint(), kBoardBar);
    EXPECT_TRUE(Match().GetEventQueue().GetPending().empty());
    EndGame();
}

} // namespace
