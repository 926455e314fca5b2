#pragma once

#include "QNGUITextBox.h"

#include <string>

// A number that counts towards its target at a constant speed (3.3 s for an animated change).
class _QNGUINumberTextBox : public _QNGUITextBox
{
public:
    _QNGUINumberTextBox();

    void Update(float seconds) override;
    void SetValue(int value, bool animate);
    // One integer conversion; null or empty means "%i". A format the checked formatter refuses is
    // shown as written.
    void SetFormat(const char* format);
    int GetTarget() const { return _target; }
    double GetShownValue() const { return _shownValue; }

private:
    void Show();

    int _target = 0;
    double _shownValue = 0.0;
    float _speed = 0.0f;
    std::string _format;
};
