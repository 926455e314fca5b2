#pragma once

#include "QNGUIBaseAnimation.h"

// Turns a component at a speed in degrees per second: for ever (no duration), for a duration, or
// until it has turned a given angle, optionally ramping the speed from a start to an end speed.
// It never puts a rotation back.
class _QNGUIRotateAnimation : public _QNGUIBaseAnimation
{
public:
    _QNGUIRotateAnimation() { _kind = kAnimationRotate; }

    bool Update(float dt) override;
    // With stop-at-angle, a start speed and an end speed of 0: the ramp that decelerates to a
    // stop over the angle to go.
    void OnStart() override;

    // Set directly by creators.
    std::int32_t _easing = kEasingLinear;  // of the ramp; kEasingSquareRoot allowed
    float _p1 = 0.15f;
    float _p2 = 25.0f;
    float _speed = 0.0f;
    float _startSpeed = 0.0f;
    float _endSpeed = 0.0f;
    float _rampCountdown = 0.0f;
    float _rampDuration = 0.0f;
    float _angleToGo = 0.0f;
    float _finalAngle = 0.0f;
    bool _stopAtAngle = false;
};
