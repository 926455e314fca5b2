#pragma once

#include "QNBaseGameEvent.h"

#include <cstdint>

// The end of a round; some reasons end the whole match.
class _QNFinishEvent : public _QNBaseGameEvent
{
public:
    _QNFinishEvent() : _QNBaseGameEvent(_QNGameEventKind::Finish) {}

    bool EndsMatch() const override;
    void Apply(_QNRound& round) override;

    int _reason = -1; // _QNFinishReason
    int64_t _timeStamp = 0;
    int _revenge = 1;
};
