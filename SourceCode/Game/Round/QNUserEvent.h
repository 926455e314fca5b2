#pragma once

#include "QNBaseGameEvent.h"

#include <string>

// A spectator or player joined or left a networked match (decoded from the server only).
class _QNUserEvent : public _QNBaseGameEvent
{
public:
    _QNUserEvent() : _QNBaseGameEvent(_QNGameEventKind::User) {}

    // Keeps its own copy; null or empty leaves the name empty.
    void SetUserName(const char* name) { _userName = name ? name : ""; }
    void Apply(_QNRound& round) override;

    bool _joined = false;
    int _userId = 0;
    std::string _userName; // empty: none
    int _userLevel = 0;
};
