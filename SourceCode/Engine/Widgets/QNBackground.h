#pragma once

#include "QNGUIImage.h"

// The full-screen menu background, picked by the screen's aspect class.
class _QNBackground : public _QNGUIImage
{
public:
    _QNBackground();

    // The picture for the device class flags: the first aspect bit set names it; null without one.
    static const char* ImageFor(unsigned int deviceClassFlags);
};
