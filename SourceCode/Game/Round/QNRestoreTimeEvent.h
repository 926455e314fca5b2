#pragma once

#include "QNBaseGameEvent.h"

// The game server restores the turn time.
class _QNRestoreTimeEvent : public _QNBaseGameEvent
{
public:
    _QNRestoreTimeEvent() : _QNBaseGameEvent(_QNGameEventKind::RestoreTime) {}

    void Apply(_QNRound& round) override;
};
