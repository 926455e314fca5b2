#pragma once

#include "QNGUIBaseAnimation.h"

// Scales a component from its scale at the start to an end scale per axis.
class _QNGUIScaleAnimation : public _QNGUIBaseAnimation
{
public:
    _QNGUIScaleAnimation() { _kind = kAnimationScale; }

    bool Update(float dt) override;
    void OnStart() override;
    void ApplyFinal() override;

    // Set directly by creators.
    float _end[2] = {0.0f, 0.0f};
    std::int32_t _easing = kEasingLinear;
    float _start[2] = {0.0f, 0.0f};
    float _p1 = 0.15f;
    float _p2 = 25.0f;
};
