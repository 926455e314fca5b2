#pragma once

#include "QNBaseGameEvent.h"

#include <vector>

// The opening roll: side 0's die then side 1's die, pair after pair, every tied pair
// included and the deciding pair last.
class _QNStartEvent : public _QNBaseGameEvent
{
public:
    _QNStartEvent() : _QNBaseGameEvent(_QNGameEventKind::Start) {}

    void Apply(_QNRound& round) override;

    std::vector<int> _openingDice;
};
