/*
 * Gives effects their starting state: unit size and not enabled.
 */
#include "QNGUIEffect.h"

_QNGUIEffect::_QNGUIEffect()
{
    SetSize(1.0f, 1.0f);
    _enabled = false;
}
