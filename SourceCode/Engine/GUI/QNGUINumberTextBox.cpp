/*
 * Displays a number that runs from its shown value to a target, a step per Update, formatting it
 * anew through Show.
 */
#include "QNGUINumberTextBox.h"

#include "QNCheckedFormat.h"

#include <cmath>

_QNGUINumberTextBox::_QNGUINumberTextBox()
{
    SetText("0");
}

void _QNGUINumberTextBox::SetFormat(const char* format)
{
    _format = format && *format ? format : "";
}

void _QNGUINumberTextBox::SetValue(int value, bool animate)
{
    _target = value;
    if (!animate)
    {
        _shownValue = value;
        Show();
    }
    // Going from 0 to 330 gives 100 per second; without animation the distance, and so the speed,
    // is 0.
    _speed = static_cast<float>(std::fabs(_target - _shownValue) / 3.3);
}

void _QNGUINumberTextBox::Show()
{
    const char* format = _format.empty() ? "%i" : _format.c_str();
    std::optional<std::string> text = _QNCheckedFormat::Fill(format, {static_cast<int>(std::trunc(_shownValue))});
    std::string shown = text ? *text : format;
    if (shown.size() > 127)
        shown.resize(127);
    SetText(shown.c_str());
}

void _QNGUINumberTextBox::Update(float seconds)
{
    if (_shownValue != _target)
    {
        double step = static_cast<double>(_speed) * seconds;
        // Clamped to the target, so the inequality test above ends the run exactly there.
        if (_shownValue < _target)
            _shownValue = std::min<double>(_shownValue + step, _target);
        else
            _shownValue = std::max<double>(_shownValue - step, _target);
        Show();
    }
    _QNGUITextBox::Update(seconds);
}
