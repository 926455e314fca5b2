/*
 * Changes scale by a fixed amount per second, stopping at zero so that it never turns negative.
 */
#include "QNScaleAffector.h"

#include "QNParticle.h"

#include <algorithm>

void _QNScaleAffector::Apply(_QNParticle& particle, float seconds)
{
    for (float& s : particle.scale)
        s = std::max(0.0f, s + scaleSpeed * seconds);
}
