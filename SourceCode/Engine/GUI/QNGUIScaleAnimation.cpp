/*
 * Takes the target's current scale as the start pair and sets each eased scale on it.
 */
#include "QNGUIScaleAnimation.h"

#include "QNGUIComponent.h"

void _QNGUIScaleAnimation::OnStart()
{
    _start[0] = _target->GetScaleX();
    _start[1] = _target->GetScaleY();
}

void _QNGUIScaleAnimation::Apply(float sx, float sy)
{
    _target->SetScaleXY(sx, sy);
}
