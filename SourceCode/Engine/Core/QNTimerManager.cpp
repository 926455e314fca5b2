/*
 * Counts timers forward by the step passed to Update and invokes their callbacks once the interval
 * has been exceeded. Schedule puts a timer in a slot and queues the slot as pending; Update moves
 * pending slots to the active list, walks it and releases finished or cancelled ones. Handles hold
 * only a slot number and a serial, and look the entry up through g_QNTimerManager on each call, so
 * they work on that manager's timers alone.
 */
#include "QNTimerManager.h"

#include "QNAssert.h"
#include "QNCallback.h"

_QNTimerManager* g_QNTimerManager = nullptr;

namespace {
// Shared by every manager, so a handle kept across an engine restart never names a new timer.
uint64_t g_nextTimerSerial = 1;
} // namespace

_QNTimerManager::~_QNTimerManager()
{
    for (Entry& entry : _slots) {
        if (entry.serial != 0) {
            delete entry.callback;
            entry = Entry {};
        }
    }
}

_QNTimer _QNTimerManager::Schedule(_QNCallback* callback, void* userData, bool repeat, float interval)
{
    if (interval == 0.0f) {
        if (callback) {
            callback->Invoke(userData);
            delete callback;
        }
        return _QNTimer();
    }

    uint32_t slot;
    // A freed slot is taken again before the deque grows; the fresh serial below stops handles to
    // its former timer from matching.
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    Entry& entry = _slots[slot];
    entry.cancelled = false;
    entry.repeat = repeat;
    entry.interval = interval;
    entry.elapsed = 0.0f;
    entry.userData = userData;
    entry.callback = callback;
    entry.serial = g_nextTimerSerial++;
    _pending.push_back(slot);
    return _QNTimer(slot, entry.serial);
}

void _QNTimerManager::Update(float dt)
{
    // A callback must not call Update: the nested walk would compact the active list under the
    // outer one.
    QN_ASSERT(!_updating);
    _updating = true;
    _active.insert(_active.end(), _pending.begin(), _pending.end());
    _pending.clear();

    // Callbacks cannot change the active list (new timers go to the pending list, cancelling only
    // sets a flag), so the walk compacts it in place, keeping the order.
    const size_t count = _active.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t slot = _active[i];
        Entry& entry = _slots[slot];
        if (entry.cancelled) {
            Release(slot);
            continue;
        }
        entry.elapsed += dt;
        // The comparison is strict: with interval 1.0, an elapsed time of exactly 1.0 waits for
        // the next step.
        if (entry.elapsed > entry.interval) {
            // Only one interval is taken off, so the remainder carries over: interval 1.0 and
            // elapsed 2.5 leave 1.5, which fires again at the next update.
            if (entry.repeat)
                entry.elapsed -= entry.interval;
            if (entry.callback)
                entry.callback->Invoke(entry.userData);
            // The flag is read again because the callback may have cancelled its own timer.
            // Releasing only after Invoke keeps the callback object alive while it runs.
            if (!entry.repeat || entry.cancelled) {
                Release(slot);
                continue;
            }
        }
        _active[kept++] = slot;
    }
    _active.resize(kept);
    _updating = false;
}

_QNTimerManager::Entry* _QNTimerManager::Resolve(const _QNTimer& timer)
{
    if (timer._serial == 0 || timer._slot >= _slots.size())
        return nullptr;
    Entry& entry = _slots[timer._slot];
    return entry.serial == timer._serial ? &entry : nullptr;
}

// The entry is cleared and its slot freed before the callback is deleted, so old handles no longer
// resolve when the callback's destructor runs.
void _QNTimerManager::Release(uint32_t slot)
{
    Entry& entry = _slots[slot];
    _QNCallback* callback = entry.callback;
    entry = Entry {};
    _freeSlots.push_back(slot);
    delete callback;
}

namespace {
_QNTimerManager* Manager() { return g_QNTimerManager; }
} // namespace

_QNTimer& _QNTimer::Cancel()
{
    if (_QNTimerManager* manager = Manager())
        if (_QNTimerManager::Entry* entry = manager->Resolve(*this))
            entry->cancelled = true;
    return *this;
}

bool _QNTimer::IsCancelled() const
{
    _QNTimerManager* manager = Manager();
    _QNTimerManager::Entry* entry = manager ? manager->Resolve(*this) : nullptr;
    return !entry || entry->cancelled;
}

// A cancelled timer still resolves until it is swept, so its callback runs here too.
void _QNTimer::Fire() const
{
    _QNTimerManager* manager = Manager();
    _QNTimerManager::Entry* entry = manager ? manager->Resolve(*this) : nullptr;
    if (entry && entry->callback)
        entry->callback->Invoke(entry->userData);
}

float _QNTimer::GetTimeLeft() const
{
    _QNTimerManager* manager = Manager();
    _QNTimerManager::Entry* entry = manager ? manager->Resolve(*this) : nullptr;
    return entry ? entry->interval - entry->elapsed : 0.0f;
}

float _QNTimer::GetInterval() const
{
    _QNTimerManager* manager = Manager();
    _QNTimerManager::Entry* entry = manager ? manager->Resolve(*this) : nullptr;
    return entry ? entry->interval : 0.0f;
}

float _QNTimer::GetElapsed() const
{
    _QNTimerManager* manager = Manager();
    _QNTimerManager::Entry* entry = manager ? manager->Resolve(*this) : nullptr;
    return entry ? entry->elapsed : 0.0f;
}

bool _QNTimer::IsActive() const
{
    _QNTimerManager* manager = Manager();
    _QNTimerManager::Entry* entry = manager ? manager->Resolve(*this) : nullptr;
    return entry && !entry->cancelled;
}
