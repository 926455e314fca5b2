/*
 * Hands the end of a turn to the round's own handler.
 */
#include "QNEndTurnEvent.h"

#include "QNRound.h"

void _QNEndTurnEvent::Apply(_QNRound& round)
{
    round.OnEndTurn(*this);
}
