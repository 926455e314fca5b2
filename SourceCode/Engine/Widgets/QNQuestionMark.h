#pragma once

#include "QNGUIButton.h"

#include <string>

class _QNGUITextBox;

// The help button: a question mark that shows its help text in a cloud popover.
class _QNQuestionMark : public _QNGUIButton
{
public:
    explicit _QNQuestionMark(int style);

    // A private copy; null or empty clears it.
    void SetHelpText(const char* text);
    const char* GetHelpText() const { return _helpText.empty() ? nullptr : _helpText.c_str(); }

    // The hyper text box the popover shows for the help text at the button's place on the screen;
    // null without a help text. The caller owns it.
    _QNGUITextBox* MakeHelpBox() const;

    int _style;
    float _maxTextWidth = 260.0f;
    int _lineBreakMode = 2;
    bool _textTakesTouches = false;

private:
    bool OnTap(_QNGUIComponent* sender);

    std::string _helpText;
};
