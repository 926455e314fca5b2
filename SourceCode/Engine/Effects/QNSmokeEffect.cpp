/*
 * Emits puffs from a point that fade in and out while they grow and slowly turn. The constructor
 * leaves the effect ready to run; SetScale later rewrites the emitter's size range, from which new
 * particles draw their size.
 */
#include "QNSmokeEffect.h"

#include "QNColorInterpolationAffector.h"
#include "QNDevicePair.h"
#include "QNRotationAffector.h"
#include "QNScaleAffector.h"

_QNSmokeEffect::_QNSmokeEffect()
{
    SetTexture("particle_smoke.png");
    const float factor = TabletOrPhone(100.0f, 50.0f);
    SetParticleSizeFactor(factor, factor);
    SetMaxParticles(16);
    SetNewParticlesFirst(true);
    SetBlend(GL_DST_ALPHA, GL_ONE);

    _emitter = new _QNParticleEmitter(_QNParticleEmitter::kPoint);
    _emitter->spread = 30.0f;
    // At 14 a second and up to 1.1 s of life about 15 puffs overlap, just within the cap of 16.
    _emitter->rate = 14.0f;
    _emitter->direction[1] = 1.0f;
    _emitter->speed[0] = TabletOrPhone(55.0f, 30.0f);
    _emitter->speed[1] = TabletOrPhone(65.0f, 35.0f);
    _emitter->life[0] = 1.0f;
    _emitter->life[1] = 1.1f;
    AddEmitter(_emitter);

    auto* color = new _QNColorInterpolationAffector;
    color->SetStage(0, 0, 0, 0, 0, 0.0f);
    color->SetStage(1, 45, 45, 45, 255, 0.4f);
    color->SetStage(2, 0, 0, 0, 0, 1.0f);
    AddAffector(color);
    // From a scale of 1, a puff reaches 1.85 after one second.
    AddAffector(new _QNScaleAffector(0.85f));
    AddAffector(new _QNRotationAffector(0.0f, 359.0f, -0.2f, 0.2f));
}

void _QNSmokeEffect::SetScale(float scale)
{
    // Starting from the base range keeps repeated calls from compounding: calling with 2 twice
    // still gives 1.8 to 2.0.
    _emitter->size[0] = _baseSize[0] * scale;
    _emitter->size[1] = _baseSize[1] * scale;
}
