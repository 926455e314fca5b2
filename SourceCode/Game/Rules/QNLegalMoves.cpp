/*
 * Binary search among the sorted legal ends.
 */
#include "QNLegalMoves.h"

#include <algorithm>

const _QNBoardPosition* _QNLegalMoves::FindEnd(const _QNBoardPosition& position) const
{
    const auto it = std::lower_bound(ends.begin(), ends.end(), position);
    // The end found is not below the position; if not above either, it is equal.
    if (it == ends.end() || position < *it)
        return nullptr;
    return &*it;
}
