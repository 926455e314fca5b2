/*
 * Base for changes to single particles: the particle effect asks Acts with a particle's age and
 * calls Apply for that step only when it agrees.
 */
#pragma once

#include <limits>

struct _QNParticle;

// Changes living particles while their age lies in [startAge, endAge).
class _QNBaseAffector
{
public:
    enum Kind
    {
        kScale = 2,
        kRotation = 4,
        kColorInterpolation = 5,
        kRadialForce = 6,
        kRadialZigzag = 7,
    };

    explicit _QNBaseAffector(int affectorKind) : kind(affectorKind) {}
    virtual ~_QNBaseAffector() = default;

    virtual void Apply(_QNParticle& particle, float seconds);

    bool Acts(float age) const { return startAge <= age && age < endAge; }

    int kind;
    float startAge = 0.0f;
    // With both defaults the affector acts from birth with no practical end.
    float endAge = std::numeric_limits<float>::max();
};
