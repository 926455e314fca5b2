#pragma once

#include "QNGUIManager.h"
#include "QNTimer.h"

class _QNBanWindow;
class _QNBaseAlertWindow;
class _QNGUIButton;
class _QNGUITextBox;
class _QNGreenButton;
class _QNRegistration;
struct _QNSuspensionNotice;

// The full-screen sign-in panel: welcomes the player, connects to the game server and logs in,
// shows the connection's progress and failures, lets the player go on without an account, and
// hosts the registration and ban windows that the login answer can call for. A successful login
// is not handled here: the GUI manager hides the panel on bus event 14.
class _QNAuthorization : public _QNAuthorizationPanel
{
public:
    static constexpr float kFadeSeconds = 0.15f;
    static constexpr float kConnectTimeout = 30.0f;

    _QNAuthorization();
    ~_QNAuthorization() override;

    void Show() override;
    void Hide(_QNCallback* callback) override;
    bool IsHiding() const override { return _hiding; }
    bool OnKeyPress(int keyCode) override;

    // The registration factory of the GUI manager.
    static _QNAuthorizationPanel* Create() { return new _QNAuthorization(); }

    _QNGUIComponent* GetBackground() const { return _background; }
    _QNGUITextBox* GetStatusText() const { return _statusText; }
    _QNGreenButton* GetConnectButton() const { return _connectButton; }
    _QNGUIButton* GetSkipButton() const { return _skipButton; }
    _QNRegistration* GetRegistration() const { return _registration; }
    _QNBanWindow* GetBanWindow() const { return _banWindow; }
    bool IsConnectTimerActive() const { return _connectTimer.IsActive(); }

private:
    void BuildWelcome();
    void Connect();
    void OnConnectTimeout(void* unused);
    void ShowStatus(const char* key);
    void ShowWelcome();
    void ShowRegistration(int reason, void* data);
    void ShowBan(const _QNSuspensionNotice* notice);
    void FadeAway(_QNGUIComponent* component);
    void BindConnect(bool update, bool toLaunchScreen);
    bool OnConnectTapped(_QNGUIComponent* sender);
    bool OnUpdateTapped(_QNGUIComponent* sender);
    bool OnPacksUpdateTapped(_QNGUIComponent* sender);
    bool OnSkipTapped(_QNGUIComponent* sender);
    void OnDisconnected(void* argument);
    void OnAccountChanged(void* argument);
    void OnHidden(void* animation);

    _QNGUIComponent* _background = nullptr;  // owned child: holds the welcome window
    _QNBaseAlertWindow* _welcome = nullptr;
    _QNGUITextBox* _statusText = nullptr;
    _QNGreenButton* _connectButton = nullptr;
    _QNGUIButton* _skipButton = nullptr;
    _QNRegistration* _registration = nullptr;
    _QNBanWindow* _banWindow = nullptr;
    _QNTimer _connectTimer;
    _QNCallback* _hideCallback = nullptr;  // owned until the fade-out ends
    bool _hiding = false;
    bool _welcomeLeaving = false;  // the welcome window's fade-out runs
    bool _banLeaving = false;      // the ban window's
};
