/*
 * Turns an end time read from a packet into one callback at that moment, by way of a one-shot
 * timer. Read stores the time, Arm schedules the wait, and OnExpiry either waits again or clears
 * the time and invokes the callback. CreateSignal maps an id to a new object, first through its
 * switch and then through the table SetSignalClass fills.
 */
#include "QNBaseSignal.h"

#include "QNCallback.h"
#include "QNFormat.h"
#include "QNHolidayGiftSignal.h"
#include "QNPacket.h"
#include "QNRequestSignal.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <map>

_QNBaseSignal::~_QNBaseSignal()
{
    _expiryTimer.Cancel();
}

void _QNBaseSignal::Read(_QNPacket& record)
{
    _endTime = record.ReadLong();
}

void _QNBaseSignal::Arm()
{
    // The old wait goes first, so arming again after a new Read leaves one timer pending.
    _expiryTimer.Cancel();
    _expiryTimer.Reset();
    const int64_t left = GetSecondsLeft();
    if (left <= 0 || g_QNTimerManager == nullptr)
        return;
    // Timers count float seconds; a far end time (the server's "forever") waits a year at a time.
    constexpr int64_t kLongestWait = 365LL * 24 * 3600;
    // With 800 days left the waits are 365, 365 and 70 days, each renewed by OnExpiry.
    _expiryTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNBaseSignal>(this, &_QNBaseSignal::OnExpiry),
                                              nullptr, false, float(std::min(left, kLongestWait)));
}

void _QNBaseSignal::OnExpiry(void*)
{
    _expiryTimer.Reset();
    if (GetSecondsLeft() > 0) { // woken early by the longest wait
        Arm();
        return;
    }
    // Cleared before the callback runs, so GetSecondsLeft already answers 0 to whoever is told.
    _endTime = 0;
    if (_expiryCallback)
        _expiryCallback->Invoke(this);
}

bool _QNBaseSignal::IsActive() const
{
    return GetSecondsLeft() > 0;
}

int64_t _QNBaseSignal::GetSecondsLeft() const
{
    // The end time comes from the server: subtracting from the lowest value would overflow.
    const int64_t now = CurrentTime();
    return _endTime > now ? _endTime - now : 0;
}

void _QNBaseSignal::SetExpiryCallback(_QNCallback* callback)
{
    _expiryCallback.reset(callback);
}

namespace {

std::map<int32_t, _QNSignalMaker>& SignalClasses()
{
    // Built on first use, so a registration made during static initialisation finds the map ready.
    static std::map<int32_t, _QNSignalMaker> classes;
    return classes;
}

} // namespace

void SetSignalClass(int32_t id, _QNSignalMaker maker)
{
    if (maker != nullptr)
        SignalClasses()[id] = maker;
    else
        SignalClasses().erase(id);
}

_QNBaseSignal* CreateSignal(int32_t id)
{
    _QNBaseSignal* signal = nullptr;
    switch (id) {
    case _QNBaseSignal::kSignalSale:
    case _QNBaseSignal::kSignalRestart:
        signal = new _QNBaseSignal();
        break;
    case _QNBaseSignal::kSignalRequest:
        signal = new _QNRequestSignal();
        break;
    case _QNBaseSignal::kSignalHolidayGift:
        signal = new _QNHolidayGiftSignal();
        break;
    default: { // the reward video comes with the rewarded advertisement
        const auto made = SignalClasses().find(id);
        if (made == SignalClasses().end() || (signal = made->second()) == nullptr)
            return nullptr;
        break;
    }
    }
    signal->SetKind(id);
    return signal;
}
