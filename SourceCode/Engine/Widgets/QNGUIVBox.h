#pragma once

#include "QNGUIScroll.h"

// A vertical stack: each appended child goes below the content, after the spacing.
class _QNGUIVBox : public _QNGUIScroll
{
public:
    // Below the content (or at the top space when empty) plus the gap; the child keeps its x.
    void AppendWithGap(_QNGUIComponent* child, float gap);
    // Below the content, as wide as the usable width.
    void AppendFullWidth(_QNGUIComponent* child);

    float _spacing = 0.0f;

protected:
    // Where the next child starts, from the content height as it stands.
    float NextY() const;
};
