#pragma once

#include "QNGUITextBox.h"

#include <string>

// A whole text that is a link: pressed colour while touched; a tap opens the mail composer for an
// address, the browser for a web link.
class _QNGUILinkTextBox : public _QNGUITextBox
{
public:
    _QNGUILinkTextBox();

    void Update(float seconds) override;
    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchUpOutside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;

    void SetLink(const char* link);
    void SetNormalColor(float r, float g, float b, float a);
    void SetPressedColor(float r, float g, float b, float a);
    int GetState() const { return _state; }

    // A link target: a plain mail address opens the mail composer, anything else the browser,
    // which refuses every scheme but http and https.
    static void OpenTarget(const char* target);

private:
    void Apply();

    int _state = 0;
    _QNColor _normalColor{139, 10, 0, 204};
    _QNColor _pressedColor{255, 255, 255, 255};
    std::string _link;
};
