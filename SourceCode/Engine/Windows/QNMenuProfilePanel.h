#pragma once

#include "QNGUIComponent.h"

// The signed-in player's panel at the left edge of the menu, board and shop screens, made by the
// feature that owns it (registered like the screens).
class _QNMenuProfilePanel : public _QNGUIComponent
{
public:
    // Collapsed at the left edge, moving there when animated.
    virtual void Show(bool animated) = 0;
    // Moved out of the screen and hidden at the end.
    virtual void Hide() = 0;
};
