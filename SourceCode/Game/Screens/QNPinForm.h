#pragma once

#include "QNCallback.h"
#include "QNGUIComponent.h"
#include "QNGUIEditBox.h"
#include "QNGreenButton.h"
#include "QNKeyPressCallback.h"
#include "QNTextInput.h"
#include "QNTimer.h"
#include "QNTouchCallback.h"

#include <optional>
#include <string>

class _QNGUIHyperTextBox;
class _QNNetworkPacket;

// The e-mail and PIN form that signing in and linking an account share: the two fields with the
// Continue button on a box, the PIN stage (the fields move apart, the "PIN sent" line and a 60 s
// resend countdown whose link asks for a new PIN), the busy button with its time-outs and the wait
// after a wrong PIN. The owner wires the fields' and the button's callbacks, sends the packets and
// decides what a key does. The address and the PIN live in memory only and are never logged.
class _QNPinForm : public _QNGUIComponent
{
public:
    static constexpr float kBusySeconds = 60.0f;
    static constexpr int kResendSeconds = 60;

    struct Layout
    {
        float fieldWidth = 0;
        int pinMaxLength = 50;
        const char* pinPlaceholder = "LoginPinPlaceholder";
        float buttonGap = 5;  // between the e-mail field and the button
    };
    // What a tap on Continue comes to; the sounds, bounce and toast are already done.
    enum class Step
    {
        kNothing,     // the PIN stage is blocked after a wrong PIN
        kRefused,     // an empty field: bounced with its toast
        kRequestPin,  // the address is kept as the sent one: ask for a PIN
        kSendPin,     // the PIN stage with a PIN: sign in or link with it
    };

    _QNPinForm(float width, float height, const Layout& layout);
    ~_QNPinForm() override;

    // Owned; run when the resend link is tapped once the countdown is over.
    void SetResendCallback(_QNCallback* callback);
    // Both fields' change, keyboard and key callbacks, Continue's tap and the resend link go to
    // the owner's handlers.
    template <class Owner>
    void Wire(Owner* owner, void (Owner::*changed)(void*), void (Owner::*keyboard)(void*),
              bool (Owner::*key)(int32_t, _QNGUIComponent*), bool (Owner::*tapped)(_QNGUIComponent*),
              void (Owner::*resend)(void*))
    {
        for (_QNTextInput* input : {_emailInput, _pinInput})
        {
            _QNGUIEditBox* box = input->GetEditBox();
            box->SetChangeCallback(new _QNDefaultCallback<Owner>(owner, changed));
            box->SetKeyboardCallback(new _QNDefaultCallback<Owner>(owner, keyboard));
            box->SetKeyPressCallback(new _QNDefaultKeyPressCallback<Owner>(owner, key));
        }
        _continueButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<Owner>(owner, tapped));
        SetResendCallback(new _QNDefaultCallback<Owner>(owner, resend));
    }

    // Back to the e-mail stage with empty, enabled fields; the button shows the look.
    void Reset(int look);
    // The e-mail box changed while an address was sent: forget it, reset and keep what was typed.
    // True when it did.
    bool ForgetSentEmail(void* editBox, int look);
    Step Continue();
    // The button is busy; when the seconds pass first, the boxes come back (a wrong PIN's wait also
    // empties and focuses the PIN field and says so).
    void SetBusy(float seconds, bool pinWait);
    void StopBusy();
    // The server mailed a PIN: a non-empty address replaces the sent one; the fields move apart,
    // the PIN field takes the focus, the "PIN sent" line and the countdown show; the button takes
    // the caption (a key) with the disabled look.
    void ShowPinStage(const char* address, const char* caption);
    // A wrong PIN: Continue does nothing for the seconds; none at all ends the wait at once.
    void WaitAfterWrongPin(int32_t seconds);
    // A toast of the key at the target's centre, raised.
    void ShowToastAt(_QNGUIComponent* target, const char* key, float seconds, float raise);

    void EnableBoxes(bool email, bool pin);
    void DropFocus();
    // The on-screen keyboard went away (key 2): on tablets both fields let go of the focus; the
    // owner's keyboard callback, when it has one, hears of it.
    void KeyboardHidden(_QNCallback* keyboardCallback);

    _QNTextInput* GetEmailInput() const { return _emailInput; }
    _QNTextInput* GetPinInput() const { return _pinInput; }
    _QNGreenButton* GetContinueButton() const { return _continueButton; }
    _QNGUIHyperTextBox* GetPinSentText() const { return _pinSentText; }
    _QNGUIHyperTextBox* GetResendText() const { return _resendText; }
    bool IsPinStage() const;
    bool IsBusy() const { return _busy; }
    int GetSecondsLeft() const;
    bool IsBlocked() const;
    const std::optional<std::string>& GetSentEmail() const { return _sentEmail; }
    // The fields' texts ("" when empty).
    const char* EmailText() const;
    const char* PinText() const;
    bool IsEmailEmpty() const;
    bool IsPinEmpty() const;

    // The server's text (packet 1002): "IncorrectLogin", the one these forms take, is shown at the
    // e-mail field and the packet deleted (handled); any other is left, rewound, to the next handler.
    bool TakeServerText(_QNNetworkPacket* packet, bool focus);
    // The e-mail text fit for markup: braces and hashes shown without forming a link.
    static std::string EscapeMarkup(const char* text);

private:
    // The server knows no account for the address: the toast at the e-mail field.
    void ShowIncorrectLogin(bool focus);
    void ShowPinSent();
    void OnResendTick(void* unused);
    void OnResendLink(void* box);
    void OnBusyTimeout(void* unused);
    void OnPinWaitOver(void* unused);

    float _fieldX;
    _QNTextInput* _emailInput = nullptr;
    _QNTextInput* _pinInput = nullptr;
    _QNGreenButton* _continueButton = nullptr;
    _QNGUIHyperTextBox* _pinSentText = nullptr;
    _QNGUIHyperTextBox* _resendText = nullptr;
    _QNTimer _resendTimer;
    _QNTimer _busyTimer;
    _QNCallback* _resendCallback = nullptr;
    std::optional<std::string> _sentEmail;
    double _blockedUntil = 0;  // engine seconds; 0: not blocked
    bool _busy = false;
};
