#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class _QNPlanetaryCallback;

// Root of the engine's objects: a flags word, the entities attached to it (satellites), the entity
// it is attached to (its planet), and per event id the callbacks through which it notifies its
// listeners. It owns those callbacks, never its satellites or its planet.
class _QNBaseEntity
{
public:
    _QNBaseEntity() = default;
    _QNBaseEntity(const _QNBaseEntity&) = delete;
    _QNBaseEntity& operator=(const _QNBaseEntity&) = delete;
    virtual ~_QNBaseEntity();

    // Ignored for null, itself, or a satellite already attached here; a satellite of another planet
    // leaves that planet first.
    virtual void AddSatellite(_QNBaseEntity* satellite);
    // The satellite's planet must be this entity (fatal otherwise). Deletes its callbacks here.
    virtual void RemoveSatellite(_QNBaseEntity* satellite);
    // Takes ownership of the callback; replaces the satellite's earlier callback for the event.
    // A free satellite is attached first. With fireNow the callback runs once before returning.
    virtual void Subscribe(_QNBaseEntity* satellite, _QNPlanetaryCallback* callback, int eventId, bool fireNow);
    virtual void Unsubscribe(_QNBaseEntity* satellite, int eventId);
    // Calls the event's callbacks in ascending order of the satellites' addresses. A callback removed
    // during the walk is not called; one added during the walk is called from the next notify on.
    virtual void Notify(int eventId, void* argument);

    _QNBaseEntity* GetPlanet() const { return _planet; }
    _QNBaseEntity* SetFlag(uint64_t mask, bool on);
    uint64_t GetFlags() const { return _flags; }
    bool HasFlag(uint64_t mask) const { return (_flags & mask) != 0; }
    const std::set<_QNBaseEntity*>& GetSatellites() const { return _satellites; }

protected:
    uint64_t _flags = 0;

private:
    using Listeners = std::map<_QNBaseEntity*, _QNPlanetaryCallback*>;

    // Deletes the callback now, or after the outermost notify of this entity when one is running,
    // so a callback that unsubscribes itself is never deleted under its own feet.
    void Discard(_QNPlanetaryCallback* callback);
    // Runs walk(destroyed), which invokes callbacks that may destroy this entity and must stop as
    // soon as `destroyed` is set; the callers touch nothing of the entity after it.
    template <typename Walk>
    void RunCallbacks(Walk&& walk);
    void DropListener(_QNBaseEntity* satellite);

    std::set<_QNBaseEntity*> _satellites;
    _QNBaseEntity* _planet = nullptr;
    std::map<int, Listeners> _listeners;

    // Entities that listen here without being satellites, and the planets this entity listens to
    // without being their satellite: each side forgets the other when it dies, so no callback
    // outlives its satellite and nobody calls into a dead planet.
    std::set<_QNBaseEntity*> _foreignListeners;
    std::set<_QNBaseEntity*> _foreignPlanets;

    int _notifyDepth = 0;
    std::vector<_QNPlanetaryCallback*> _discarded;
    bool* _destroyedFlag = nullptr;
};
