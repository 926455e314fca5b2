/*
 * Replaces a particle's position at each step with a point computed from its own angle and
 * distance, kept in a record on the particle. The first Apply draws the random parts of that
 * record, and later calls advance it. The base angle and radius bounds are read from the affector
 * each time, so changing them also moves particles already alive.
 */
#include "QNRadialZigzagAffector.h"

#include "QNMath.h"
#include "QNParticle.h"
#include "QNRandom.h"

#include <cmath>
#include <memory>

namespace {

struct Zigzag : _QNParticleData
{
    float angleOffset = 0.0f;
    bool angleUp = true;
    float angularSpeed = 0.0f;
    float radiusSpeed = 0.0f;
    bool radiusOut = true;
    float radius = 0.0f;
};

}  // namespace

void _QNRadialZigzagAffector::Apply(_QNParticle& particle, float seconds)
{
    auto* state = static_cast<Zigzag*>(particle.GetData(kDataName));
    if (!state)
    {
        auto made = std::make_unique<Zigzag>();
        made->angularSpeed = RandomRange(angularSpeed[0], angularSpeed[1]);
        made->radiusSpeed = radiusSpeed;
        // A random first direction keeps particles from swinging in step.
        made->radiusOut = RandomBool();
        made->radius = RandomRange(radius[0], radius[1]);
        state = made.get();
        particle.SetData(kDataName, std::move(made));
    }
    // The speed grows on the way back too. From 8 degrees per second with an acceleration of 14, a
    // 0.1 s step gives 9.4 and a turn of 0.94 degrees.
    state->angularSpeed += angularAcceleration * seconds;
    const float step = state->angularSpeed * seconds;
    if (state->angleUp)
    {
        state->angleOffset += step;
        if (baseAngle + state->angleOffset > 270.0f)
        {
            // Only the offset is stored, so the limit is expressed relative to the base. A base of
            // 275 gives an offset of -5, placing the particle at 270 at once.
            state->angleOffset = 270.0f - baseAngle;
            state->angleUp = false;
        }
    }
    else
    {
        state->angleOffset -= step;
    }
    if (state->radiusOut)
    {
        state->radius += state->radiusSpeed * seconds;
        if (state->radius >= radius[1])
        {
            // With equal bounds the direction flips at each step and the distance stays put.
            state->radius = radius[1];
            state->radiusOut = false;
        }
    }
    else
    {
        state->radius -= state->radiusSpeed * seconds;
        if (state->radius <= radius[0])
        {
            state->radius = radius[0];
            state->radiusOut = true;
        }
    }
    const float radians = (baseAngle + state->angleOffset) * kQNPi / 180.0f;
    particle.position[0] = state->radius * std::cos(radians);
    particle.position[1] = state->radius * std::sin(radians);
}
