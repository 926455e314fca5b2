/*
 * Codes for why a turn ended, carried in _QNEndTurnEvent's _endCode.
 */
#pragma once

struct _QNEndTurnCode
{
    enum : int { Moved = 0, NoMove = 1, TimeRanOut = 2 };
};
