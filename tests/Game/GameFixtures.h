#pragma once

#include "QNBoardPosition.h"
#include "QNVariant.h"

#include <initializer_list>
#include <utility>

namespace fixtures {

using Points = std::initializer_list<std::pair<int, int>>; // (point, count)

// A position seen by side 0 (storage numbering = the mover's numbering); checkers of a side that
// are not placed count as borne off.
inline _QNBoardPosition Make(int variant, Points mine, Points theirs, int myBar = 0, int theirBar = 0)
{
    _QNBoardPosition p;
    p.SetVariant(variant);
    int mineLeft = 15 - myBar;
    int theirsLeft = 15 - theirBar;
    for (auto [point, count] : mine) {
        p.SetMyChips(point, count);
        mineLeft -= count;
    }
    for (auto [point, count] : theirs) {
        p.SetOpponentChips(point, count);
        theirsLeft -= count;
    }
    p.SetBar(0, myBar);
    p.SetBar(1, theirBar);
    p.SetBorneOff(0, mineLeft);
    p.SetBorneOff(1, theirsLeft);
    return p;
}

inline _QNBoardPosition NardeStart(int variant = _QNVariant::Narde)
{
    return Make(variant, {{23, 15}}, {{11, 15}});
}

inline _QNBoardPosition BackgammonStart(int variant = _QNVariant::Backgammon)
{
    return Make(variant, {{5, 5}, {7, 3}, {12, 5}, {23, 2}}, {{0, 2}, {11, 5}, {16, 3}, {18, 5}});
}

} // namespace fixtures
