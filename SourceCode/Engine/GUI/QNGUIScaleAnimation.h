#pragma once

#include "QNGUIPairAnimation.h"

// Scales a component from its scale at the start to an end scale per axis.
class _QNGUIScaleAnimation : public _QNGUIPairAnimation
{
public:
    _QNGUIScaleAnimation() { _kind = kAnimationScale; }

    void OnStart() override;

protected:
    void Apply(float sx, float sy) override;
};
