/*
 * Applying the event goes straight to the round's OnRestoreTime handler.
 */
#include "QNRestoreTimeEvent.h"

#include "QNRound.h"

void _QNRestoreTimeEvent::Apply(_QNRound& round)
{
    round.OnRestoreTime(*this);
}
