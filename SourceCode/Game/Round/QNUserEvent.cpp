/*
 * Hands the event itself to the round, which does the handling.
 */
#include "QNUserEvent.h"

#include "QNRound.h"

void _QNUserEvent::Apply(_QNRound& round)
{
    round.OnUserEvent(*this);
}
