#pragma once

#include "QNGUIComponent.h"

#include <cstdint>

class _QNGUIButton;
class _QNGUIHyperTextBox;
class _QNGreenButton;
class _QNNetworkPacket;
class _QNPinForm;
class _QNTextInput;

// The sign-in form for an existing account (the registration window's log-in page): an e-mail
// address and a PIN that the server mails to it, or a social network. It also answers the
// server's offer to restore a deleted account and its report that a network has no account yet.
// A successful sign-in arrives through the client's login flow, not here. E-mail and PIN are
// kept in memory only and never logged.
class _QNEmailSignIn : public _QNGUIComponent
{
public:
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
    _QNPinForm* GetForm() const { return _form; }
    _QNTextInput* GetEmailInput() const;
    _QNTextInput* GetPinInput() const;
    _QNGreenButton* GetContinueButton() const;
    _QNGUIComponent* GetSocialFrame() const { return _socialFrame; }
    _QNGUIButton* GetSocialButton(int network) const;
    _QNGUIHyperTextBox* GetPinSentText() const;
    _QNGUIHyperTextBox* GetResendText() const;
    bool IsPinStage() const;
    bool IsBusy() const;
    int GetSecondsLeft() const;

    void OnContinueTapped();
    void OnSocialTapped(int network);

private:
    void BuildLayout();
    void ResetForm();
    void RequestPin(void* unused = nullptr);
    void SendSignIn(bool restore, int network, const char* login, const char* pin);

    void OnFieldChanged(void* editBox);
    void OnFieldKeyboard(void* editBox);
    bool OnFieldKey(int32_t keyCode, _QNGUIComponent* sender);
    bool OnContinueButton(_QNGUIComponent* sender);
    bool OnSocialButton(_QNGUIComponent* sender);
    bool OnLoginAnswer(_QNNetworkPacket* packet);
    bool OnServerText(_QNNetworkPacket* packet);
    void OnSocialResult(void* argument);
    void OnSocialTimeout(void* unused);
    void OnRestoreAnswer(void* button);
    void OnNoAccountAnswer(void* button);

    _QNPinForm* _form = nullptr;  // the header box with the fields
    _QNGUIComponent* _socialFrame = nullptr;
    _QNGUIButton* _socialButtons[5] = {};
    int _network = 0;
    bool _listening = false;
    _QNTouchCallback* _backCallback = nullptr;
    _QNCallback* _keyboardCallback = nullptr;
};
