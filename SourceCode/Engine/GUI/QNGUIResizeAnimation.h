#pragma once

#include "QNGUIPairAnimation.h"

// Resizes a component linearly from its size at the start to an end size.
class _QNGUIResizeAnimation : public _QNGUIPairAnimation
{
public:
    _QNGUIResizeAnimation() { _kind = kAnimationResize; }

    void OnStart() override;

protected:
    // Always linear, whatever the easing fields say.
    float Ease(float m) const override { return m; }
    void Apply(float width, float height) override;
};
