/*
 * Integer codes 0 to 2 for the kinds of win.
 */
#pragma once

struct _QNWinKind
{
    enum : int { Regular = 0, Gammon = 1, Backgammon = 2 };
};
