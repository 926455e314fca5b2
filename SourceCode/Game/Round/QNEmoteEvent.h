#pragma once

#include "QNBaseGameEvent.h"

// An emote, or a quick phrase as its number + 1000.
class _QNEmoteEvent : public _QNBaseGameEvent
{
public:
    _QNEmoteEvent() : _QNBaseGameEvent(_QNGameEventKind::Emote) {}

    void Apply(_QNRound& round) override;

    int _emoteId = 1;
};
