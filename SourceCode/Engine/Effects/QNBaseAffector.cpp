/*
 * Supplies the default Apply, which leaves the particle unchanged.
 */
#include "QNBaseAffector.h"

void _QNBaseAffector::Apply(_QNParticle& particle, float seconds)
{
    (void)particle;
    (void)seconds;
}
