#pragma once

#include "QNGUITextBox.h"

// The standard window title: bold, dark red, centred.
class _QNTitle : public _QNGUITextBox
{
public:
    _QNTitle();
};
