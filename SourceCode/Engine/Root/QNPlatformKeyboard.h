#pragma once

#include "QNKeyboardInput.h"

// The platform's keyboard controller behind the input manager's keyboard seam; its reports (the
// field's text, keys 1 to 3) go back to the input manager while one exists.
class _QNPlatformKeyboard : public _QNKeyboard
{
public:
    // Points the controller's reports at the input manager.
    _QNPlatformKeyboard();

    void ShowKeyboard(const _QNKeyboardRequest& request) override;
    void HideKeyboard() override;
    void CleanKeyboard() override;
    void Dispose() override;
};
