/*
 * Numbers new events from one shared counter, temporary ones included, and reports those without a
 * valid side.
 */
#include "QNBaseGameEvent.h"

#include "QNRound.h"

int _QNBaseGameEvent::s_nextSequence = 0;

_QNBaseGameEvent::_QNBaseGameEvent(int kind) : _sequence(s_nextSequence++), _kind(kind) {}

bool _QNBaseGameEvent::HasPlayingSide(_QNRound& round) const
{
    if (_side == 0 || _side == 1)
        return true;
    round.ReportError("Invalid side. Event ignored");
    return false;
}
