#pragma once

#include "QNGUIButton.h"

// A text button in a white frame tinted blue.
class _QNBlueButton : public _QNGUIButton
{
public:
    _QNBlueButton();

    // Sets the caption and sizes the button around it (one line).
    void SetTextAndFit(const char* text);
    // New colours for the frame and the caption; they show from the next change of state.
    void SetFrameColors(const float normal[4], const float pressed[4]);
    void SetCaptionColors(const float normal[4], const float pressed[4]);
};
