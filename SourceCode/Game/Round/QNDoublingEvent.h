/*
 * Doubling offer, which carries nothing beyond the common event fields.
 */
#pragma once

#include "QNBaseGameEvent.h"

// A doubling offer.
class _QNDoublingEvent : public _QNBaseGameEvent
{
public:
    _QNDoublingEvent() : _QNBaseGameEvent(_QNGameEventKind::Doubling) {}

    void Apply(_QNRound& round) override;
};
