#pragma once

#include "QNGUIBaseAnimation.h"

// Fades and colour changes: each switched-on channel goes linearly from the target's value at the
// start to its end value (0..255 like the component's setters; saturation and brightness are
// offsets around 0).
class _QNGUIColorAnimation : public _QNGUIBaseAnimation
{
public:
    _QNGUIColorAnimation() { _kind = kAnimationColor; }

    bool Update(float dt) override;
    void OnStart() override;
    // After FinishSilently: alpha, saturation, brightness and colour go back to their start
    // values, the corner colours still to their end values.
    void ApplyFinal() override;

    // Set directly by creators.
    bool _animateAlpha = false;
    bool _animateSaturation = false;
    bool _animateBrightness = false;
    bool _animateColor = false;
    bool _animateCorners = false;
    float _endAlpha = 0.0f;
    float _endSaturation = 0.0f;
    float _endBrightness = 0.0f;
    float _endColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float _endCorners[16] = {0.0f};  // in the corner order of SetCornerColors

private:
    // Sets every switched-on channel to start + (end - start) x t.
    void Apply(float t);

    float _startAlpha = 0.0f;
    float _startSaturation = 0.0f;
    float _startBrightness = 0.0f;
    float _startColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float _startCorners[16] = {0.0f};
};
