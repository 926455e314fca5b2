/*
 * Takes the target's current size as the start pair and sets each interpolated size on it.
 */
#include "QNGUIResizeAnimation.h"

#include "QNGUIComponent.h"

void _QNGUIResizeAnimation::OnStart()
{
    _start[0] = _target->GetWidth();
    _start[1] = _target->GetHeight();
}

void _QNGUIResizeAnimation::Apply(float width, float height)
{
    _target->SetSize(width, height);
}
