/*
 * Numbers for the kinds of event; they travel in packets as one byte, so both ends must agree on
 * them.
 */
#pragma once

// Kinds 1, 6, 13 and 14 have no event class.
struct _QNGameEventKind
{
    enum : int {
        User = 0,
        Start = 2,
        NewTurn = 3,
        Throwing = 4,
        ChipMove = 5,
        Doubling = 7,
        ResultDoubling = 8,
        EndTurn = 9,
        Finish = 10,
        Message = 11,
        Emote = 12,
        RestoreTime = 15,
    };
};
