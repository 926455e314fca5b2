/*
 * Turns an alert model into a window with a title and up to two buttons, and delivers one answer
 * from it. Taps and keys meet in Answer, a dismissal from outside goes through Dismiss, and both
 * call the model's callback in InvokeAnswer before closing. Because that callback may delete the
 * view, everything after it depends on InvokeAnswer's result.
 */
#include "QNBaseAlert.h"

#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUI.h"
#include "QNGUIManager.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNTouchCallback.h"

#include <cmath>

_QNBaseAlert::_QNBaseAlert(_QNBaseAlertObject* model) : _model(model)
{
    // Without the small flag, or without a model, the alert is large.
    _style = model && model->HasFlag(kAlertSmallWindow) ? kAlertSmall : kAlertLarge;
}

_QNBaseAlert::~_QNBaseAlert()
{
    // Tells an InvokeAnswer still on the stack that its object is gone.
    if (_deleted)
        *_deleted = true;
    delete _model;
}

void _QNBaseAlert::BuildUI()
{
    _QNBaseAlertWindow::BuildUI();
    _closeAfterAnswer = true;
    // Only the buttons and the keys answer an alert: a tap beside it is swallowed.
    _closeButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBaseAlert>(this, &_QNBaseAlert::OnDimTapped));
    if (!_model)
        return;
    if (const char* title = _model->GetTitle())
        SetTitle(title);
    const bool rightPrimary = _model->HasFlag(kAlertRightPrimary);
    auto makeButton = [this](int style, const char* caption, int tag) {
        auto* button = new _QNGreenButton(style);
        button->SetAlignment(kLayoutLeft | kLayoutBottom, 0, 0);
        button->SetText(caption, 1, 1);
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBaseAlert>(this, &_QNBaseAlert::Answer));
        button->_tag = tag;
        AddContent(button);
        return button;
    };
    // The right button is made first because the left one's look depends on whether it exists.
    if (const char* right = _model->GetRightButtonText())
        _rightButton = makeButton(rightPrimary ? kGreenAlert : kGreenAlert | kGreenLookDisabled, right, kRightTag);
    if (const char* left = _model->GetLeftButtonText())
        _leftButton = makeButton(_rightButton && rightPrimary ? kGreenAlert | kGreenLookDisabled : kGreenAlert, left,
                                 kLeftTag);
    // Null when the only button is a right one that is not primary; Return then does nothing.
    _defaultButton = rightPrimary && _rightButton ? _rightButton : _leftButton;
    if (!_leftButton)
        return;  // a lone right button stays at the bottom left
    const float width = _content->GetWidth();
    if (_rightButton)
    {
        const float gap = TabletOrPhone(40.0f, 27.0f);
        // Centres the pair: in a width of 500 with a left button of 180, a right one of 160 and a
        // gap of 40, the left starts at 60 and the right at 280, leaving 60 on each side.
        const float left = std::trunc((width - (_rightButton->GetWidth() + _leftButton->GetWidth() + gap)) / 2.0f);
        _leftButton->SetAlignment(kLayoutLeft | kLayoutBottom, left, 0);
        _rightButton->SetAlignment(kLayoutLeft | kLayoutBottom, left + _leftButton->GetWidth() + gap,
                                   _leftButton->GetMarginY());
    }
    else
        _leftButton->SetAlignment(kLayoutLeft | kLayoutBottom, std::trunc((width - _leftButton->GetWidth()) / 2.0f), 0);
}

void _QNBaseAlert::Show()
{
    _QNBaseAlertWindow::Show();
    // Above the windows.
    if (g_QNGUI)
        g_QNGUI->Append(this, kLayerOverlay);
}

bool _QNBaseAlert::OnDimTapped(_QNGUIComponent*)
{
    return true;
}

bool _QNBaseAlert::InvokeAnswer(_QNGUIComponent* button)
{
    _QNCallback* callback = _model ? _model->GetCallback() : nullptr;
    if (!callback)
        return true;
    // The callback may clear the alerts, and with them this view.
    bool deleted = false;
    // The flag lives on this stack frame, so it can still be read after the view is deleted; no
    // member may be touched then.
    _deleted = &deleted;
    _answering = true;
    callback->Invoke(button);
    if (deleted)
        return false;
    _answering = false;
    _deleted = nullptr;
    return true;
}

bool _QNBaseAlert::Answer(_QNGUIComponent* button)
{
    if (_closing || _answering)
        return true;
    PlayWindowSound("button_sound");
    // Closing from here on: a second tap or key during the callback answers nothing.
    if (!InvokeAnswer(button))
        return true;
    // A callback that has already closed the view does no harm here: CloseWith ignores a second
    // close.
    if (_closeAfterAnswer)
        Close();
    return true;
}

void _QNBaseAlert::Dismiss()
{
    if (_closing || _answering)
        return;
    // Without a left button the alert closes with no answer.
    if (_leftButton && !InvokeAnswer(_leftButton))
        return;
    Close();
}

bool _QNBaseAlert::OnKeyPress(int keyCode)
{
    if (keyCode == kKeyReturn)
    {
        if (_defaultButton)
            Answer(_defaultButton);
        return true;
    }
    if (keyCode == kKeyClose)
    {
        if (_leftButton)
            Answer(_leftButton);
        return true;
    }
    return false;
}

void _QNBaseAlert::OnClosed()
{
    // Alerts are removed by pointer, where the base destroys a window by its type.
    if (g_QNGUIManager)
        g_QNGUIManager->RemoveAlert(this);
}
