#pragma once

#include "QNBaseUnit.h"
#include "QNTimer.h"

#include <cstdint>
#include <limits>
#include <memory>

class _QNCallback;
class _QNPacket;

// A timed state the game server pushes (packet 132): active until its end time. The unit kind is
// the signal id. The server manager keeps one per id and gives it the callback that tells the id's
// listeners when it expires.
class _QNBaseSignal : public _QNBaseUnit
{
public:
    // Ids of the signals.
    enum : int32_t { kSignalRewardVideo = 0, kSignalSale = 1, kSignalRestart = 2, kSignalRequest = 3, kSignalHolidayGift = 4 };

    _QNBaseSignal() = default;
    // Cancels the expiry and deletes the expiry callback.
    ~_QNBaseSignal() override;

    // Reads the fields behind the signal id: the end time (Unix seconds).
    virtual void Read(_QNPacket& record);
    // Schedules the expiry at the end time; a signal already past its end schedules nothing.
    virtual void Arm();
    virtual bool IsActive() const;

    // Takes ownership; called with the signal when it expires.
    void SetExpiryCallback(_QNCallback* callback);
    int64_t GetEndTime() const { return _endTime; }
    // Seconds until the end time; 0 once it is past.
    int64_t GetSecondsLeft() const;
    bool IsArmed() const { return _expiryTimer.IsActive(); }

protected:
    void OnExpiry(void* unused);

    std::unique_ptr<_QNCallback> _expiryCallback;
    int64_t _endTime = std::numeric_limits<int64_t>::max();
    _QNTimer _expiryTimer;
};

// A new signal of the class of that id, or null for an id without a class.
_QNBaseSignal* CreateSignal(int32_t id);

// The class of an id the engine has none for (the reward video's comes with the shop); null removes it.
using _QNSignalMaker = _QNBaseSignal* (*)();
void SetSignalClass(int32_t id, _QNSignalMaker maker);
