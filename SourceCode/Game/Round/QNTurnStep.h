/*
 * Integer codes for the steps of a turn; None lies below the numbered ones.
 */
#pragma once

struct _QNTurnStep
{
    enum : int {
        None = -1,
        NewTurn = 0,
        ThrowRequested = 1,
        MovesKnown = 2,
        MoveRequested = 3,
        Moving = 4,
        LegalEnd = 5,
        Ending = 6,
        Passed = 7,
    };
};
