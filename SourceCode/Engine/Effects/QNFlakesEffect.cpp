/*
 * Makes slow glowing particles, either from scattered points or from the effect's whole rectangle.
 * The constructor sets only the look; nothing is emitted until one of the public Add calls builds
 * its emitters through MakeEmitter and finishes with AddFade. Emitter positions and rectangles are
 * copied from the size at the call, so a later resize does not move them.
 */
#include "QNFlakesEffect.h"

#include "QNColorInterpolationAffector.h"
#include "QNDevicePair.h"
#include "QNRadialForceAffector.h"
#include "QNRandom.h"

_QNFlakesEffect::_QNFlakesEffect()
{
    SetTexture("particle_round.png");
    const float factor = TabletOrPhone(6.0f, 4.0f);
    SetParticleSizeFactor(factor, factor);
    SetMaxParticles(10);
    SetBlend(GL_DST_ALPHA, GL_ONE);
}

float _QNFlakesEffect::DrawSpeed()
{
    // The pair serves as a plain tablet test; choosing between the two calls draws one random
    // number, where passing both as arguments would draw two.
    return TabletOrPhone(true, false) ? RandomRange(2.0f, 8.0f) : RandomRange(1.4f, 6.0f);
}

// The rate must be above zero, because the accumulator is preloaded with one emission interval: 5
// s at a rate of 0.2.
_QNParticleEmitter* _QNFlakesEffect::MakeEmitter(int shape, float rate, float speed)
{
    auto* e = new _QNParticleEmitter(shape);
    e->spread = _spread;
    e->rate = rate;
    e->size[0] = 0.6f;
    e->size[1] = 1.2f;
    e->direction[0] = _direction[0];
    e->direction[1] = _direction[1];
    // Equal bounds give all particles of one emitter the same speed and a life of exactly 4 s.
    e->speed[0] = e->speed[1] = speed;
    e->life[0] = e->life[1] = 4.0f;
    // The first particle comes at once.
    e->accumulator = 1.0f / rate;
    AddEmitter(e);
    return e;
}

void _QNFlakesEffect::AddFade(float r, float g, float b, float a)
{
    auto* color = new _QNColorInterpolationAffector;
    color->SetStage(0, 0, 0, 0, 0, 0.0f);
    color->SetStage(1, r, g, b, a, 0.1f);
    // Repeating the colour makes the rate of change about zero, which is the hold. With _holdTime
    // 0.8 and a 4 s life the flake appears within 0.4 s, holds until 3.2 s and then fades.
    color->SetStage(2, r, g, b, a, _holdTime);
    color->SetStage(3, 0, 0, 0, 0, 1.0f);
    AddAffector(color);
    // One non-zero amplitude is enough for a wobble along that axis.
    if (_wobble[0] != 0.0f || _wobble[1] != 0.0f)
    {
        auto* wobble = new _QNRadialForceAffector;
        wobble->mode = 0;
        wobble->center[0] = _wobble[0];
        wobble->center[1] = _wobble[1];
        AddAffector(wobble);
    }
}

void _QNFlakesEffect::AddSparkles(int count, float r, float g, float b, float a)
{
    // A count of zero adds no emitter, but the fade is still added.
    for (int i = 0; i < count; ++i)
    {
        // Each sparkle at its own place and pace.
        float x = 0.0f, y = 0.0f;
        RandomPointInRect(0.0f, 0.0f, GetWidth(), GetHeight(), x, y);
        const float rate = RandomRange(0.2f, 0.5f);
        _QNParticleEmitter* e = MakeEmitter(_QNParticleEmitter::kPoint, rate, DrawSpeed() * _speedFactor);
        e->offset[0] = x;
        e->offset[1] = y;
    }
    AddFade(r, g, b, a);
}

void _QNFlakesEffect::AddFrameGlow(float r, float g, float b, float a)
{
    // At 2.5 a second and 4 s of life, 10 flakes live at once, exactly the cap set in the
    // constructor.
    _QNParticleEmitter* e = MakeEmitter(_QNParticleEmitter::kRectangle, 2.5f, DrawSpeed() * _speedFactor);
    e->rectangle[2] = GetWidth();
    e->rectangle[3] = GetHeight();
    AddFade(r, g, b, a);
}

void _QNFlakesEffect::AddFrameGlowFixedSpeed(float r, float g, float b, float a)
{
    // Neither DrawSpeed nor _speedFactor plays a part here.
    _QNParticleEmitter* e = MakeEmitter(_QNParticleEmitter::kRectangle, 2.5f, TabletOrPhone(8.0f, 4.0f));
    e->rectangle[2] = GetWidth();
    e->rectangle[3] = GetHeight();
    AddFade(r, g, b, a);
}
