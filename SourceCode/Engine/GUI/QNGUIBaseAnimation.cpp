#include "QNGUIBaseAnimation.h"

#include "QNCallback.h"
#include "QNGUIComponent.h"
#include "QNMath.h"

#include <algorithm>
#include <cmath>

float EaseRemaining(int mode, float m, float p1, float p2)
{
    switch (mode)
    {
    case kEasingOut:
        return std::pow(m, 1.8f);
    case kEasingSpring:
        return 1.0f - DampedOscillation(1.0f - m, p1, p2);
    default:
        return m;
    }
}

_QNGUIBaseAnimation::~_QNGUIBaseAnimation()
{
    delete _completion;
}

bool _QNGUIBaseAnimation::Update(float dt)
{
    if (_delayCountdown > 0.0f)
    {
        _delayCountdown -= dt;
        if (_delayCountdown > 0.0f)
        {
            if (!_started)
                return false;
        }
        else
        {
            // The part of the frame after the delay ran out counts against the duration.
            dt = -_delayCountdown;
            _delayCountdown = 0.0f;
            if (!Start())
                return false;
        }
    }
    if (_remaining <= 0.0f)
        return true;  // no duration: the animation holds or runs on until stopped
    _remaining = std::max(_remaining - dt, 0.0f);
    if (_remaining > 0.0f)
        return true;
    Finish();
    return false;
}

bool _QNGUIBaseAnimation::Start()
{
    _started = true;
    // Captured even when finishing at once, so an end state that restores (a pulse) restores what
    // the target really showed.
    OnStart();
    if (_duration == 0.0f)
    {
        Finish();
        return false;
    }
    return true;
}

void _QNGUIBaseAnimation::SetDuration(float seconds)
{
    _duration = seconds;
    _remaining = seconds;
}

void _QNGUIBaseAnimation::Finish()
{
    if (_target && _started)
    {
        ApplyFinal();
        if (!_silent && _hideTargetAtEnd)
            _target->_visible = false;
    }
    if (!_done)
    {
        _done = true;
        if (_target)
            _target->CountAnimation(false);
    }
    // Last: the completion may delete the target, or start new animations on it.
    if (!_silent && _completion)
        _completion->Invoke(this);
}

void _QNGUIBaseAnimation::FinishSilently()
{
    if (_done || _silent)
        return;
    _silent = true;
    Finish();
}

void _QNGUIBaseAnimation::Cancel()
{
    if (_done)
        return;
    _done = true;
    if (_target)
        _target->CountAnimation(false);
}

_QNGUIBaseAnimation* _QNGUIBaseAnimation::SetTarget(_QNGUIComponent* target)
{
    if (target == _target)
        return this;
    _target = target;
    if (_target)
        _target->CountAnimation(true);
    return this;
}

_QNGUIBaseAnimation* _QNGUIBaseAnimation::SetCompletion(_QNCallback* completion)
{
    if (completion != _completion)
        delete _completion;
    _completion = completion;
    return this;
}

void _QNGUIBaseAnimation::SetDelay(float seconds)
{
    _delay = std::max(seconds, kMinDelay);
    _delayCountdown = _delay;
}

bool _QNGUIBaseAnimation::IsRunnable() const
{
    return !_done && _target && _target->_visible;
}
