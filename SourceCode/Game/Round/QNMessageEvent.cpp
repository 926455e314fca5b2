/*
 * Drops messages with empty text and hands the rest to the round.
 */
#include "QNMessageEvent.h"

#include "QNRound.h"

void _QNMessageEvent::Apply(_QNRound& round)
{
    if (!_text.empty())
        round.OnMessage(*this);
}
