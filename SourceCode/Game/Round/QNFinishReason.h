/*
 * Reasons for a round's end; their order matters, as EndsMatch compares with TimeOut.
 */
#pragma once

struct _QNFinishReason
{
    enum : int {
        PlayedOut = 0,
        Surrendered = 1,
        MatchLeft = 2,
        DoubleDeclined = 3,
        TimeOut = 4,
        Exit = 5,
        Draw = 6,
        NoShow = 7,
    };
};
