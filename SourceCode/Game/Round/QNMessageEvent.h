#pragma once

#include "QNBaseGameEvent.h"

#include <string>

// A message from the game server.
class _QNMessageEvent : public _QNBaseGameEvent
{
public:
    _QNMessageEvent() : _QNBaseGameEvent(_QNGameEventKind::Message) {}

    // Keeps its own copy; null or empty leaves the text empty.
    void SetText(const char* text) { _text = text ? text : ""; }
    void Apply(_QNRound& round) override;

    int _code = 0;
    std::string _text; // empty: none
};
