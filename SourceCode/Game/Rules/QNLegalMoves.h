#pragma once

#include "QNBoardPosition.h"
#include "QNMoveList.h"

#include <vector>

// The answer of the move generator for one throw: every legal end position (sorted by the
// position order, each carrying the first move sequence found for it) and every move sequence
// that reaches one of them, the preferred ones first.
struct _QNLegalMoves
{
    std::vector<_QNBoardPosition> ends;
    std::vector<_QNMoveList> sequences;

    void Clear()
    {
        ends.clear();
        sequences.clear();
    }

    // The legal end equal to `position` (equality of the position order), or null.
    const _QNBoardPosition* FindEnd(const _QNBoardPosition& position) const;
};
