#pragma once

#include "QNGUITextBox.h"

#include <string>

// A waiting text: the base text followed by a suffix that grows one byte every 0.3 s ("...").
class _QNGUIAnimatedTextBox : public _QNGUITextBox
{
public:
    void Update(float seconds) override;
    // Runs or freezes the animation; the shown text, the colour and the enabled flag stay.
    void SetEnabled(bool on) override;
    void SetText(const char* text) override;
    void SetSuffix(const char* text);
    void Refresh();

private:
    std::string _baseText;
    bool _hasBase = false;
    std::string _suffix;
    float _elapsed = 0.0f;
    bool _running = true;
    float _stepInterval = 0.3f;
    int _shownSuffixLength = 0;
};
