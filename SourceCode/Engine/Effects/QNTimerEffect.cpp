/*
 * Shows sparks at the moving end of a circular progress display, in one of two styles chosen at
 * construction. The constructor builds one emitter and its affectors and keeps pointers to those
 * that change. SetProgress then rewrites them in place, so it has to be called again as time
 * passes. The speed factor source is shared by all timer effects and is asked at each SetProgress.
 */
#include "QNTimerEffect.h"

#include "QNColorInterpolationAffector.h"
#include "QNDevicePair.h"
#include "QNMath.h"
#include "QNRadialZigzagAffector.h"
#include "QNRandom.h"
#include "QNRotationAffector.h"
#include "QNScaleAffector.h"

#include <algorithm>
#include <cmath>

namespace {

_QNTimerEffect::SpeedFactorSource s_speedFactor = nullptr;

float SpeedFactor()
{
    const float factor = s_speedFactor ? s_speedFactor() : 1.0f;
    // Zero is replaced by 1 because SetProgress divides by the result.
    return factor == 0.0f ? 1.0f : factor;
}

}  // namespace

void _QNTimerEffect::SetSpeedFactorSource(SpeedFactorSource source)
{
    // Running effects notice a new source at their next SetProgress; null brings back the factor
    // 1.
    s_speedFactor = source;
}

_QNTimerEffect::_QNTimerEffect(bool blinkStyle, float radiusMin, float radiusMax)
    : _blinkStyle(blinkStyle), _radius{radiusMin, radiusMax}
{
    if (blinkStyle)
    {
        SetTexture("particle_blink.png");
        SetParticleSizeFactor(6.0f, 6.0f);
        SetMaxParticles(30);
        SetBlend(GL_DST_ALPHA, GL_ONE);
    }
    else
    {
        SetTexture("particle_sparkle.png");
        const float factor = TabletOrPhone(10.0f, 6.0f);
        SetParticleSizeFactor(factor, factor);
        SetMaxParticles(15);
        SetBlend(GL_ONE, GL_ONE);
    }
    SetNewParticlesFirst(true);

    _emitter = new _QNParticleEmitter(_QNParticleEmitter::kPoint);
    _emitter->spread = 0.0f;
    _emitter->size[0] = blinkStyle ? 0.4f : 0.3f;
    _emitter->size[1] = 1.6f;
    AddEmitter(_emitter);

    _colors = new _QNColorInterpolationAffector;
    _zigzag = new _QNRadialZigzagAffector;
    _zigzag->radius[0] = radiusMin;
    _zigzag->radius[1] = radiusMax;
    AddAffector(_colors);
    AddAffector(_zigzag);
    if (blinkStyle)
    {
        _zigzag->radiusSpeed = 30.0f;
        _zigzag->angularAcceleration = 14.0f;
        AddAffector(new _QNRotationAffector(0.0f, 360.0f, -0.05f, 0.05f));
    }
    else
    {
        // This style leaves the angular speed and acceleration at zero, so its sparks stay at the
        // base angle and swing only in distance.
        _zigzag->radiusSpeed = 5.0f;
        AddAffector(new _QNRotationAffector(0.0f, 360.0f, -0.15f, 0.15f));
        AddAffector(new _QNScaleAffector(1.2f));
    }
    // With no seconds left both life bounds are 0, so a real SetProgress must follow before sparks
    // can last.
    SetProgress(false, 1.0f, 0.0f);
}

void _QNTimerEffect::SetProgress(bool warning, float progress, float secondsLeft)
{
    const float pace = SpeedFactor();
    // Progress 0 gives -90 degrees, 0.5 gives 90 and 1 gives 270, the angle at which the zigzag
    // turns back.
    const float angle = progress * 360.0f - 90.0f;
    if (_blinkStyle)
    {
        // With 5 s left and a pace of 1, lives run from 1.5 to 5 s. A pace of 2 doubles them and
        // halves the rate, so the number alive stays about the same.
        _emitter->life[0] = std::min(secondsLeft, 1.5f) * pace;
        _emitter->life[1] = std::min(secondsLeft, 8.0f) * pace;
        _emitter->rate = 6.0f / pace;
        _zigzag->angularSpeed[0] = 1.0f / pace;
        _zigzag->angularSpeed[1] = 8.0f / pace;
        _zigzag->baseAngle = angle + 5.0f;
        // A warning turns the greenish 187, 255, 171 into the reddish 255, 171, 171.
        const float green = warning ? 171.0f : 255.0f, red = warning ? 255.0f : 187.0f;
        _colors->SetStage(0, 0, 0, 0, 0, 0.0f);
        _colors->SetStage(1, red, green, 171, 140, 0.05f);
        _colors->SetStage(2, red, green, 171, 140, 0.7f);
        // A short change to near-opaque white comes just before the fade.
        _colors->SetStage(3, 255, 255, 255, 220, 0.75f);
        _colors->SetStage(4, 0, 0, 0, 0, 1.0f);
    }
    else
    {
        // Here the pace alters only the rate, not the lives.
        _emitter->life[0] = std::min(secondsLeft, 1.0f);
        _emitter->life[1] = std::min(secondsLeft, 2.0f);
        _emitter->rate = 20.0f / pace;
        _zigzag->baseAngle = angle - 1.0f;
        const float green = warning ? 171.0f : 255.0f, red = warning ? 255.0f : 187.0f;
        _colors->SetStage(0, 0, 0, 0, 0, 0.0f);
        _colors->SetStage(1, red, green, 171, 255, 0.05f);
        _colors->SetStage(2, red, green, 171, 255, 0.75f);
        _colors->SetStage(3, 0, 0, 0, 0, 1.0f);
    }
    // This is only the birth place: the zigzag's first Apply moves the spark to a distance of its
    // own, drawn from the same bounds.
    const float r = RandomRange(_radius[0], _radius[1]);
    const float radians = angle * kQNPi / 180.0f;
    _emitter->offset[0] = r * std::cos(radians);
    _emitter->offset[1] = r * std::sin(radians);
}

void _QNTimerEffect::Restart()
{
    // Leftovers of a stopped run are cleared, while a run still emitting keeps its sparks and
    // simply goes on.
    if (!IsEmitting())
        RemoveAllParticles();
    SetEmitting(true);
}
