#pragma once

#include "QNBaseAffector.h"

// Carries a particle along an arc around the effect's origin: its angle sweeps up from the base
// angle (accelerating) until 270 degrees and then back, while its distance swings between the
// radius bounds.
class _QNRadialZigzagAffector : public _QNBaseAffector
{
public:
    static constexpr const char* kDataName = "zigzag";

    _QNRadialZigzagAffector() : _QNBaseAffector(kRadialZigzag) {}

    void Apply(_QNParticle& particle, float seconds) override;

    float center[2] = {0.0f, 0.0f};  // not read: the arc is around the effect's origin
    float radius[2] = {0.0f, 0.0f};
    float baseAngle = 0.0f;  // degrees
    float radiusSpeed = 0.0f;  // per second
    float angularSpeed[2] = {0.0f, 0.0f};  // degrees per second
    float angularAcceleration = 0.0f;  // degrees per second squared
};
