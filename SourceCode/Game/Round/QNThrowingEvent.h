#pragma once

#include "QNBaseGameEvent.h"

// Shows the queued dice of its side: the turn's throw while playing, else an opening die.
class _QNThrowingEvent : public _QNBaseGameEvent
{
public:
    _QNThrowingEvent() : _QNBaseGameEvent(_QNGameEventKind::Throwing) {}

    void Apply(_QNRound& round) override;
};
