/*
 * Decides which finish reasons end the match (2, 5, 6 and 7) and hands the event to the round.
 */
#include "QNFinishEvent.h"

#include "QNRound.h"

bool _QNFinishEvent::EndsMatch() const
{
    return _reason == _QNFinishReason::MatchLeft || _reason > _QNFinishReason::TimeOut;
}

void _QNFinishEvent::Apply(_QNRound& round)
{
    round.OnFinish(*this);
}
