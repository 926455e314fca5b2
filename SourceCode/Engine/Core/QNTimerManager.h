#pragma once

#include "QNTimer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class _QNCallback;

// Frame-driven one-shot and repeating timers. It has no clock of its own: the engine advances it
// by the frame step once per frame. Timers scheduled since the last update join at the next one,
// and each timer fires at most once per update.
class _QNTimerManager
{
public:
    _QNTimerManager() = default;
    _QNTimerManager(const _QNTimerManager&) = delete;
    _QNTimerManager& operator=(const _QNTimerManager&) = delete;
    // Deletes every timer with its callback.
    ~_QNTimerManager();

    // Takes ownership of the callback. Interval 0 calls it at once, deletes it and returns an empty
    // handle; otherwise the timer starts counting at the next update.
    _QNTimer Schedule(_QNCallback* callback, void* userData, bool repeat, float interval);
    void Update(float dt);

    // Timers alive (pending or active), cancelled ones included until swept.
    size_t GetTimerCount() const { return _pending.size() + _active.size(); }

private:
    friend class _QNTimer;

    struct Entry {
        bool cancelled = false;
        bool repeat = false;
        float interval = 0;
        float elapsed = 0;
        void* userData = nullptr;
        _QNCallback* callback = nullptr;
        uint64_t serial = 0; // 0 while the slot is free
    };

    Entry* Resolve(const _QNTimer& timer);
    void Release(uint32_t slot);

    std::deque<Entry> _slots; // a deque keeps entries in place while callbacks schedule more
    std::vector<uint32_t> _freeSlots;
    std::vector<uint32_t> _pending;
    std::vector<uint32_t> _active;
    bool _updating = false;
};

// The engine's timer manager; null outside the engine's life.
extern _QNTimerManager* g_QNTimerManager;
