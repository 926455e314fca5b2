#pragma once

#include "QNGUIBaseAnimation.h"

// Takes two values of its target (a position, a scale, a size) from their start to their end:
// value = end - (end - start) x eased remaining fraction, per value.
class _QNGUIPairAnimation : public _QNGUIBaseAnimation
{
public:
    bool Update(float dt) override;
    // The end values; after FinishSilently the start values.
    void ApplyFinal() override;

    // Set directly by creators.
    float _end[2] = {0.0f, 0.0f};
    float _start[2] = {0.0f, 0.0f};
    std::int32_t _easing = kEasingLinear;
    float _p1 = 0.15f;
    float _p2 = 25.0f;

protected:
    // The eased remaining fraction m.
    virtual float Ease(float m) const { return EaseRemaining(_easing, m, _p1, _p2); }
    // Gives the target the two values.
    virtual void Apply(float first, float second) = 0;
};
