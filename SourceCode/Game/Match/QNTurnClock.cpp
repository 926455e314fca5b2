#include "QNTurnClock.h"

void _QNTurnClock::Recompute(float turnStartTime, float now)
{
    startTime = turnStartTime;
    reserveLeft = reserve;
    perMoveLeft = perMove;
    if (perMove >= 0.0f && used > 0.0f) {
        perMoveLeft = perMove - used;
        if (perMoveLeft < 0.0f) {
            reserveLeft = reserve + perMoveLeft;
            perMoveLeft = 0.0f;
            // A reserve used up still leaves a moment, so the deadline lies ahead of the clock.
            if (reserveLeft < 0.0f)
                reserveLeft = 0.01f;
        }
    }
    deadline = now + perMoveLeft + reserveLeft;
}
