#pragma once

#include "QNGUIBaseAnimation.h"

// Resizes a component linearly from its size at the start to an end size.
class _QNGUIResizeAnimation : public _QNGUIBaseAnimation
{
public:
    _QNGUIResizeAnimation() { _kind = kAnimationResize; }

    bool Update(float dt) override;
    void OnStart() override;
    void ApplyFinal() override;

    // Set directly by creators.
    float _end[2] = {0.0f, 0.0f};
    float _start[2] = {0.0f, 0.0f};
};
