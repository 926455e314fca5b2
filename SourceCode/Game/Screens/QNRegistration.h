#pragma once

#include "QNBaseAlertWindow.h"
#include "QNOnlinePlayer.h"
#include "QNTimer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class _QNBackButton;
class _QNEmailSignIn;
class _QNGUIButton;
class _QNSelectPhoto;
class _QNGUITextBox;
class _QNTouchCallback;
class _QNGreenButton;
class _QNNetworkPacket;
class _QNTextInput;

// The window in which a player without a usable account gets one: the registration form, the
// found accounts of the device, and the rename form. When the account is ready it posts bus
// event 38, on which the sign-in panel logs in again.
class _QNRegistration : public _QNBaseAlertWindow
{
public:
    enum Page : int
    {
        kForm = 0,
        kLogIn = 1,
        kFoundAccounts = 2,
        kRename = 3,
        kPageCount = 4,
    };
    static constexpr float kCheckDelay = 0.5f;
    static constexpr int kMaxNameLength = 16;

    explicit _QNRegistration(bool emailOnly);
    ~_QNRegistration() override;

    void BuildUI() override;
    void Show() override;
    void ShowPage(int page);

    using PlayerList = std::vector<std::unique_ptr<_QNOnlinePlayer>>;
    // Copies of the accounts a login answer offered (id, nickname, colour, photo); each call
    // replaces both.
    void SetFoundAccount(const _QNOnlinePlayer* account);
    void SetFoundAccounts(const PlayerList* accounts);
    static std::unique_ptr<_QNOnlinePlayer> CopyPlayer(const _QNOnlinePlayer& player);

    int GetShownPage() const { return _shownPage; }
    const PlayerList& GetFoundAccounts() const { return _foundAccounts; }
    _QNGUIComponent* GetAccountButton(std::size_t index) const;
    _QNGreenButton* GetCloseButton() const { return _closeListButton; }
    _QNTextInput* GetNameInput() const { return _nameInput; }
    _QNGUITextBox* GetStatusText() const { return _statusText; }
    _QNGUITextBox* GetRulesText() const { return _rulesText; }
    _QNGreenButton* GetRegisterButton() const { return _registerButton; }
    _QNGUIComponent* GetPage(int page) const { return page >= 0 && page < kPageCount ? _pages[page] : nullptr; }
    const _QNOnlinePlayer& GetPlayer() const { return _player; }
    void SetColorIndex(int index) { _player.SetColor(index); }
    _QNGUIButton* GetColorButton() const { return _colorButton; }
    _QNEmailSignIn* GetLogIn() const { return _login; }
    _QNGUIComponent* GetLogInButton() const { return _logInButton; }
    _QNBackButton* GetBackArrow() const { return _backArrow; }
    _QNSelectPhoto* GetPhotoButton() const { return _photoButton; }
    // The picked photo kept for the registration, in the caches folder.
    static std::string PhotoPath();

    int _shownReason = 0;

private:
    void BuildForm();
    void BuildFoundAccounts();
    void PlacePage(_QNGUIComponent* page);
    bool OnBackTapped(_QNGUIComponent* sender);
    bool OnAccountTapped(_QNGUIComponent* sender);
    void OnSignInAnswer(void* button);
    bool OnLogInAsTapped(_QNGUIComponent* sender);
    bool OnLogInBack(_QNGUIComponent* sender);
    void OnLogInKeyboard(void* editBox);
    bool OnPhotoTapped(_QNGUIComponent* sender);
    void OnPhotoPicked(void* record);
    void ShowPickedPhoto(void* unused);
    void UploadPhotoOrFinish();
    void OnPhotoUploaded(void* name);
    void OnPhotoUploadFailed(void* unused);
    void OnPhotoTimer(void* unused);
    // The way back to the form; unhandled while a found account is set.
    bool OnBack(bool fromTap);
    void OnNameChanged(void* editBox);
    void OnCheckTimer(void* unused);
    void CheckName();
    void SetStatus(const char* key, bool error);
    bool OnNameAnswer(_QNNetworkPacket* packet);
    bool OnRegistered(_QNNetworkPacket* packet);
    bool OnRegisterTapped(_QNGUIComponent* sender);
    bool OnNameKey(int32_t keyCode, _QNGUIComponent* sender);
    bool OnColorButtonTapped(_QNGUIComponent* sender);
    bool OnColorPicked(_QNGUIComponent* sender);
    void Finish();
    const char* NameText() const;

    bool _emailOnly;
    _QNOnlinePlayer _player;
    std::unique_ptr<_QNOnlinePlayer> _foundAccount;
    PlayerList _foundAccounts;
    _QNGUIComponent* _pages[kPageCount] = {};  // owned; only the shown one is attached
    int _shownPage = -1;
    _QNTextInput* _nameInput = nullptr;
    _QNGUITextBox* _statusText = nullptr;
    _QNGUITextBox* _rulesText = nullptr;
    float _rulesRoom = 0.0f;
    _QNGreenButton* _registerButton = nullptr;
    _QNGUIButton* _colorButton = nullptr;
    _QNGUIComponent* _accountList = nullptr;
    _QNEmailSignIn* _login = nullptr;
    _QNGUIComponent* _logInButton = nullptr;
    _QNBackButton* _backArrow = nullptr;
    _QNSelectPhoto* _photoButton = nullptr;
    _QNTimer _photoTimer;
    int64_t _chosenAccount = 0;
    _QNGreenButton* _closeListButton = nullptr;
    _QNTimer _checkTimer;
};
