#pragma once

#include "QNBaseAffector.h"

// Gives a particle that has not turned yet a random start angle and spin.
class _QNRotationAffector : public _QNBaseAffector
{
public:
    _QNRotationAffector(float angleMin = 0.0f, float angleMax = 0.0f, float spinMin = 0.0f, float spinMax = 0.0f)
        : _QNBaseAffector(kRotation), startAngle{angleMin, angleMax}, spin{spinMin, spinMax}
    {
    }

    void Apply(_QNParticle& particle, float seconds) override;

    float startAngle[2];  // degrees
    float spin[2];        // turns per second
};
