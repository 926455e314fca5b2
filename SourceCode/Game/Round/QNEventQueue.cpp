#include "QNEventQueue.h"

#include <algorithm>

void _QNEventQueue::Push(_QNBaseGameEvent* event)
{
    if (!event)
        return;
    _history.emplace_back(event);
    _pending.push_back(event);
}

void _QNEventQueue::PromoteDue(float now)
{
    size_t promoted = 0;
    while (promoted < _pending.size()) {
        _QNBaseGameEvent* event = _pending[promoted];
        if (!(event->_time < now))
            break;
        if (event->_time == 0.0f)
            event->_time = now;
        _ready.push_back(event);
        ++promoted;
    }
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(promoted));
}

_QNBaseGameEvent* _QNEventQueue::PopReady()
{
    if (_ready.empty())
        return nullptr;
    _QNBaseGameEvent* event = _ready.front();
    _ready.erase(_ready.begin());
    return event;
}

bool _QNEventQueue::RaiseReady(int kind)
{
    const auto found = std::find_if(_ready.begin(), _ready.end(), [kind](const _QNBaseGameEvent* event) {
        return event->_kind == kind;
    });
    if (found == _ready.end())
        return false;
    std::rotate(_ready.begin(), found, found + 1);
    return true;
}
