/*
 * Builds an edit box inside an optional stretched frame, with slices and margins chosen by kind
 * and by whether the device is a tablet. The constructor fixes the margins, and SetWidth later
 * derives the height from them.
 */
#include "QNTextInput.h"

#include "DeviceClass.h"
#include "QNGUIEditBox.h"

#include <algorithm>

_QNTextInput::_QNTextInput(int kind) : _kind(kind)
{
    const bool tablet = DeviceClassFlags & kDeviceClassTablet;
    _enabled = true;
    _editBox = new _QNGUIEditBox();
    _editBox->SetFont("1", tablet ? 25 : 18);
    _QNStretchedImageDescription frame;
    frame.kind = _QNStretchedImageDescription::kNinePiece;
    if (kind == 0)
    {
        const float inset[4] = {tablet ? 15.0f : 11.0f, tablet ? 12.0f : 8.0f, tablet ? 15.0f : 11.0f, tablet ? 12.0f : 8.0f};
        std::copy(inset, inset + 4, _insets);
        frame.SetImage("frame_textbox_alert.png");
        frame.leftWidth = frame.rightWidth = frame.topHeight = frame.bottomHeight = tablet ? 17.0f : 9.0f;
        frame.middleWidth = frame.middleHeight = tablet ? 17.0f : 8.0f;
    }
    else if (kind == 1)
    {
        const float inset[4] = {tablet ? 8.0f : 4.0f, tablet ? 4.0f : 3.0f, tablet ? 8.0f : 4.0f, tablet ? 4.0f : 3.0f};
        std::copy(inset, inset + 4, _insets);
        _editBox->SetColor(120, 59, 29, 255);
        frame.SetImage("frame_textbox_scroll.png");
        // All nine slices are equal squares, so the picture measures 24 by 24 units on a tablet
        // and 12 by 12 elsewhere.
        float slice = tablet ? 8.0f : 4.0f;
        frame.leftWidth = frame.middleWidth = frame.rightWidth = slice;
        frame.topHeight = frame.middleHeight = frame.bottomHeight = slice;
    }
    const bool framed = kind == 0 || kind == 1;
    if (framed)
        Apply(frame);
    // Over the frame's pieces: under them the typed text would not show.
    AddSubview(_editBox);
    if (framed)
        _editBox->SetMargins(_insets[0], _insets[1], _insets[2], _insets[3]);
}

void _QNTextInput::SetFont(const char* name, int size)
{
    _editBox->SetFont(name, size);
}

// With the constructor's font, kind 0 gets a height of 12 + 12 + 25 = 49 on a tablet and 8 + 8 +
// 18 = 34 elsewhere. SetFont does not recompute it, so call this again after a font change.
void _QNTextInput::SetWidth(float width)
{
    SetSize(width, _insets[1] + _insets[3] + static_cast<float>(_editBox->GetFontSize()));
}
