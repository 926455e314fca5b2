/*
 * Keeps a match's events in order on their way through Push, PromoteDue and PopReady; the history
 * owns them, so pending and ready hold plain pointers.
 */
#include "QNEventQueue.h"

#include <algorithm>

void _QNEventQueue::Push(_QNBaseGameEvent* event)
{
    if (!event)
        return;
    _history.emplace_back(event);
    _pending.push_back(event);
}

bool _QNEventQueue::HasRoom() const
{
    return _pending.size() + _ready.size() < kMostWaiting && _history.size() < kMostKept;
}

void _QNEventQueue::PromoteDue(float now)
{
    while (!_pending.empty()) {
        _QNBaseGameEvent* event = _pending.front();
        // Strictly below: with the clock at 0, even an event with time 0 waits.
        if (!(event->_time < now))
            break;
        if (event->_time == 0.0f)
            event->_time = now;
        _ready.push_back(event);
        _pending.pop_front();
    }
}

_QNBaseGameEvent* _QNEventQueue::PopReady()
{
    if (_ready.empty())
        return nullptr;
    _QNBaseGameEvent* event = _ready.front();
    _ready.pop_front();
    return event;
}

bool _QNEventQueue::RaiseReady(int kind)
{
    const auto found = std::find_if(_ready.begin(), _ready.end(), [kind](const _QNBaseGameEvent* event) {
        return event->_kind == kind;
    });
    if (found == _ready.end())
        return false;
    // The events ahead of the found one move back one place and keep their order.
    std::rotate(_ready.begin(), found, found + 1);
    return true;
}
