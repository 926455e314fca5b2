/*
 * Emits slow specks from a disc; they fade in and shrink away. All setup happens in the
 * constructor, and the emitter remains reachable through GetEmitter for later changes.
 */
#include "QNSpeckEffect.h"

#include "QNColorInterpolationAffector.h"
#include "QNDevicePair.h"
#include "QNScaleAffector.h"

_QNSpeckEffect::_QNSpeckEffect()
{
    SetTexture("particle_round.png");
    const float factor = TabletOrPhone(16.0f, 10.0f);
    SetParticleSizeFactor(factor, factor);
    SetMaxParticles(10);
    SetNewParticlesFirst(true);
    SetBlend(GL_DST_ALPHA, GL_ONE);

    _emitter = new _QNParticleEmitter(_QNParticleEmitter::kCircle);
    _emitter->radius = TabletOrPhone(70.0f, 20.0f);
    // The tilt is up to 180 degrees either way, so specks may leave in any direction.
    _emitter->spread = 360.0f;
    // Ten a second living 3 s or more would make at least 30 specks, so the cap of 10 sets the
    // density.
    _emitter->rate = 10.0f;
    _emitter->size[0] = 0.8f;
    _emitter->size[1] = 1.4f;
    _emitter->direction[1] = 1.0f;
    _emitter->speed[0] = 4.0f;
    _emitter->speed[1] = 7.0f;
    _emitter->life[0] = 3.0f;
    _emitter->life[1] = 4.4f;
    const float low[4] = {0.0f, 246.0f, 255.0f, 255.0f}, high[4] = {255.0f, 0.0f, 168.0f, 255.0f};
    for (int c = 0; c < 4; ++c)
    {
        _emitter->colorMin[c] = low[c];
        _emitter->colorMax[c] = high[c];
    }
    AddEmitter(_emitter);

    auto* color = new _QNColorInterpolationAffector;
    color->SetStage(0, 0, 0, 0, 0, 0.0f);
    color->SetStage(1, 255, 255, 255, 255, 0.2f);
    color->SetStage(2, 255, 255, 255, 255, 0.8f);
    color->SetStage(3, 0, 0, 0, 0, 1.0f);
    AddAffector(color);
    // The scale falls from 1 to 0 in about 1.33 s, before even the shortest life ends, so
    // shrinking rather than the final colour stage ends what is seen.
    AddAffector(new _QNScaleAffector(-0.75f));
}
