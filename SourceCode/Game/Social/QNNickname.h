#pragma once

#include "QNGUIButton.h"

class _QNGUITextBox;

// A player's name as a label: the text on one line with inner margins and a minimum height. Its
// owner writes the colour first and sets a tap callback when a tap should ask for the profile.
class _QNNickname : public _QNGUIButton
{
public:
    _QNNickname();

    // The first call makes the text box (font "2" when bold, else "1"); then the text, the colour
    // and the label's size.
    void SetText(const char* text, int fontSize, bool bold);
    // The button's caption setter; the label has no caption layer.
    using _QNGUIButton::SetText;

    _QNGUITextBox* GetTextBox() const { return _text; }

    // Red, green, blue, alpha in 0..255; written directly before SetText.
    float _textColor[4] = {255.0f, 255.0f, 255.0f, 255.0f};

private:
    void Layout();

    _QNGUITextBox* _text = nullptr;  // a child once made
    float _margins[2];               // across, down
    float _minHalfHeight;
};
