/*
 * Builds a button from a frame layer and a caption layer that trade colours when pressed: white
 * text on blue becomes blue text on white. The colour setters reach the stored layers by index, so
 * the constructor has to add the frame first and the caption second.
 */
#include "QNBlueButton.h"

#include "QNDevicePair.h"
#include "QNGUITextBox.h"

#include <algorithm>

namespace {

// Both arrays must hold four floats, in the order red, green, blue, alpha.
void Store(_QNButtonStateDescription& description, const float normal[4], const float pressed[4])
{
    std::copy(normal, normal + 4, description.colors[_QNGUIButton::kNormal]);
    std::copy(pressed, pressed + 4, description.colors[_QNGUIButton::kPressed]);
}

}  // namespace

_QNBlueButton::_QNBlueButton()
{
    const float slice = TabletOrPhone(8.0f, 4.0f);
    _QNButtonStateDescription frame;
    frame.SetName("frame_white.png", kNormal);
    std::fill(frame.frameSizes, frame.frameSizes + 6, slice);
    frame.SetColor(kNormal, 0, 110, 255, 200);
    frame.SetColor(kPressed, 255, 255, 255, 200);
    AddFrameState(frame);

    _QNButtonStateDescription caption;
    caption.SetName("2", kNormal);
    caption.fontSizes[kNormal] = TabletOrPhone(18, 16);
    caption.SetColor(kNormal, 255, 255, 255, 255);
    caption.SetColor(kPressed, 0, 110, 255, 255);
    caption.SetMargins(slice, 2, slice, 2);
    AddCaptionState(caption);
}

void _QNBlueButton::SetTextAndFit(const char* text)
{
    SetText(text, 1, 1);
    _QNGUITextBox* caption = GetCaptionLayer();
    const _QNButtonStateDescription& d = GetStateDescription(_QNButtonStateDescription::kCaption);
    _QNTextMetrics metrics;
    // The 9999 limits leave the text room to be measured at its natural size.
    _QNGUITextBox::MeasureText(metrics, text, caption->GetFont(), caption->GetFontSize(), kLineBreakWord, false, 9999,
                               9999, caption->_lineSpacing, caption->_letterSpacing);
    // Left and top margins are doubled because the constructor gives opposite sides equal values.
    // On a phone a text of 60 by 20 makes a button of 68 by 24.
    SetSize(metrics.width + 2 * d.margins[0], metrics.height + 2 * d.margins[1]);
}

void _QNBlueButton::SetFrameColors(const float normal[4], const float pressed[4])
{
    Store(_layers[0].description, normal, pressed);
}

void _QNBlueButton::SetCaptionColors(const float normal[4], const float pressed[4])
{
    Store(_layers[1].description, normal, pressed);
}
