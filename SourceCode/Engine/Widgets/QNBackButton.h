#pragma once

#include "QNGUIButton.h"

// The quit button at the bottom-left corner of a screen.
class _QNBackButton : public _QNGUIButton
{
public:
    _QNBackButton();

    // Greys the button out (the picture loses its colour) and stops taps; the component's own
    // grey colour is not used.
    void SetEnabled(bool on) override;
};
