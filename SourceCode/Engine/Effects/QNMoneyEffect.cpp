/*
 * Sends one burst of particles along curves from a start to an end point. The constructor prepares
 * everything but the path, whose points stay zero until SetFlight writes them into the emitter, so
 * SetFlight belongs before the burst begins. NextFrame picks the picture from the texture's
 * frames.
 */
#include "QNMoneyEffect.h"

#include "QNColorInterpolationAffector.h"
#include "QNDevicePair.h"
#include "QNRandom.h"

_QNMoneyEffect::_QNMoneyEffect()
{
    SetTexture("particle_gems.png");
    SetFrameGrid(4, 2, 2);
    const float factor = TabletOrPhone(34.0f, 17.0f);
    SetParticleSizeFactor(factor, factor);
    SetMaxParticles(100);
    SetNewParticlesFirst(true);

    _emitter = new _QNParticleEmitter(_QNParticleEmitter::kPoint);
    // Over 2.8 s this makes about 140 particles; with lives up to 1.5 s at most about 75 exist
    // together, under the cap of 100.
    _emitter->rate = 50.0f;
    _emitter->size[0] = 0.7f;
    _emitter->size[1] = 1.0f;
    _emitter->life[0] = 1.0f;
    _emitter->life[1] = 1.5f;
    _emitter->SetFollowsPath(true, 1.5f);
    // Given at once: it emits for 2.8 s and, with no pause range, stops for good.
    _emitter->activeLength = 2.8f;
    AddEmitter(_emitter);

    auto* color = new _QNColorInterpolationAffector;
    color->SetStage(0, 0, 0, 0, 0, 0.0f);
    color->SetStage(1, 255, 255, 255, 255, 0.1f);
    color->SetStage(2, 255, 255, 255, 255, 0.95f);
    color->SetStage(3, 0, 0, 0, 0, 1.0f);
    AddAffector(color);
}

void _QNMoneyEffect::SetFlight(float sx, float sy, float ex, float ey, float cx, float cy)
{
    const float start[4] = {sx, sy, sx, sy}, end[4] = {ex, ey, ex, ey};
    // Start and end have equal bounds and so are fixed; just the control point's y varies, between
    // cy and 300 (tablet) or 150 (phone) less.
    const float control[4] = {cx, cy, cx, cy - TabletOrPhone(300.0f, 150.0f)};
    for (int i = 0; i < 4; ++i)
    {
        _emitter->pathStart[i] = start[i];
        _emitter->pathEnd[i] = end[i];
        _emitter->pathControl[i] = control[i];
    }
}

int _QNMoneyEffect::NextFrame()
{
    const float u = RandomFloat();
    const bool b = RandomBool();
    if (u > 0.1f)
        return b ? 0 : 1;
    return b ? 2 : 3;
}
