/*
 * Treats an angle of exactly 0 as not yet started, so a turned particle keeps its angle and spin.
 */
#include "QNRotationAffector.h"

#include "QNParticle.h"
#include "QNRandom.h"

void _QNRotationAffector::Apply(_QNParticle& particle, float seconds)
{
    (void)seconds;
    if (particle.angle != 0.0f)
        return;
    particle.angle = RandomRange(startAngle[0], startAngle[1]);
    particle.spin = RandomRange(spin[0], spin[1]);
}
