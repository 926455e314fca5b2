/*
 * Hands checker moves to the round under their own event type.
 */
#include "QNChipMoveEvent.h"

#include "QNRound.h"

void _QNChipMoveEvent::Apply(_QNRound& round)
{
    round.OnChipMove(*this);
}
