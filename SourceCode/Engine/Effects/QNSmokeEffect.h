#pragma once

#include "QNBaseParticleEffect.h"

// A grey puff rising from the effect's origin.
class _QNSmokeEffect : public _QNBaseParticleEffect
{
public:
    _QNSmokeEffect();

    // Scales the puffs, not the component: the particle sizes become the base range times it.
    void SetScale(float scale) override;

    _QNParticleEmitter* GetEmitter() const { return _emitter; }

private:
    float _baseSize[2] = {0.9f, 1.0f};
    _QNParticleEmitter* _emitter = nullptr;
};
