#pragma once

#include "QNGUIBaseAnimation.h"

// Pulses a component's scale, colour multiplier and brightness along a triangle 0 -> 1 -> 0 per
// period, with an optional pause between pulses and a longer one after every group of pulses.
// Runs until stopped unless a duration is set; however it ends, it puts back what it changed.
class _QNGUIPulseAnimation : public _QNGUIBaseAnimation
{
public:
    _QNGUIPulseAnimation() { _kind = kAnimationPulse; }

    bool Update(float dt) override;
    void OnStart() override;
    // Puts back the scale, colour multiplier and brightness of the switched-on channels.
    void ApplyFinal() override;

    // Set directly by creators.
    std::int32_t _pulsesPerGroup = 0;  // 0: no groups
    float _phase = 0.0f;
    float _period = 0.0f;  // 0: idle
    float _pauseCountdown = 0.0f;
    float _pause = 0.0f;
    float _groupPauseCountdown = 0.0f;
    float _groupPause = 0.0f;
    std::int32_t _pulseCounter = 0;
    float _scaleAmplitude[2] = {0.0f, 0.0f};
    float _colorAmplitude = 0.0f;
    float _brightnessAmplitude = 0.0f;
    float _tint[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    bool _pulseScale = false;
    bool _pulseAlpha = false;  // the multiplier's alpha; an amplitude of -1 blinks out and back
    bool _pulseTint = false;   // the multiplier's colour, towards the tint
    bool _pulseBrightness = false;

private:
    float _startScale[2] = {1.0f, 1.0f};
    float _startBrightness = 0.0f;
    float _startMultiplier[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
