#include "QNColorInterpolationAffector.h"

#include "QNParticle.h"

void _QNColorInterpolationAffector::SetStage(int stage, float r, float g, float b, float a, float time)
{
    if (stage < 0 || stage >= kStages)
        return;
    colors[stage][0] = r;
    colors[stage][1] = g;
    colors[stage][2] = b;
    colors[stage][3] = a;
    times[stage] = time;
}

void _QNColorInterpolationAffector::Apply(_QNParticle& particle, float seconds)
{
    (void)seconds;
    const float life = particle.life;
    const float age = particle.age;
    // The first interval holding the age decides; its stage starts once, after the one before it.
    int stage = 0;
    while (stage < kStages && age > life * times[stage])
        ++stage;
    if (stage == kStages || particle.colorStage != stage)
        return;
    particle.colorStage = stage + 1 == kStages ? 0 : stage + 1;
    const float* target = colors[stage];
    const float span = life * (times[stage] - (stage == 0 ? 0.0f : times[stage - 1]));
    if (span <= 0.0f)
    {
        // Nothing to spread the change over (the first stage at time 0): the colour is there at once.
        for (int c = 0; c < 4; ++c)
        {
            particle.color[c] = target[c];
            particle.colorRate[c] = 0.0f;
        }
        return;
    }
    for (int c = 0; c < 4; ++c)
        particle.colorRate[c] = (target[c] - particle.color[c]) / span;
}
