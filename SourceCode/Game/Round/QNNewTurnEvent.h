#pragma once

#include "QNBaseGameEvent.h"

// A turn begins; the dice of the turn are decided here and only revealed by the throw.
class _QNNewTurnEvent : public _QNBaseGameEvent
{
public:
    _QNNewTurnEvent() : _QNBaseGameEvent(_QNGameEventKind::NewTurn) {}

    void Apply(_QNRound& round) override;

    int _die1 = 0;
    int _die2 = 0;
    float _reserveTime = 0.0f;
};
