#include "QNGUIMoveAnimation.h"

#include "QNGUIComponent.h"

bool _QNGUIMoveAnimation::Update(float dt)
{
    if (!_QNGUIBaseAnimation::Update(dt) || !_target)
        return false;
    float e = EaseRemaining(_easing, RemainingFraction(), _p1, _p2);
    _target->SetPosition(_end[0] - (_end[0] - _start[0]) * e, _end[1] - (_end[1] - _start[1]) * e);
    return true;
}

void _QNGUIMoveAnimation::OnStart()
{
    _start[0] = _target->GetMarginX();
    _start[1] = _target->GetMarginY();
}

void _QNGUIMoveAnimation::ApplyFinal()
{
    const float* to = _silent ? _start : _end;
    _target->SetPosition(to[0], to[1]);
}
