#pragma once

#include "QNBaseGameEvent.h"

// The answer to a doubling offer.
class _QNResultDoublingEvent : public _QNBaseGameEvent
{
public:
    _QNResultDoublingEvent() : _QNBaseGameEvent(_QNGameEventKind::ResultDoubling) {}

    void Apply(_QNRound& round) override;

    bool _accepted = false;
};
