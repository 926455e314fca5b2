/*
 * Keeps base text and suffix apart; Update rebuilds the shown text from them as time passes.
 */
#include "QNGUIAnimatedTextBox.h"

void _QNGUIAnimatedTextBox::SetText(const char* text)
{
    _hasBase = text && *text;
    _baseText = _hasBase ? text : "";
    _QNGUITextBox::SetText(text);
}

void _QNGUIAnimatedTextBox::SetSuffix(const char* text)
{
    if (text && *text)
        _suffix = text;
}

void _QNGUIAnimatedTextBox::SetEnabled(bool on)
{
    _running = on;
    _elapsed = 0.0f;
    _shownSuffixLength = 0;
}

void _QNGUIAnimatedTextBox::Refresh()
{
    // Both calls below go to the base class: the override here would store the shown text as the
    // new base.
    if (_shownSuffixLength <= 0 || !_hasBase)
    {
        _QNGUITextBox::SetText(_hasBase ? _baseText.c_str() : nullptr);
        return;
    }
    std::string shown = _baseText + _suffix.substr(0, static_cast<std::size_t>(_shownSuffixLength));
    _QNGUITextBox::SetText(shown.c_str());
}

void _QNGUIAnimatedTextBox::Update(float seconds)
{
    if (_running && _hasBase)
    {
        _elapsed += seconds;
        if (_elapsed > _stepInterval)
        {
            _elapsed = 0.0f;
            if (!_suffix.empty())
            {
                ++_shownSuffixLength;
                // With the suffix "..." the length runs 1, 2, 3, 0, so the bare base text shows
                // for one step in four.
                if (_shownSuffixLength > static_cast<int>(_suffix.size()))
                    _shownSuffixLength = 0;
            }
            Refresh();
        }
    }
    _QNGUITextBox::Update(seconds);
}
