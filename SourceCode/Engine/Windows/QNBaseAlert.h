#pragma once

#include "QNBaseAlertWindow.h"

class _QNBaseAlertObject;
class _QNGreenButton;

// The view of a queued alert: the model's title and up to two buttons on an alert window shown
// above everything else. It owns its model. A tap on a button, Return (the default button) or the
// close key (the left button) answers it once; the dim layer around it does nothing.
class _QNBaseAlert : public _QNBaseAlertWindow
{
public:
    static constexpr int kLeftTag = 0;
    static constexpr int kRightTag = 1;

    explicit _QNBaseAlert(_QNBaseAlertObject* model);
    ~_QNBaseAlert() override;

    bool OnKeyPress(int keyCode) override;
    void BuildUI() override;
    void Show() override;
    void OnClosed() override;

    // The buttons' tap handler: "button_sound", the model's callback with the button, then the
    // close. Nothing (but handled) once the view is closing.
    bool Answer(_QNGUIComponent* button);
    // Answers with the left button, silently, and closes; nothing once closing.
    void Dismiss();

    _QNBaseAlertObject* GetModel() const { return _model; }
    _QNGreenButton* GetLeftButton() const { return _leftButton; }
    _QNGreenButton* GetRightButton() const { return _rightButton; }
    _QNGreenButton* GetDefaultButton() const { return _defaultButton; }

protected:
    // Invokes the model's callback with the button; false when this view was deleted meanwhile.
    bool InvokeAnswer(_QNGUIComponent* button);
    bool OnDimTapped(_QNGUIComponent* sender);

    _QNGreenButton* _leftButton = nullptr;
    _QNGreenButton* _rightButton = nullptr;
    _QNGreenButton* _defaultButton = nullptr;
    bool _closeAfterAnswer = false;
    _QNBaseAlertObject* _model;

private:
    bool* _deleted = nullptr;  // set while an answer runs
    bool _answering = false;   // an answer runs: nested taps, keys and dismissals do nothing
};
