#pragma once

#include "QNGameEventKind.h"

class _QNRound;

// A game event: the only thing that changes a round. Made with time 0, filled, pushed into the
// match's queue (which owns it), promoted when due and applied once.
class _QNBaseGameEvent
{
public:
    explicit _QNBaseGameEvent(int kind);
    // The queue deletes events through this class.
    virtual ~_QNBaseGameEvent() = default;
    _QNBaseGameEvent(const _QNBaseGameEvent&) = delete;
    _QNBaseGameEvent& operator=(const _QNBaseGameEvent&) = delete;

    virtual bool EndsMatch() const { return false; }
    virtual void Apply(_QNRound& round) { (void)round; }

    // The match-wide counter every new event takes its sequence number from.
    static void ResetSequenceCounter() { s_nextSequence = 0; }

    int _sequence;
    float _time = 0.0f;
    bool _loaded = false;
    bool _silent = false;
    int _kind;
    int _side = -1;

protected:
    // Side 0 or 1, else reported to the round; every event that touches a side's dice checks it.
    bool HasPlayingSide(_QNRound& round) const;

private:
    static int s_nextSequence;
};
