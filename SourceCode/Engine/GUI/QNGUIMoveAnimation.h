#pragma once

#include "QNGUIBaseAnimation.h"

// Moves a component from the position last given to its SetPosition to an end position.
class _QNGUIMoveAnimation : public _QNGUIBaseAnimation
{
public:
    _QNGUIMoveAnimation() { _kind = kAnimationMove; }

    bool Update(float dt) override;
    void OnStart() override;
    void ApplyFinal() override;

    // Set directly by creators.
    float _end[2] = {0.0f, 0.0f};
    float _start[2] = {0.0f, 0.0f};
    std::int32_t _easing = kEasingLinear;
    float _p1 = 0.15f;
    float _p2 = 25.0f;
};
