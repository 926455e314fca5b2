#pragma once

#include "QNBaseParticleEffect.h"

// Slow glowing flakes: sparkles at fixed places or a glow drifting off a frame. Its creator sets the
// fields below, sizes the effect and then adds sparkles or glows; each call adds its own emitters
// and affectors, reading the fields as they are then.
class _QNFlakesEffect : public _QNBaseParticleEffect
{
public:
    _QNFlakesEffect();

    void AddSparkles(int count, float r, float g, float b, float a);
    void AddFrameGlow(float r, float g, float b, float a);
    void AddFrameGlowFixedSpeed(float r, float g, float b, float a);

    float _speedFactor = 1.0f;
    float _spread = 0.0f;  // degrees
    float _direction[2] = {0.0f, 0.0f};
    float _wobble[2] = {0.0f, 0.0f};
    // How long the colour holds, as a fraction of the life; between 0.1 and 1 (with 0 the colour
    // never fades out again).
    float _holdTime = 0.0f;

private:
    _QNParticleEmitter* MakeEmitter(int shape, float rate, float speed);
    void AddFade(float r, float g, float b, float a);
    static float DrawSpeed();
};
