// Whole rounds played by the mouse alone: the test reads the round only to know which moves are
// legal, and acts on the board as a player would.

#include "TouchScene.h"

#include "QNGUIButton.h"

#include <algorithm>
#include <cmath>

namespace {

using fixtures::BusEntry;

class RoundByMouse : public TouchScene
{
protected:
    enum Style { kDrag, kTapTap, kOneTouch };

    // Plays the current round to its end; false when it did not end within `seconds` of game time.
    bool PlayRound(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            if (bus->Count(kBusRoundFinished) > 0) {
                Run(2.0f);
                return true;
            }
            Act();
            Step();
        }
        ADD_FAILURE() << "round still running: state " << Round().GetState() << ", side " << Round().GetSideToMove()
                      << ", step " << Round().GetTurnStep() << ", throws " << buttonThrows << "+" << checkerThrows
                      << ", drags " << drags << ", taps " << tapMoves << ", one-touch " << oneTouchMoves
                      << ", bear-offs " << bearOffDrops << ", end turns " << endTurns << ", turns "
                      << bus->Count(kBusTurnStarted);
        return false;
    }

    bool Local(int side) const
    {
        return Match()._mode == _QNGameMode::Hotseat || side == 0;
    }
    static bool Shows(const _QNGUIComponent* button)
    {
        return button->_visible && button->GetAlpha() >= 255.0f;
    }

    // One thing a player would do now, if any.
    bool Act()
    {
        _QNGameRound& round = Round();
        // A throw asked for is under way: its button is on its way out.
        const bool throwing = round.GetTurnStep() == _QNTurnStep::ThrowRequested;
        for (int side = 0; side < 2 && !throwing; ++side) {
            if (!Local(side) || !Shows(board->GetThrowButton(side)))
                continue;
            // Every other throw by touching one of the side's checkers.
            if (++throws % 2 == 0) {
                for (_QNBoardChip* checker : board->GetCheckers())
                    if (checker->_side == side && !checker->IsMoving() && checker->GetPoint() >= 0 &&
                        checker->GetPoint() < 24) {
                        const _QNPoint c = Centre(checker);
                        Click(c.x, c.y);
                        ++checkerThrows;
                        return true;
                    }
            }
            const _QNPoint c = Centre(board->GetThrowButton(side));
            Click(c.x, c.y);
            ++buttonThrows;
            return true;
        }
        if (Shows(board->GetEndTurnButton())) {
            const _QNPoint c = Centre(board->GetEndTurnButton());
            Click(c.x, c.y);
            ++endTurns;
            return true;
        }
        const int side = round.GetSideToMove();
        if ((side != 0 && side != 1) || !Local(side) || (round.GetTurnStep() != _QNTurnStep::MovesKnown && round.GetTurnStep() != _QNTurnStep::Moving) ||
            Busy())
            return false;
        // Once in the round, the first move is taken back and made again.
        if (undos == 0 && round.GetMovesMade().size() == 1 && undoWait < 120) {
            // The undo button shows once the move has settled.
            if (!Shows(board->GetUndoButton())) {
                ++undoWait;
                return false;
            }
            const _QNPoint c = Centre(board->GetUndoButton());
            Click(c.x, c.y);
            ++undos;
            return true;
        }
        const _QNMove* next = NextMove(round);
        if (next == nullptr)
            return false;
        MakeMove(side, *next);
        return true;
    }

    // Whether a checker is still flying or a move waits to be applied.
    bool Busy() const
    {
        for (const _QNBoardChip* checker : board->GetCheckers())
            if (checker->IsMoving())
                return true;
        return !QueuedMoves().empty();
    }

    // The next move of the first legal sequence that continues the moves made.
    static const _QNMove* NextMove(const _QNGameRound& round)
    {
        const std::vector<_QNMove>& made = round.GetMovesMade();
        for (const _QNMoveList& sequence : round.GetMoveSequences()) {
            if (sequence.Size() <= static_cast<int>(made.size()))
                continue;
            bool follows = true;
            for (size_t i = 0; i < made.size() && follows; ++i)
                follows = sequence[static_cast<int>(i)].from == made[i].from && sequence[static_cast<int>(i)].to == made[i].to;
            if (follows)
                return &sequence[static_cast<int>(made.size())];
        }
        return nullptr;
    }

    void MakeMove(int side, const _QNMove& move)
    {
        const int variant = Match()._variant;
        const int from = BoardPointForSide(move.from, side, variant);
        const int to = BoardPointForSide(move.to, side, variant);
        _QNBoardChip* checker = TopChecker(side, from);
        ASSERT_NE(checker, nullptr);
        const _QNPoint target = to == kBoardTray ? TraySpot(side) : PointSpot(to);
        if (to == kBoardTray) {
            ++bearOffDrops;
            DragTo(checker, target);
            return;
        }
        const Style style = oneTouch ? kOneTouch : static_cast<Style>(moves++ % 2);
        if (style == kDrag) {
            ++drags;
            DragTo(checker, target);
            return;
        }
        const _QNPoint c = Centre(checker);
        Click(c.x, c.y);
        if (style == kOneTouch && !QueuedMoves().empty()) {
            ++oneTouchMoves;
            return;
        }
        // Selected: a tap on the target, on its top checker when it has one of the mover's own.
        Run(0.05f);
        _QNBoardChip* onTarget = TopChecker(side, to);
        const _QNPoint spot = onTarget != nullptr ? Centre(onTarget) : target;
        Click(spot.x, spot.y);
        ++tapMoves;
    }

