#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class _QNCallback;

// The application-wide event bus: an integer event id (0 to 79, see QNEventId.h) posted with one
// untyped pointer to every callback subscribed to that id. Posts are synchronous and may nest;
// callbacks may post, subscribe and unsubscribe while a post runs.
class _QNEventBus
{
public:
    _QNEventBus() = default;
    _QNEventBus(const _QNEventBus&) = delete;
    _QNEventBus& operator=(const _QNEventBus&) = delete;
    ~_QNEventBus();

    // Takes ownership. A second callback with the same target for the id is refused and deleted.
    void Subscribe(int eventId, _QNCallback* callback);
    // Removes and deletes the id's callback whose target is the given one; nothing when none.
    void Unsubscribe(int eventId, void* target);
    // Calls, in subscription order, every callback that was subscribed when the post began and is
    // still subscribed when its turn comes. True when the id had a callback when the post began.
    bool Post(int eventId, void* argument);

    bool IsSubscribed(int eventId, void* target) const;

private:
    struct Entry {
        _QNCallback* callback;
        uint64_t serial; // grows with every subscription, so a list is sorted by it
    };
    struct List {
        std::vector<Entry> entries;
        uint64_t removals = 0;
    };

    std::map<int, List> _lists;
    uint64_t _nextSerial = 1;
    int _postDepth = 0;
    // Callbacks removed during a post are deleted when the outermost post ends: one may be removing itself.
    std::vector<_QNCallback*> _discarded;
};

// The engine's bus; created first at engine start and destroyed last, null outside that time.
extern _QNEventBus* g_QNEventBus;
