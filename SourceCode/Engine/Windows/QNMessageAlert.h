#pragma once

#include "QNBaseAlert.h"

class _QNGUITextBox;

// An alert view with the model's message text above the buttons.
class _QNMessageAlert : public _QNBaseAlert
{
public:
    static constexpr int kMessageTag = 123;

    explicit _QNMessageAlert(_QNBaseAlertObject* model) : _QNBaseAlert(model) {}

    void BuildUI() override;

    _QNGUITextBox* GetMessageBox() const { return _message; }

protected:
    // The message's bottom margin: clear of the left button.
    float MessageBottom() const;

    _QNGUITextBox* _message = nullptr;
};
