#include "QNEventBus.h"

#include "QNCallback.h"

#include <algorithm>

_QNEventBus* g_QNEventBus = nullptr;

_QNEventBus::~_QNEventBus()
{
    for (auto& [eventId, list] : _lists)
        for (const Entry& entry : list.entries)
            delete entry.callback;
    for (_QNCallback* callback : _discarded)
        delete callback;
}

void _QNEventBus::Subscribe(int eventId, _QNCallback* callback)
{
    if (!callback)
        return;
    List& list = _lists[eventId];
    void* target = callback->GetTarget();
    for (const Entry& entry : list.entries) {
        if (entry.callback->GetTarget() == target) {
            delete callback;
            return;
        }
    }
    list.entries.push_back(Entry {callback, _nextSerial++});
}

void _QNEventBus::Unsubscribe(int eventId, void* target)
{
    auto found = _lists.find(eventId);
    if (found == _lists.end())
        return;
    List& list = found->second;
    for (auto entry = list.entries.begin(); entry != list.entries.end(); ++entry) {
        if (entry->callback->GetTarget() == target) {
            _QNCallback* callback = entry->callback;
            list.entries.erase(entry);
            ++list.removals;
            if (_postDepth > 0)
                _discarded.push_back(callback);
            else
                delete callback;
            return;
        }
    }
}

bool _QNEventBus::Post(int eventId, void* argument)
{
    auto found = _lists.find(eventId);
    if (found == _lists.end() || found->second.entries.empty())
        return false;
    List& list = found->second; // map nodes stay put while callbacks change other ids

    // No copy of the list is needed: entries are sorted by serial, later subscriptions get larger
    // serials, and removals keep the order. So the entries this post still owes are the live ones
    // with serials after the last one called and up to the last one present at the start.
    const uint64_t lastAtStart = list.entries.back().serial;
    uint64_t lastCalled = 0;
    uint64_t removalsSeen = list.removals;
    size_t next = 0;

    ++_postDepth;
    for (;;) {
        if (list.removals != removalsSeen) {
            removalsSeen = list.removals;
            next = static_cast<size_t>(
                std::upper_bound(list.entries.begin(), list.entries.end(), lastCalled,
                                 [](uint64_t serial, const Entry& entry) { return serial < entry.serial; })
                - list.entries.begin());
        }
        if (next >= list.entries.size() || list.entries[next].serial > lastAtStart)
            break;
        const Entry entry = list.entries[next++];
        lastCalled = entry.serial;
        entry.callback->Invoke(argument);
    }
    if (--_postDepth == 0 && !_discarded.empty()) {
        std::vector<_QNCallback*> discarded;
        discarded.swap(_discarded);
        for (_QNCallback* callback : discarded)
            delete callback;
    }
    return true;
}

bool _QNEventBus::IsSubscribed(int eventId, void* target) const
{
    auto found = _lists.find(eventId);
    if (found == _lists.end())
        return false;
    for (const Entry& entry : found->second.entries)
        if (entry.callback->GetTarget() == target)
            return true;
    return false;
}
