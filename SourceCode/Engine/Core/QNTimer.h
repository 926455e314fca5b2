#pragma once

#include <cstdint>

// The handle of one scheduled timer, as _QNTimerManager::Schedule returns it. It is a small value
// that names the timer without owning it: once the timer is gone (a one-shot fired, a cancelled
// timer swept, the manager destroyed) every operation on the handle does nothing, so a kept handle
// can never reach freed memory. Handles resolve through g_QNTimerManager.
class _QNTimer
{
public:
    _QNTimer() = default;

    // Stops the timer for good; the manager deletes it at its next update.
    _QNTimer& Cancel();
    // True when cancelled, and for a handle whose timer no longer exists.
    bool IsCancelled() const;
    // Runs the callback now, leaving elapsed time, repetition and cancellation as they are.
    void Fire() const;
    // Interval minus elapsed time; 0 for a timer that no longer exists.
    float GetTimeLeft() const;
    float GetInterval() const;
    float GetElapsed() const;
    // The timer exists and is not cancelled: it will still fire.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    // Forgets the timer without touching it.
    void Reset() { *this = _QNTimer(); }

    bool operator==(const _QNTimer& other) const { return _slot == other._slot && _serial == other._serial; }

private:
    friend class _QNTimerManager;
    _QNTimer(uint32_t slot, uint64_t serial) : _slot(slot), _serial(serial) {}

    uint32_t _slot = 0;
    uint64_t _serial = 0; // 0: no timer
};
