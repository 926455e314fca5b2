/*
 * Eases two values from start to end, handing them to Apply.
 */
#include "QNGUIPairAnimation.h"

bool _QNGUIPairAnimation::Update(float dt)
{
    if (!_QNGUIBaseAnimation::Update(dt) || !_target)
        return false;
    const float e = Ease(RemainingFraction());
    // From 10 to 30 with e at 0.25 this gives 25.
    Apply(_end[0] - (_end[0] - _start[0]) * e, _end[1] - (_end[1] - _start[1]) * e);
    return true;
}

void _QNGUIPairAnimation::ApplyFinal()
{
    const float* to = _silent ? _start : _end;
    Apply(to[0], to[1]);
}
