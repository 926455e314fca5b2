#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <cstdint>
#include <optional>
#include <string>

class _QNGUIButton;
class _QNGUIEditBox;
class _QNGUIHyperTextBox;
class _QNGreenButton;
class _QNNetworkPacket;
class _QNTextInput;

// The sign-in form for an existing account (the registration window's log-in page): an e-mail
// address and a PIN that the server mails to it, or a social network. It also answers the
// server's offer to restore a deleted account and its report that a network has no account yet.
// A successful sign-in arrives through the client's login flow, not here. E-mail and PIN are
// kept in memory only and never logged.
class _QNEmailSignIn : public _QNGUIComponent
{
public:
    static constexpr float kBusySeconds = 60.0f;
    static constexpr int kResendSeconds = 60;

    _QNEmailSignIn();
    ~_QNEmailSignIn() override;

    // Handlers of 14 and 1002 (and bus 69 unless e-mail only), then an empty form.
    void Show(bool emailOnly);
    void Hide();
    bool OnKeyPress(int keyCode) override;

    // Owned: the way back (the registration form), and the keyboard's follower (the focused edit
    // box, or null when the keyboard goes).
    void SetBackCallback(_QNTouchCallback* callback);
    void SetKeyboardCallback(_QNCallback* callback);

    // The network of the last request: 0 e-mail, 1 Facebook, 2 VKontakte, 3 Twitter, 4 Google.
    int GetNetwork() const { return _network; }
    _QNTextInput* GetEmailInput() const { return _emailInput; }
    _QNTextInput* GetPinInput() const { return _pinInput; }
    _QNGreenButton* GetContinueButton() const { return _continueButton; }
    _QNGUIComponent* GetSocialFrame() const { return _socialFrame; }
    _QNGUIButton* GetSocialButton(int network) const;
    _QNGUIHyperTextBox* GetPinSentText() const { return _pinSentText; }
    _QNGUIHyperTextBox* GetResendText() const { return _resendText; }
    bool IsPinStage() const;
    bool IsBusy() const;
    int GetSecondsLeft() const;

    void OnContinueTapped();
    void OnResendTapped(void* box);
    void OnSocialTapped(int network);
    // The e-mail text fit for markup: braces and hashes shown without forming a link.
    static std::string EscapeMarkup(const char* text);

private:
    void BuildLayout();
    void ResetForm();
    void RequestPin();
    void SendSignIn(bool restore, int network, const char* login, const char* pin);
    void SetBusy(float seconds, void (_QNEmailSignIn::*timeout)(void*));
    void StopBusy();
    void EnableBoxes(bool email, bool pin);
    void ShowPinSent(void* animation);
    void ShowToast(_QNGUIComponent* target, const char* key, float seconds, float raise);
    void DropFocus();

    void OnFieldChanged(void* editBox);
    void OnFieldKeyboard(void* editBox);
    bool OnFieldKey(int32_t keyCode, _QNGUIComponent* sender);
    bool OnContinueButton(_QNGUIComponent* sender);
    bool OnSocialButton(_QNGUIComponent* sender);
    void OnBusyTimeout(void* unused);
    void OnPinWaitOver(void* unused);
    void OnResendTick(void* unused);
    bool OnLoginAnswer(_QNNetworkPacket* packet);
    bool OnServerText(_QNNetworkPacket* packet);
    void OnSocialResult(void* argument);
    void OnSocialTimeout(void* unused);
    void OnRestoreAnswer(void* button);
    void OnNoAccountAnswer(void* button);

    _QNTextInput* _emailInput = nullptr;
    _QNTextInput* _pinInput = nullptr;
    _QNGreenButton* _continueButton = nullptr;
    _QNGUIComponent* _header = nullptr;
    _QNGUIComponent* _socialFrame = nullptr;
    _QNGUIButton* _socialButtons[5] = {};
    _QNGUIHyperTextBox* _pinSentText = nullptr;
    _QNGUIHyperTextBox* _resendText = nullptr;
    _QNTimer _resendTimer;
    _QNTimer _busyTimer;
    std::optional<std::string> _sentEmail;
    double _blockedUntil = 0;  // engine seconds; 0: not blocked
    int _network = 0;
    bool _busy = false;
    bool _listening = false;
    _QNTouchCallback* _backCallback = nullptr;
    _QNCallback* _keyboardCallback = nullptr;
};
