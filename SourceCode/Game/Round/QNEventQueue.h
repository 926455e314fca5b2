#pragma once

#include "QNBaseGameEvent.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// Pending or ready events, oldest first: both are taken from the front.
using _QNEventList = std::deque<_QNBaseGameEvent*>;

// The match's game events: pending (not yet due), ready (due, waiting to be applied) and the
// history of every event pushed, which owns them all. Applied events stay in the history: it is
// what a match record stores and what an error report lists.
class _QNEventQueue
{
public:
    // What the queue holds of events from outside (the other device, the server, a record): at
    // most this many waiting (pending and ready) and this many in the history. A real match stays
    // far below both; a sender that goes past them floods the match (HasRoom).
    static constexpr size_t kMostWaiting = 20000;
    static constexpr size_t kMostKept = 100000;

    _QNEventQueue() = default;
    _QNEventQueue(const _QNEventQueue&) = delete;
    _QNEventQueue& operator=(const _QNEventQueue&) = delete;

    // Takes ownership; null is ignored. The match's own events always go in; the match asks
    // HasRoom before it pushes one from outside.
    void Push(_QNBaseGameEvent* event);
    // Whether one more event from outside fits below kMostWaiting and kMostKept.
    bool HasRoom() const;
    // Moves due events from the front of pending to ready, in order: an event falls due when its
    // time is below `now`; time 0 means "at the next promotion" and is stamped with `now`.
    // A later event never overtakes an earlier one.
    void PromoteDue(float now);
    // The first ready event, removed from ready; null when none is ready.
    _QNBaseGameEvent* PopReady();
    // Moves the first ready event of the kind to the front of ready; false when none is ready.
    bool RaiseReady(int kind);

    const _QNEventList& GetPending() const { return _pending; }
    const _QNEventList& GetReady() const { return _ready; }
    const std::vector<std::unique_ptr<_QNBaseGameEvent>>& GetHistory() const { return _history; }

private:
    _QNEventList _pending;
    _QNEventList _ready;
    std::vector<std::unique_ptr<_QNBaseGameEvent>> _history;
};
