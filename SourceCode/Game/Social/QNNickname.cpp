/*
 * Sizes a name label around its text box. Layout measures the text and sets the button's size from
 * it, so it runs once without text and again after each SetText.
 */
#include "QNNickname.h"

#include "QNDevicePair.h"
#include "QNGUITextBox.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr int kMinFontSize = 11;

}  // namespace

_QNNickname::_QNNickname()
    : _margins{TabletOrPhone(8.0f, 4.0f), 2.0f}, _minHalfHeight(TabletOrPhone(8.0f, 4.0f))
{
    SetTapThrottle(true);
    Layout();
}

void _QNNickname::SetText(const char* text, int fontSize, bool bold)
{
    if (!_text)
    {
        _text = new _QNGUITextBox();
        _text->SetFont(bold ? "2" : "1", fontSize);
        AddSubview(_text);
    }
    else
        _text->SetFont(bold ? "2" : "1", fontSize);
    _text->SetText(text);
    // The colour is handed over only here, so a later write to _textColor shows at the next
    // SetText.
    _text->SetColor(_textColor[0], _textColor[1], _textColor[2], _textColor[3]);
    _text->_minFontSize = kMinFontSize;
    Layout();
}

void _QNNickname::Layout()
{
    // Without a text box both sizes stay 0, which gives the left margin by the minimum height: 4
    // by 8 on a phone. There a text of 50 by 12 gives 54 by 16.
    float textWidth = 0.0f, textHeight = 0.0f;
    if (_text)
    {
        _text->SetPosition(_margins[0], _margins[1]);
        std::tie(textWidth, textHeight) = _text->FitToWidth(9999.0f);
    }
    // The margin goes on the left only.
    SetSize(_margins[0] + textWidth, std::max(2.0f * _minHalfHeight, textHeight + 2.0f * _margins[1]));
}
