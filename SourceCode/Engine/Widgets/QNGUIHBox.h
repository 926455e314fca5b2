#pragma once

#include "QNGUIScroll.h"

// A horizontal stack: each appended child goes right of the content, after the spacing.
class _QNGUIHBox : public _QNGUIScroll
{
public:
    _QNGUIHBox();

    // Right of the content, as tall as the usable height; the child keeps its y.
    void Append(_QNGUIComponent* child);

    int _spacing = 0;
};
