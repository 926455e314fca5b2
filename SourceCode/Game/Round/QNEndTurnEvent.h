#pragma once

#include "QNBaseGameEvent.h"

// The end of a turn, with the reason it ended and the seconds it used.
class _QNEndTurnEvent : public _QNBaseGameEvent
{
public:
    _QNEndTurnEvent() : _QNBaseGameEvent(_QNGameEventKind::EndTurn) {}

    void Apply(_QNRound& round) override;

    int _endCode = 0; // _QNEndTurnCode
    float _duration = 0.0f;
};
