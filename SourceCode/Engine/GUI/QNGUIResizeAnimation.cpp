#include "QNGUIResizeAnimation.h"

#include "QNGUIComponent.h"

bool _QNGUIResizeAnimation::Update(float dt)
{
    if (!_QNGUIBaseAnimation::Update(dt) || !_target)
        return false;
    float m = RemainingFraction();
    _target->SetSize(_end[0] - (_end[0] - _start[0]) * m, _end[1] - (_end[1] - _start[1]) * m);
    return true;
}

void _QNGUIResizeAnimation::OnStart()
{
    _start[0] = _target->GetWidth();
    _start[1] = _target->GetHeight();
}

void _QNGUIResizeAnimation::ApplyFinal()
{
    const float* to = _silent ? _start : _end;
    _target->SetSize(to[0], to[1]);
}
