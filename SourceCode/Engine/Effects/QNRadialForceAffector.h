#pragma once

#include "QNBaseAffector.h"

// Mode 0: an oscillating push, one turn per second, with the amplitudes `center`. Mode 1: the
// particle circles the origin at its first distance from `center`. Other modes do nothing.
class _QNRadialForceAffector : public _QNBaseAffector
{
public:
    static constexpr const char* kDataName = "radial_force";

    _QNRadialForceAffector() : _QNBaseAffector(kRadialForce) {}

    void Apply(_QNParticle& particle, float seconds) override;

    float center[2] = {0.0f, 0.0f};  // centre, or the two amplitudes in mode 0
    int mode = 0;
    float startAngle = 0.0f;    // degrees
    float angularSpeed = 0.0f;  // degrees per second
};
