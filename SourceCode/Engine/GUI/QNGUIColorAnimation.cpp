/*
 * Drives the target's colour channels from values captured at the start to their end values,
 * through the component's own setters so that its children follow. The base class keeps the time
 * and calls OnStart and, from Finish, ApplyFinal; Update interpolates in the frames between.
 */
#include "QNGUIColorAnimation.h"

#include "QNGUIComponent.h"

#include <cstring>

bool _QNGUIColorAnimation::Update(float dt)
{
    // False while the delay runs and in the finishing frame: ApplyFinal has then set the exact end
    // values, and the completion may have deleted the target.
    if (!_QNGUIBaseAnimation::Update(dt) || !_target)
        return false;
    // With 0.25 s of 1 s left, t is 0.75 and a fade from 255 to 0 shows 63.75. Without a duration
    // the fraction is -1 / -1 = 1, so t stays 0 and the start values hold.
    Apply(1.0f - RemainingFraction());
    return true;
}

void _QNGUIColorAnimation::OnStart()
{
    if (_animateAlpha)
        _startAlpha = _target->GetAlpha();
    if (_animateSaturation)
        _startSaturation = _target->GetSaturation();
    if (_animateBrightness)
        _startBrightness = _target->GetBrightness();
    if (_animateColor)
    {
        const _QNColor& c = _target->GetOwnColor();
        _startColor[0] = c.r;
        _startColor[1] = c.g;
        _startColor[2] = c.b;
        _startColor[3] = c.a;
    }
    if (_animateCorners)
        std::memcpy(_startCorners, _target->GetCornerColors(), sizeof _startCorners);
}

void _QNGUIColorAnimation::Apply(float t)
{
    auto mix = [t](float from, float to) { return from + (to - from) * t; };
    if (_animateAlpha)
        _target->SetAlpha(mix(_startAlpha, _endAlpha));
    if (_animateSaturation)
        _target->SetSaturation(mix(_startSaturation, _endSaturation));
    if (_animateBrightness)
        _target->SetBrightness(mix(_startBrightness, _endBrightness));
    if (_animateColor)
        _target->SetColor(mix(_startColor[0], _endColor[0]), mix(_startColor[1], _endColor[1]),
                          mix(_startColor[2], _endColor[2]), mix(_startColor[3], _endColor[3]));
    if (_animateCorners)
    {
        float corners[16];
        for (int i = 0; i < 16; ++i)
            corners[i] = mix(_startCorners[i], _endCorners[i]);
        _target->SetCornerColors(corners);
    }
}

void _QNGUIColorAnimation::ApplyFinal()
{
    // FinishSilently sets _silent before it calls Finish, which is how this knows to go back.
    const bool back = _silent;
    if (_animateAlpha)
        _target->SetAlpha(back ? _startAlpha : _endAlpha);
    if (_animateSaturation)
        _target->SetSaturation(back ? _startSaturation : _endSaturation);
    if (_animateBrightness)
        _target->SetBrightness(back ? _startBrightness : _endBrightness);
    if (_animateColor)
    {
        const float* c = back ? _startColor : _endColor;
        _target->SetColor(c[0], c[1], c[2], c[3]);
    }
    if (_animateCorners)
        _target->SetCornerColors(_endCorners);
}
