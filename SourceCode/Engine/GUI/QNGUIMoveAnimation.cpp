/*
 * Records the target's margins as the start values and moves it through SetPosition.
 */
#include "QNGUIMoveAnimation.h"

#include "QNGUIComponent.h"

void _QNGUIMoveAnimation::OnStart()
{
    _start[0] = _target->GetMarginX();
    _start[1] = _target->GetMarginY();
}

void _QNGUIMoveAnimation::Apply(float x, float y)
{
    _target->SetPosition(x, y);
}