    _QNPoint TraySpot(int side) const
    {
        const float* b = board->GetBounds();
        return {b[0] + 462.0f, b[1] + (side == 0 ? 250.0f : 70.0f)};
    }

    // Every checker rests where the round's position puts it.
    void ExpectCheckersAtRest()
    {
        const _QNBoardPosition& p = Round().GetPosition();
        for (int side = 0; side < 2; ++side) {
            for (int place = kBoardTray; place <= kBoardBar; ++place) {
                std::vector<_QNBoardChip*> stack;
                for (_QNBoardChip* checker : board->GetCheckers())
                    if (checker->_side == side && checker->GetPoint() == place)
                        stack.push_back(checker);
                const int expected = place == kBoardTray ? p.GetBorneOff(side)
                                     : place == kBoardBar ? p.GetBar(side)
                                                          : p.GetChips(side, place);
                EXPECT_EQ(static_cast<int>(stack.size()), expected) << side << " " << place;
                for (_QNBoardChip* checker : stack) {
                    EXPECT_FALSE(checker->IsMoving());
                    const _QNPoint anchor = GetPointAnchor(side, place, checker->GetStackOffset());
                    EXPECT_FLOAT_EQ(checker->GetMarginX(), anchor.x);
                    EXPECT_FLOAT_EQ(checker->GetMarginY(), anchor.y);
                }
            }
        }
    }

    // The round's lifecycle: it starts, turns begin and end, and it is won, then scored.
    void ExpectLifecycle()
    {
        std::vector<int> ids;
        for (int id : bus->Ids())
            if (id == kBusRoundStarted || id == kBusTurnStarted || id == kBusTurnEnded || id == kBusRoundFinished ||
                id == kBusRoundScored)
                ids.push_back(id);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), kBusRoundStarted);
        const auto won = std::find(ids.begin(), ids.end(), kBusRoundFinished);
        ASSERT_NE(won, ids.end());
        ASSERT_NE(won + 1, ids.end());
        EXPECT_EQ(*(won + 1), kBusRoundScored);
        EXPECT_GT(std::count(ids.begin(), won, kBusTurnStarted), 10);
        // Each turn that began ended before the next one began.
        int open = 0;
        for (auto it = ids.begin(); it != won; ++it) {
            if (*it == kBusTurnStarted)
                EXPECT_EQ(open++, 0);
            else if (*it == kBusTurnEnded)
                open = 0;
        }
    }

    int undoWait = 0;
    int throws = 0, checkerThrows = 0, buttonThrows = 0, endTurns = 0, undos = 0;
    int moves = 0, drags = 0, tapMoves = 0, oneTouchMoves = 0, bearOffDrops = 0;
    bool oneTouch = false;
};

TEST_F(RoundByMouse, AgainstTheComputer)
{
    g_QNConfig->_useCube = false;
    g_QNConfig->_endTurnByClick = true;
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 1);
    MakeBoard();
    Match().Start();
    ASSERT_TRUE(PlayRound(1200.0f));
    EXPECT_GT(buttonThrows, 0);
    EXPECT_GT(checkerThrows, 0);
    EXPECT_GT(drags, 0);
    EXPECT_GT(tapMoves, 0);
    EXPECT_GT(bearOffDrops + (Round().GetWinner() == 1 ? 1 : 0), 0);
    EXPECT_EQ(undos, 1);
    EXPECT_GT(endTurns, 0);
    ExpectCheckersAtRest();
    ExpectLifecycle();
}

TEST_F(RoundByMouse, TwoPeopleOnOneDevice)
{
    g_QNConfig->_endTurnByClick = true;
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, 1);
    MakeBoard();
    Match().Start();
    ASSERT_TRUE(PlayRound(1200.0f));
    EXPECT_GT(buttonThrows, 0);
    EXPECT_GT(checkerThrows, 0);
    EXPECT_GT(drags, 0);
    EXPECT_GT(tapMoves, 0);
    EXPECT_GT(bearOffDrops, 0);
    EXPECT_EQ(undos, 1);
    EXPECT_GT(endTurns, 0);
    ExpectCheckersAtRest();
    ExpectLifecycle();
}

TEST_F(RoundByMouse, OneTouchMoves)
{
    g_QNConfig->_oneTouchMove = true;
    oneTouch = true;
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, 1);
    MakeBoard();
    Match().Start();
    ASSERT_TRUE(PlayRound(1200.0f));
    EXPECT_GT(oneTouchMoves, 0);
    ExpectCheckersAtRest();
    ExpectLifecycle();
}

} // namespace
