#pragma once

#include "QNGUIComponent.h"

// The component base of effects: 1 x 1 and taking no touches until its creator sizes and places it
// over what it decorates.
class _QNGUIEffect : public _QNGUIComponent
{
public:
    _QNGUIEffect();
};
