/*
 * Makes a component pulse by moving chosen properties to a peak and back in a straight line.
 * OnStart stores the scale, brightness and colour multiplier that ApplyFinal later restores, so it
 * must run before the first Update. A pause follows each pulse, and a full group of pulses adds a
 * group pause, which is counted down first.
 */
#include "QNGUIPulseAnimation.h"

#include "QNGUIComponent.h"

#include <algorithm>

void _QNGUIPulseAnimation::OnStart()
{
    _startScale[0] = _target->GetScaleX();
    _startScale[1] = _target->GetScaleY();
    _startBrightness = _target->GetBrightness();
    const float* multiplier = _target->GetColorMultiplier();
    std::copy(multiplier, multiplier + 4, _startMultiplier);
}

void _QNGUIPulseAnimation::ApplyFinal()
{
    if (_pulseScale)
        _target->SetScaleXY(_startScale[0], _startScale[1]);
    if (_pulseTint || _pulseAlpha)
        _target->SetColorMultiplier(_startMultiplier[0], _startMultiplier[1], _startMultiplier[2], _startMultiplier[3]);
    if (_pulseBrightness)
        _target->SetBrightness(_startBrightness);
}

bool _QNGUIPulseAnimation::Update(float dt)
{
    if (!_QNGUIBaseAnimation::Update(dt))
        return false;
    // Nothing pulses where nobody sees it.
    if (!_target || !_target->_visible || _target->IsCulled() || _period == 0.0f)
        return true;
    if (_groupPauseCountdown > 0.0f)
    {
        _groupPauseCountdown -= dt;
        if (_groupPauseCountdown > 0.0f)
            return true;
    }
    if (_pauseCountdown > 0.0f)
    {
        _pauseCountdown -= dt;
        if (_pauseCountdown > 0.0f)
            return true;
    }
    // Capped at the period, so the equality test below is met at the end of a pulse.
    _phase = std::min(_phase + dt, _period);
    const float half = _period / 2.0f;
    // With a period of 2, w is 0.5 at phase 0.5, 1 at phase 1 and 0.5 again at 1.5.
    const float w = _phase < half ? _phase / half : 1.0f - (_phase - half) / half;
    if (_pulseTint)
        _target->SetColorMultiplier(1.0f + w * _colorAmplitude * _tint[0] / 255.0f,
                                    1.0f + w * _colorAmplitude * _tint[1] / 255.0f,
                                    1.0f + w * _colorAmplitude * _tint[2] / 255.0f, 1.0f);
    else if (_pulseAlpha)
        _target->SetColorMultiplier(1.0f, 1.0f, 1.0f, 1.0f + w * _colorAmplitude);
    if (_pulseBrightness)
        _target->SetBrightness(_startBrightness + w * _brightnessAmplitude);
    if (_pulseScale)
        _target->SetScaleXY(_startScale[0] + w * _scaleAmplitude[0], _startScale[1] + w * _scaleAmplitude[1]);
    if (_phase == _period)
    {
        _phase = 0.0f;
        _pauseCountdown = _pause;
        // Zero pulses per group means no grouping, so just the ordinary pause applies.
        if (_pulsesPerGroup != 0 && ++_pulseCounter == _pulsesPerGroup)
        {
            _pulseCounter = 0;
            // The tint and alpha pulses count from a multiplier of 1; this brings back the one
            // found at the start.
            ApplyFinal();
            _groupPauseCountdown = _groupPause;
        }
    }
    return true;
}
