#pragma once
// Where a player's hand goes on the board: the top checker of a place, the spot a checker is dropped
// on, and the next move of the turn's first legal sequence that continues the moves made.

#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNGameRound.h"

#include <vector>

namespace hands {

// The next move of the first legal sequence that continues the moves made.
inline const _QNMove* NextMove(const _QNGameRound& round)
{
    const std::vector<_QNMove>& made = round.GetMovesMade();
    for (const _QNMoveList& sequence : round.GetMoveSequences())
    {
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

// The topmost checker of side 0 on a place of the board's numbering.
inline _QNBoardChip* TopChecker(const _QNBoard& board, int place)
{
    _QNBoardChip* top = nullptr;
    for (_QNBoardChip* checker : board.GetCheckers())
        if (checker->GetSide() == 0 && checker->GetPoint() == place &&
            (!top || checker->GetStackOffset() > top->GetStackOffset()))
            top = checker;
    return top;
}

// Where a drop lands on a place of side 0's numbering: the middle of a point's column near its
// first slot, or beside the board for the tray; board units scaled as the screen shows the board.
inline void Spot(const _QNBoard& board, int place, float& x, float& y)
{
    const float* b = board.GetBounds();
    const float scale = (b[2] - b[0]) / board.GetWidth();
    if (place == kBoardTray)
    {
        x = b[0] + 462.0f * scale;
        y = b[1] + 250.0f * scale;
        return;
    }
    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    const _QNPoint anchor = GetPointAnchor(0, place, 0.0f);
    x = b[0] + (anchor.x + m.column / 2.0f) * scale;
    y = b[1] + (anchor.y + m.checker / 2.0f) * scale;
}

} // namespace hands
