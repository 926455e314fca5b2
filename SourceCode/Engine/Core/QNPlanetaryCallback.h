/*
 * Lets an entity report events through one abstract interface, whatever class the listener has.
 * The template forwards Invoke to a member function of its target.
 */
#pragma once

class _QNBaseEntity;

// The listener an entity (the planet) calls when it notifies one of its events.
class _QNPlanetaryCallback
{
public:
    virtual ~_QNPlanetaryCallback() = default;
    virtual void Invoke(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument) = 0;
    virtual void* GetTarget() const = 0;
};

template <class T>
class _QNDefaultPlanetaryCallback : public _QNPlanetaryCallback
{
public:
    using Method = void (T::*)(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument);

    // The target is held as a plain pointer and not deleted here, so it must outlive the calls to
    // Invoke.
    _QNDefaultPlanetaryCallback(T* target, Method method) : _target(target), _method(method) {}

    void Invoke(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument) override
    {
        if (_target && _method)
            (_target->*_method)(planet, satellite, eventId, argument);
    }
    void* GetTarget() const override { return _target; }

private:
    T* _target;
    Method _method;
};
