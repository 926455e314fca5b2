/*
 * Turns the target by speed times dt on each update. OnStart may work out a braking ramp, which
 * Update follows until the angle to go is used up.
 */
#include "QNGUIRotateAnimation.h"

#include "QNGUIComponent.h"

#include <algorithm>
#include <cmath>

void _QNGUIRotateAnimation::OnStart()
{
    if (!_stopAtAngle || _startSpeed == 0.0f || _endSpeed != 0.0f)
        return;
    double start = _startSpeed, end = _endSpeed;
    double distance = std::fabs(_angleToGo + start * 3.0 / 360.0);
    if (distance == 0.0)
        return;  // nowhere to decelerate over: no ramp
    // From v² = u² + 2as: a start speed of 90 with 180 to go gives a distance of 180.75, a
    // deceleration of about -22.4 and a ramp of about 4.02 seconds.
    double deceleration = (end * end - start * start) / (2.0 * distance);
    _rampDuration = _rampCountdown = static_cast<float>(std::fabs(start / deceleration));
}

bool _QNGUIRotateAnimation::Update(float dt)
{
    if (!_QNGUIBaseAnimation::Update(dt) || !_target)
        return false;
    if (_rampCountdown > 0.0f)
    {
        _rampCountdown = std::max(_rampCountdown - dt, 0.0f);
        float m = _rampCountdown / _rampDuration;
        float e = _easing == kEasingSquareRoot ? std::sqrt(m) : EaseRemaining(_easing, m, _p1, _p2);
        _speed = _startSpeed + (1.0f - e) * (_endSpeed - _startSpeed);
    }
    float step = _speed * dt;
    if (_stopAtAngle)
    {
        _angleToGo -= step;
        // The sign tests catch a step past the target in either direction; the exact final angle
        // then replaces the overshoot.
        if (_speed == 0.0f || (_speed > 0.0f && _angleToGo < 0.0f) || (_speed < 0.0f && _angleToGo > 0.0f))
        {
            _speed = 0.0f;
            _target->SetRotation(_finalAngle);
            Finish();
            return true;
        }
    }
    _target->SetRotation(_target->GetRotation() + step);
    return true;
}
