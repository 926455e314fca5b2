#pragma once

#include "QNBaseGameEvent.h"
#include "QNMove.h"

#include <vector>

// Checker moves of one side, or an undo of the turn's moves.
class _QNChipMoveEvent : public _QNBaseGameEvent
{
public:
    _QNChipMoveEvent() : _QNBaseGameEvent(_QNGameEventKind::ChipMove) {}

    void Apply(_QNRound& round) override;

    bool _undo = false;
    std::vector<_QNMove> _moves;
};
