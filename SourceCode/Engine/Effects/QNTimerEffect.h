#pragma once

#include "QNBaseParticleEffect.h"

class _QNColorInterpolationAffector;
class _QNRadialZigzagAffector;

// Lights running round a turn clock, placed with its origin at the clock's centre: blink style
// (soft blinks trailing the hand) or sparkle style (sparks at the hand). Its owner switches it on
// with Restart and off with StopEmitting, and calls SetProgress as the clock runs.
class _QNTimerEffect : public _QNBaseParticleEffect
{
public:
    _QNTimerEffect(bool blinkStyle, float radiusMin, float radiusMax);

    // progress 0 to 1 round the clock from the top, clockwise; warning turns the lights red.
    void SetProgress(bool warning, float progress, float secondsLeft);
    void Restart();
    void StopEmitting() { SetEmitting(false); }

    // Where the animation-time factor comes from: the application root installs the current
    // game's (tests put in their own); without a source, or with a factor of 0, it is 1.
    using SpeedFactorSource = float (*)();
    static void SetSpeedFactorSource(SpeedFactorSource source);

    _QNParticleEmitter* GetEmitter() const { return _emitter; }
    _QNRadialZigzagAffector* GetZigzag() const { return _zigzag; }
    _QNColorInterpolationAffector* GetColors() const { return _colors; }

private:
    bool _blinkStyle;
    float _radius[2];
    _QNParticleEmitter* _emitter = nullptr;
    _QNRadialZigzagAffector* _zigzag = nullptr;
    _QNColorInterpolationAffector* _colors = nullptr;
};
