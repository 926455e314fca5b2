#pragma once

#include "QNBaseAffector.h"

// Grows (or, with a negative speed, shrinks down to nothing) both scale components.
class _QNScaleAffector : public _QNBaseAffector
{
public:
    explicit _QNScaleAffector(float speed = 0.0f) : _QNBaseAffector(kScale), scaleSpeed(speed) {}

    void Apply(_QNParticle& particle, float seconds) override;

    float scaleSpeed;  // per second
};
