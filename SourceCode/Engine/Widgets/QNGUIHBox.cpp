/*
 * Turns the scroll sideways and places appended children left to right, the first without spacing
 * before it.
 */
#include "QNGUIHBox.h"

_QNGUIHBox::_QNGUIHBox()
{
    _verticalScroll = false;
    _horizontalScroll = true;
}

void _QNGUIHBox::Append(_QNGUIComponent* child)
{
    float x = _contentSize[0];
    if (GetContentChildCount() > 0)
        x += static_cast<float>(_spacing);
    child->SetPosition(x, child->GetMarginY());
    child->SetSize(child->GetWidth(), GetUsableHeight());
    AddSubview(child);
}
