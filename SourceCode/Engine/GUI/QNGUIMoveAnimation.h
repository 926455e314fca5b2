#pragma once

#include "QNGUIPairAnimation.h"

// Moves a component from the position last given to its SetPosition to an end position.
class _QNGUIMoveAnimation : public _QNGUIPairAnimation
{
public:
    _QNGUIMoveAnimation() { _kind = kAnimationMove; }

    void OnStart() override;

protected:
    void Apply(float x, float y) override;
};
