#pragma once

#include "QNBaseGameEvent.h"

#include <memory>
#include <vector>

// The match's game events: pending (not yet due), ready (due, waiting to be applied) and the
// history of every event pushed, which owns them all. Applied events stay in the history: it is
// what a match record stores and what an error report lists.
class _QNEventQueue
{
public:
    _QNEventQueue() = default;
    _QNEventQueue(const _QNEventQueue&) = delete;
    _QNEventQueue& operator=(const _QNEventQueue&) = delete;

    // Takes ownership; null is ignored.
    void Push(_QNBaseGameEvent* event);
    // Moves due events from the front of pending to ready, in order: an event falls due when its
    // time is below `now`; time 0 means "at the next promotion" and is stamped with `now`.
    // A later event never overtakes an earlier one.
    void PromoteDue(float now);
    // The first ready event, removed from ready; null when none is ready.
    _QNBaseGameEvent* PopReady();
    // Moves the first ready event of the kind to the front of ready; false when none is ready.
    bool RaiseReady(int kind);

    const std::vector<_QNBaseGameEvent*>& GetPending() const { return _pending; }
    const std::vector<_QNBaseGameEvent*>& GetReady() const { return _ready; }
    const std::vector<std::unique_ptr<_QNBaseGameEvent>>& GetHistory() const { return _history; }

private:
    std::vector<_QNBaseGameEvent*> _pending;
    std::vector<_QNBaseGameEvent*> _ready;
    std::vector<std::unique_ptr<_QNBaseGameEvent>> _history;
};
