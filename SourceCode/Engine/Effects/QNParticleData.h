#pragma once

// What an affector keeps per particle under a name; owned by the particle.
struct _QNParticleData
{
    virtual ~_QNParticleData() = default;
};
