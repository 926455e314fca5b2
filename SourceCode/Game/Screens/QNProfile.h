#pragma once

#include "QNBaseAlertWindow.h"
#include "QNTimer.h"

#include <cstdint>
#include <memory>
#include <string>

class _QNGUIButton;
class _QNGUITextBox;
class _QNGUIVBox;
class _QNNetworkPacket;
class _QNOnlinePlayer;
class _QNPacket;
class _QNPhoto;
class _QNPlayerStandard;
class _QNSelectPhoto;
class _QNTextInput;

// Window 7: a player's profile from packet 22: the plate, the relation or id, the statistics and
// tournament points. The signed-in player's own profile, opened on the menu, is editable: a new
// photo (picked, uploaded, confirmed with 23 / 24) and a new name and colour (166 / 167, 160 / 161).
class _QNProfile : public _QNBaseAlertWindow
{
public:
    static constexpr int kWindowProfile = 7;
    static constexpr int kPacketPhoto = 23;
    static constexpr int kPacketPhotoAccepted = 24;
    static constexpr int kPacketRename = 160;
    static constexpr int kPacketRenamed = 161;
    static constexpr int kRenamePrice = 50000;
    static constexpr int kLargePhotoTag = 123;
    static constexpr float kLargePhotoWidth = 256.0f;
    static constexpr float kRenameTimeout = 60.0f;

    // Takes the packet.
    explicit _QNProfile(_QNNetworkPacket* packet);
    ~_QNProfile() override;
    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    void BuildUI() override;
    void Show() override;
    void ShowPage(int index);

    // The rows' values.
    // Whole hours played ("< 1 hour" below one), the unit in the form of its count.
    static std::string GameTimeText(int minutes);
    // Whole days since joining, rounded up.
    static int JoinDays(int64_t joined, int64_t now);
    // The days in the form of their count, in the current language.
    static std::string JoinDaysText(int days);
    static const char* MedalImage(int weekly, int custom, int classic);
    // One line per tournament kind with points, each behind its icon glyph.
    static std::string TournamentHelp(int sitGo, int classic, int weekly, int custom);

    // Handlers (public for the plate's photo, the menu and tests).
    bool OnBackTapped(_QNGUIComponent* sender);
    bool OnPhotoTapped(_QNGUIComponent* sender);
    void OnPhotoPicked(void* packet);
    void OnPhotoUploaded(void* name);
    void OnPhotoUploadFailed(void* unused);
    bool OnChangeName(_QNGUIComponent* sender);
    bool OnContinue(_QNGUIComponent* sender);
    void OnConfirmRename(void* button);
    bool OnCancelRename(_QNGUIComponent* sender);
    bool ShowColourPicker(_QNGUIComponent* sender);
    bool OnColourPicked(_QNGUIComponent* swatch);
    bool ShowLargePhoto(_QNGUIComponent* sender);
    bool HideLargePhoto(_QNGUIComponent* sender);

    bool IsEditable() const { return _editable; }
    int GetPage() const { return _page; }
    _QNPlayerStandard* GetPlate() const { return _plate; }
    _QNSelectPhoto* GetPhotoButton() const { return _photoButton; }
    _QNGUIVBox* GetStats() const { return _stats; }
    _QNGUITextBox* GetLabel() const { return _label; }
    _QNTextInput* GetNameInput() const { return _nameInput; }
    _QNGUITextBox* GetNameStatus() const { return _nameStatus; }
    _QNGUIButton* GetChangeNameButton() const { return _changeName; }
    _QNGUIButton* GetColourButton() const { return _colourButton; }
    const _QNOnlinePlayer* GetPlayer() const { return _player.get(); }
    bool IsRenaming() const { return _savedPlayer != nullptr; }

private:
    void ReadProfile(_QNPacket& packet);
    void BuildMainPage();
    void BuildRenamePage();
    _QNGUIComponent* AddStatRow(const char* caption, const std::string& value, const char* help);
    void ShowPlayer();
    void SetStatus(const char* key, bool error);
    const char* NameText() const;
    void OnNameChanged(void* unused);
    void OnNameTimer(void* unused);
    void CheckName();
    bool OnNameKey(int32_t keyCode, _QNGUIComponent* sender);
    void OnNameKeyboard(void* editBox);
    bool OnNameChecked(_QNNetworkPacket* packet);
    bool OnPhotoAccepted(_QNNetworkPacket* packet);
    bool OnRenamed(_QNNetworkPacket* packet);
    void OnRenameTimeout(void* unused);
    void OnUploadPending(void* unused);
    void OnModeratedAnswer(void* button);
    void OnPickerTimer(void* unused);
    void OnLargePhotoHidden(void* animation);

    std::unique_ptr<_QNNetworkPacket> _packet;
    bool _editable = false;
    _QNGUIComponent* _mainPage = nullptr;    // owned while not shown
    _QNGUIComponent* _renamePage = nullptr;  // owned while not shown
    _QNPlayerStandard* _plate = nullptr;
    _QNSelectPhoto* _photoButton = nullptr;
    _QNGUIVBox* _stats = nullptr;
    _QNGUITextBox* _label = nullptr;
    _QNGUIButton* _changeName = nullptr;
    _QNGUIButton* _colourButton = nullptr;
    std::unique_ptr<_QNOnlinePlayer> _player;
    std::unique_ptr<_QNOnlinePlayer> _savedPlayer;
    _QNTextInput* _nameInput = nullptr;
    _QNGUITextBox* _nameStatus = nullptr;
    int _relation = 0;
    int _page = 0;
    bool _renameWaiting = false;  // the busy overlay with this window's time-out is up
    _QNTimer _photoTimer;
    _QNTimer _nameTimer;
    // The picture waiting for its upload; a newer pick or the window's end frees it.
    std::unique_ptr<_QNPacket> _pendingPhoto;

    // Packet 22's statistics.
    int64_t _joined = 0;
    float _rating = 0.0f;
    int _winShare = 0;
    int _minutes = 0;
    int _points[4] = {0, 0, 0, 0};  // sit and go, classic, weekly, custom
};
