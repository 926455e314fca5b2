/*
 * Hands a doubling offer to the round's own handler for it.
 */
#include "QNDoublingEvent.h"

#include "QNRound.h"

void _QNDoublingEvent::Apply(_QNRound& round)
{
    round.OnDoubling(*this);
}
