/*
 * Moves a particle in one of two ways: mode 0 adds to its velocity, while mode 1 overwrites its
 * position from an orbit record that the first Apply stores on the particle.
 */
#include "QNRadialForceAffector.h"

#include "QNMath.h"
#include "QNParticle.h"

#include <cmath>
#include <memory>

namespace {

struct Orbit : _QNParticleData
{
    float angle = 0.0f;  // degrees
    float radius = 0.0f;
};

}  // namespace

void _QNRadialForceAffector::Apply(_QNParticle& particle, float seconds)
{
    if (mode == 0)
    {
        // At an age of 0.25 s the turn is a quarter circle, so the push is wholly along y.
        const float turn = 2.0f * kQNPi * particle.age;
        particle.velocity[0] += center[0] * std::cos(turn) * seconds;
        particle.velocity[1] += center[1] * std::sin(turn) * seconds;
        return;
    }
    if (mode != 1)
        return;
    // The cast holds only while nothing else stores a different type under this name.
    auto* orbit = static_cast<Orbit*>(particle.GetData(kDataName));
    if (!orbit)
    {
        auto made = std::make_unique<Orbit>();
        made->angle = startAngle;
        // Measured once, before the position is first overwritten below.
        made->radius = std::hypot(particle.position[0] - center[0], particle.position[1] - center[1]);
        // The pointer is taken before the move, which leaves `made` empty.
        orbit = made.get();
        particle.SetData(kDataName, std::move(made));
    }
    orbit->angle += angularSpeed * seconds;
    const float radians = orbit->angle * kQNPi / 180.0f;
    particle.position[0] = orbit->radius * std::cos(radians);
    particle.position[1] = orbit->radius * std::sin(radians);
}
