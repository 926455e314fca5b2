/*
 * Draws a stretched nine-part border and keeps one component inside it. Wrap builds a frame and
 * passes the component to SetContent, which settles the margins first, then sizes the frame from
 * them, and last attaches and stretches the component.
 */
#include "QNAlertPressedFrame.h"

#include "QNDevicePair.h"
#include "QNStretchedImageDescription.h"

#include <algorithm>

// Margins run left, top, right, bottom, the order SetContent and FitSize index them in.
_QNAlertPressedFrame::_QNAlertPressedFrame()
    : _frameMargins{TabletOrPhone(15.0f, 8.0f), TabletOrPhone(11.0f, 6.0f), TabletOrPhone(15.0f, 8.0f),
                    TabletOrPhone(11.0f, 6.0f)}
{
    _QNStretchedImageDescription description;
    description.kind = _QNStretchedImageDescription::kNinePiece;
    description.SetImage("frame_textbox_alert.png");
    description.leftWidth = TabletOrPhone(17.0f, 9.0f);
    description.middleWidth = TabletOrPhone(17.0f, 8.0f);
    description.rightWidth = TabletOrPhone(17.0f, 9.0f);
    description.topHeight = TabletOrPhone(17.0f, 9.0f);
    description.middleHeight = TabletOrPhone(17.0f, 8.0f);
    description.bottomHeight = TabletOrPhone(17.0f, 9.0f);
    Apply(description);
}

_QNAlertPressedFrame* _QNAlertPressedFrame::Wrap(_QNGUIComponent* component, float left, float top, float right,
                                                 float bottom)
{
    auto* frame = new _QNAlertPressedFrame();
    frame->SetContent(component, left, top, right, bottom);
    return frame;
}

void _QNAlertPressedFrame::SetContent(_QNGUIComponent* component, float left, float top, float right, float bottom)
{
    // Only the left value decides: with left 0 the other three are ignored and the device's
    // margins stay.
    if (left > 0.0f)
    {
        _frameMargins[0] = left;
        _frameMargins[1] = top;
        _frameMargins[2] = right;
        _frameMargins[3] = bottom;
    }
    _content = component;
    if (!component)
        return;
    if (component->_enabled)
        _enabled = true;
    // The component's own size is read before the fill layout below ties it to the frame.
    if (component->GetWidth() != 0.0f && component->GetHeight() != 0.0f)
        FitSize(component->GetWidth(), component->GetHeight());
    AddSubview(component);
    component->SetLayout(kLayoutFill, _frameMargins[0], _frameMargins[1], _frameMargins[2], _frameMargins[3]);
}

void _QNAlertPressedFrame::FitSize(float width, float height)
{
    // With the phone margins 8, 6, 8, 6, content of 100 by 30 gives 116 by 42, while 10 by 10 is
    // raised to 16 and gives 32 by 28.
    SetSize(std::max(width, kMinContent) + _frameMargins[0] + _frameMargins[2],
            std::max(height, kMinContent) + _frameMargins[1] + _frameMargins[3]);
}
