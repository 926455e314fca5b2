/*
 * Applying the answer goes straight to the round's OnResultDoubling handler.
 */
#include "QNResultDoublingEvent.h"

#include "QNRound.h"

void _QNResultDoublingEvent::Apply(_QNRound& round)
{
    round.OnResultDoubling(*this);
}
