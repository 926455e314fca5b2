#include "QNGUIScaleAnimation.h"

#include "QNGUIComponent.h"

bool _QNGUIScaleAnimation::Update(float dt)
{
    if (!_QNGUIBaseAnimation::Update(dt) || !_target)
        return false;
    float e = EaseRemaining(_easing, RemainingFraction(), _p1, _p2);
    _target->SetScaleXY(_end[0] - (_end[0] - _start[0]) * e, _end[1] - (_end[1] - _start[1]) * e);
    return true;
}

void _QNGUIScaleAnimation::OnStart()
{
    _start[0] = _target->GetScaleX();
    _start[1] = _target->GetScaleY();
}

void _QNGUIScaleAnimation::ApplyFinal()
{
    const float* to = _silent ? _start : _end;
    _target->SetScaleXY(to[0], to[1]);
}
