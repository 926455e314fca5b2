/*
 * Stacks children from top to bottom, working out each start before the child itself counts as
 * content.
 */
#include "QNGUIVBox.h"

float _QNGUIVBox::NextY() const
{
    // Content 100 with bottom space 10 and spacing 5 gives 95.
    if (_contentSize[1] > 0.0f)
        return _contentSize[1] - _bottomSpace + _spacing;
    return _topSpace;
}

void _QNGUIVBox::AppendWithGap(_QNGUIComponent* child, float gap)
{
    OnLayoutChanged();
    child->SetPosition(child->GetMarginX(), NextY() + gap);
    AddSubview(child);
}

void _QNGUIVBox::AppendFullWidth(_QNGUIComponent* child)
{
    child->SetPosition(child->GetMarginX(), NextY());
    child->SetSize(GetUsableWidth(), child->GetHeight());
    AddSubview(child);
}
