#pragma once

#include "AnimationState.h"

// Forwards the events of a track entry to a member function of the target.
template <class T>
class _QNAnimationCallback : public skel::AnimationStateListenerObject
{
public:
    using Method = void (T::*)(skel::AnimationState*, skel::EventType, skel::TrackEntry*, skel::Event*);

    _QNAnimationCallback(T* target, Method method) : _target(target), _method(method) {}

    // The target may free this listener inside the call: nothing of it is touched afterwards.
    void callback(skel::AnimationState* state, skel::EventType type, skel::TrackEntry* entry, skel::Event* event) override
    {
        if (_target && _method)
            (_target->*_method)(state, type, entry, event);
    }

private:
    T* _target;
    Method _method;
};
