/*
 * Hands an emote to the round's own handler for it.
 */
#include "QNEmoteEvent.h"

#include "QNRound.h"

void _QNEmoteEvent::Apply(_QNRound& round)
{
    round.OnEmote(*this);
}
