#pragma once

#include "QNBaseAlertObject.h"

// An alert model with a message text.
class _QNMessageAlertObject : public _QNBaseAlertObject
{
public:
    // Null or empty clears the text.
    _QNMessageAlertObject* SetText(const char* text);

    const char* GetText() const { return Text(_text); }
    bool IsHypertext() const { return _hypertext; }
    int GetAlignment() const { return _alignment; }

private:
    std::string _text;
    bool _hypertext = false;
    int _alignment = 1;  // centred
};
