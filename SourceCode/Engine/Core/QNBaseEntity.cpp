/*
 * Links entities into planets and satellites and delivers events from an entity to the callbacks
 * subscribed on it. Each entity owns the callbacks registered with it. A listener may belong to
 * another planet; such foreign links are recorded on both sides, so whichever entity dies first
 * can remove itself from the other. Callbacks may change the tables or destroy the entity during
 * delivery, which RunCallbacks handles with a nesting depth, a destroyed flag and deferred
 * deletion.
 */
#include "QNBaseEntity.h"

#include "QNAssert.h"
#include "QNPlanetaryCallback.h"

_QNBaseEntity::~_QNBaseEntity()
{
    // Set while a callback of this entity is running: it tells that walk to stop touching members.
    if (_destroyedFlag)
        *_destroyedFlag = true;

    // Clears the back pointers directly, because RemoveSatellite would erase from the set being
    // walked.
    for (_QNBaseEntity* satellite : _satellites)
        satellite->_planet = nullptr;
    _satellites.clear();

    if (_planet)
        _planet->RemoveSatellite(this);

    // Other entities still hold callbacks keyed by this one, so those go before the pointer
    // dangles.
    for (_QNBaseEntity* planet : _foreignPlanets) {
        planet->DropListener(this);
        planet->_foreignListeners.erase(this);
    }
    for (_QNBaseEntity* listener : _foreignListeners)
        listener->_foreignPlanets.erase(this);

    for (auto& [eventId, listeners] : _listeners)
        for (auto& [satellite, callback] : listeners)
            delete callback;
    for (_QNPlanetaryCallback* callback : _discarded)
        delete callback;
}

void _QNBaseEntity::AddSatellite(_QNBaseEntity* satellite)
{
    if (!satellite || satellite == this || _satellites.count(satellite))
        return;
    // An entity has one planet: leaving the earlier one here keeps that planet from holding a
    // pointer that outlives the satellite.
    if (satellite->_planet)
        satellite->_planet->RemoveSatellite(satellite);
    _satellites.insert(satellite);
    satellite->_planet = this;
}

void _QNBaseEntity::RemoveSatellite(_QNBaseEntity* satellite)
{
    if (!satellite)
        return;
    // Removing a satellite through the wrong planet is a programming error and stops the program.
    QN_ASSERT(satellite->GetPlanet() == this);
    if (_satellites.erase(satellite) == 0)
        return;
    satellite->_planet = nullptr;
    DropListener(satellite);
}

template <typename Walk>
void _QNBaseEntity::RunCallbacks(Walk&& walk)
{
    // The flag lives on the stack, so it can still be read after the entity is gone. Calls nest:
    // with a Notify inside a Notify the depth reaches 2, and discarded callbacks are freed only
    // when the outer one brings it back to 0.
    bool destroyed = false;
    bool* outer = _destroyedFlag;
    _destroyedFlag = &destroyed;
    ++_notifyDepth;
    walk(static_cast<const bool&>(destroyed));
    if (destroyed) {
        // This entity died inside a callback: touch nothing of it, but tell the outer walks.
        if (outer)
            *outer = true;
        return;
    }
    _destroyedFlag = outer;
    if (--_notifyDepth == 0) {
        for (_QNPlanetaryCallback* discarded : _discarded)
            delete discarded;
        _discarded.clear();
    }
}

// Takes ownership of the callback, even when the satellite is null. A satellite without a planet
// is adopted; one with another planet is recorded as a foreign listener.
void _QNBaseEntity::Subscribe(_QNBaseEntity* satellite, _QNPlanetaryCallback* callback, int eventId, bool fireNow)
{
    if (!satellite || !callback) {
        delete callback;
        return;
    }
    if (!satellite->_planet)
        AddSatellite(satellite);
    if (satellite->_planet != this) {
        _foreignListeners.insert(satellite);
        satellite->_foreignPlanets.insert(this);
    }

    // One callback per event and satellite: a new one replaces the old, and passing the same
    // pointer again must not delete it.
    _QNPlanetaryCallback*& slot = _listeners[eventId][satellite];
    if (slot != callback) {
        if (slot)
            Discard(slot);
        slot = callback;
    }

    if (fireNow)
        RunCallbacks([&](const bool&) { callback->Invoke(this, satellite, eventId, nullptr); });
}

void _QNBaseEntity::Unsubscribe(_QNBaseEntity* satellite, int eventId)
{
    auto table = _listeners.find(eventId);
    if (table == _listeners.end())
        return;
    auto entry = table->second.find(satellite);
    if (entry == table->second.end())
        return;
    _QNPlanetaryCallback* callback = entry->second;
    table->second.erase(entry);
    Discard(callback);
}

void _QNBaseEntity::Notify(int eventId, void* argument)
{
    auto table = _listeners.find(eventId);
    if (table == _listeners.end() || table->second.empty())
        return;

    // Walk a copy: callbacks may subscribe, unsubscribe or remove satellites meanwhile. Removed
    // callbacks are kept alive until the walk ends, so a pointer match means "still registered".
    std::vector<std::pair<_QNBaseEntity*, _QNPlanetaryCallback*>> snapshot(table->second.begin(), table->second.end());

    RunCallbacks([&](const bool& destroyed) {
        for (const auto& [satellite, callback] : snapshot) {
            auto current = _listeners.find(eventId);
            if (current == _listeners.end())
                return;
            auto entry = current->second.find(satellite);
            if (entry == current->second.end() || entry->second != callback)
                continue;
            callback->Invoke(this, satellite, eventId, argument);
            // Checked before the next lookup, since _listeners no longer exists once the entity is
            // destroyed.
            if (destroyed)
                return;
        }
    });
}


_QNBaseEntity* _QNBaseEntity::SetFlag(uint64_t mask, bool on)
{
    if (on)
        _flags |= mask;
    else
        _flags &= ~mask;
    return this;
}

// During a walk the callback may be the one running, so its deletion waits for RunCallbacks.
void _QNBaseEntity::Discard(_QNPlanetaryCallback* callback)
{
    if (_notifyDepth > 0)
        _discarded.push_back(callback);
    else
        delete callback;
}

void _QNBaseEntity::DropListener(_QNBaseEntity* satellite)
{
    for (auto& [eventId, listeners] : _listeners) {
        auto entry = listeners.find(satellite);
        if (entry != listeners.end()) {
            _QNPlanetaryCallback* callback = entry->second;
            listeners.erase(entry);
            Discard(callback);
        }
    }
}
