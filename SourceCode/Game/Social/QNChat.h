#pragma once

#include "QNChatPanel.h"

#include <cstdint>
#include <string>
#include <vector>

class _QNCommunicationChannel;
class _QNBaseCommunicationUnit;
class _QNEmoPreviews;
class _QNGUIButton;
class _QNGUIEditBox;
class _QNGUIImage;
class _QNGUIScroll;
class _QNGUITable;
class _QNGUITableCell;
class _QNGUITextBox;
class _QNSmilePanel;
class _QNMatch;

// The chat panel over any screen: the global chat room, the list of conversations with friends
// and one open conversation, and the emote picker of online matches and the gallery. It keeps no
// chat data: channels, units, modes and the flood check are the communication manager's.
class _QNChat : public _QNChatPanel
{
public:
    enum Mode : int32_t
    {
        kModeGlobal = 2,
        kModePersonal = 4,
        kModeEmotes = 8,
    };
    static constexpr float kFadeSeconds = 0.15f;
    static constexpr float kSlideSeconds = 0.35f;
    static constexpr float kHoldSeconds = 0.3f;
    static constexpr int kMaxInput = 256;
    static constexpr int kSmilePanelTag = 111;
    static constexpr int kSettingsTag = 2;
    // Packets of the chat's own actions.
    enum : int32_t
    {
        kPacketProfile = 21,
        kPacketFriendship = 65,
        kPacketOwnedEmotes = 67,
        kPacketBlackList = 117,
        kPacketNotifications = 127,
    };

    // The screen the chat stands over, for the emotes tab (2 gallery): the GUI manager's.
    _QNChat();
    ~_QNChat() override;
    _QNChat(const _QNChat&) = delete;
    _QNChat& operator=(const _QNChat&) = delete;

    static _QNChatPanel* Make();
    // Installs the GUI manager's chat factory and the black list window.
    static void Register();
    // An online match played here (modes 3 and 7, not watched) opens the chat in emotes mode, in
    // the opponent's conversation when he is a friend.
    static void FollowMatch(const _QNMatch& match);

    void Open(_QNIntent* intent) override;
    void Close() override;
    bool OnKeyPress(int keyCode) override;

    void SelectTab(int32_t mode);
    void SetMode(int32_t mode);
    void OpenConversation(int32_t channelId);
    void ShowCurrentMode();
    void RefreshMessages(bool force);
    void UpdateColorDot();
    void BuildTabs();
    void UpdateTabs();
    void FitInputBar();
    // Return with the focus in the input box.
    void SendInput();

    // ---- settings and player actions ----
    void ShowSettings();
    void ShowRoomChoice();
    void ChooseRoom(int room);
    void ChooseColor(int number);
    void SetFriendNotifications(bool on);
    void CleanChat();
    // A tap on a photo or name of the touched player; a 0.3 s hold inserts his name.
    void TapPlayer(_QNGUIComponent* anchor);
    void HoldPlayer();
    void AskBlackList(int32_t playerId);
    void AcceptInvitation(int64_t unitId);
    // The emoji text goes in at the cursor; the emote id is sent as its code.
    void PickEmoji(const char* text);
    void PickEmote(int32_t id);
    void ToggleSmilePanel();

    bool IsShown() const { return _shown; }
    int32_t GetMode() const { return _mode; }
    _QNCommunicationChannel* GetCurrentChannel() const { return _currentChannel; }
    const std::vector<_QNGUIButton*>& GetTabs() const { return _tabs; }
    struct DayGroup
    {
        std::string date;
        std::vector<_QNBaseCommunicationUnit*> units;
    };
    const std::vector<DayGroup>& GetDayGroups() const { return _dayGroups; }
    const std::vector<_QNCommunicationChannel*>& GetConversationList() const { return _conversationList; }
    int32_t GetTouchedPlayer() const { return _touchedPlayer; }
    void SetTouchedPlayer(int32_t id) { _touchedPlayer = id; }
    _QNGUIComponent* GetRootPanel() const { return _rootPanel; }
    _QNGUIComponent* GetContentPanel() const { return _contentPanel; }
    _QNGUIComponent* GetTopBar() const { return _topBar; }
    _QNGUITable* GetMessageTable() const { return _messageTable; }
    _QNGUITable* GetConversationTable() const { return _conversationTable; }
    _QNGUIComponent* GetConversationHeader() const { return _conversationHeader; }
    _QNGUITextBox* GetHeaderName() const { return _headerName; }
    _QNGUIComponent* GetInputBar() const { return _inputBar; }
    _QNGUIEditBox* GetInputBox() const { return _inputBox; }
    _QNGUIImage* GetColorDot() const { return _colorDot; }
    _QNGUIButton* GetSmileButton() const { return _smileButton; }
    _QNGUIButton* GetSettingsButton() const { return _settingsButton; }
    _QNGUIComponent* GetConversationPanel() const { return _conversationPanel; }
    _QNEmoPreviews* GetEmotePicker() const { return _emotePicker; }
    _QNSmilePanel* GetSmilePanel() const { return _smilePanel; }
    float GetInputMinimum() const { return _inputLimits[0]; }
    float GetInputMaximum() const { return _inputLimits[1]; }

private:
    void BuildTree();
    _QNGUIButton* MakeTab(int32_t mode);
    bool OnTabTapped(_QNGUIComponent* sender);
    bool OnExitTapped(_QNGUIComponent* sender);
    bool OnBackTapped(_QNGUIComponent* sender);
    bool OnSettingsTapped(_QNGUIComponent* sender);
    bool OnSmileTapped(_QNGUIComponent* sender);
    bool OnConversationTapped(_QNGUIComponent* sender);
    bool OnPlayerTouched(_QNGUIComponent* sender);
    bool OnPlayerTapped(_QNGUIComponent* sender);
    bool OnPlayerHeld(_QNGUIComponent* sender);
    bool OnCardTapped(_QNGUIComponent* sender);
    bool OnAcceptTapped(_QNGUIComponent* sender);
    bool OnColorTapped(_QNGUIComponent* sender);
    bool OnRoomButtonTapped(_QNGUIComponent* sender);
    bool OnRoomTapped(_QNGUIComponent* sender);
    bool OnBlackListTapped(_QNGUIComponent* sender);
    bool OnCleanTapped(_QNGUIComponent* sender);
    void OnNotificationsChanged(void* box);
    void OnMenuProfile(void* unused);
    void OnMenuFriend(void* unused);
    void OnMenuBlackList(void* unused);
    void OnBlackListAnswer(void* button);
    void OnKeyboard(void* unused);
    void OnTextChanged(void* unused);
    void OnClosed(void* animation);
    void OnSmileClosed(void* popover);
    void OnEmojiPicked(void* text);
    void OnEmotePicked(void* id);
    void OnEmotePreviewPicked(void* picker);
    // Bus events.
    void OnColorChanged(void* unused);
    void OnFriendChanged(void* player);
    void OnNewUnits(void* units);
    void OnBlackListChanged(void* unused);
    void OnDisconnected(void* unused);
    // The keyboard went down (key 2), or a refused repeat: everything back in its place.
    void LowerContent();
    void DropFocus();
    void PlaceMessageTable();
    void ScrollToBottom();
    void ShowConversationHeader(bool show);
    void HideConversationPanel();
    void OnConversationPanelHidden(void* animation);
    void SetInputText(const char* text);
    std::string GetInputText() const;
    void DeleteSmilePanel();
    static bool IsTablet();

    // Message table data source.
    int32_t MessageSections(_QNGUITable* table);
    int32_t MessageHeaderHeight(_QNGUITable* table, int32_t section);
    _QNGUITableCell* MessageHeader(_QNGUITable* table, int32_t section);
    int32_t MessageRows(_QNGUITable* table, int32_t section);
    int32_t MessageRowHeight(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* MessageCell(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* TextCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit);
    _QNGUITableCell* EmoteCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit);
    _QNGUITableCell* InvitationCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit);
    _QNGUITableCell* LineCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit);
    // Conversation table data source.
    int32_t ConversationSections(_QNGUITable* table);
    int32_t ConversationHeaderHeight(_QNGUITable* table, int32_t section);
    _QNGUITableCell* ConversationHeader(_QNGUITable* table, int32_t section);
    int32_t ConversationRows(_QNGUITable* table, int32_t section);
    int32_t ConversationRowHeight(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* ConversationCell(_QNGUITable* table, int32_t section, int32_t row);

    bool _shown = false;
    float _inputMetrics[2] = {2.0f, 30.0f};
    float _tableOrigin[2] = {2.0f, 30.0f};
    int32_t _mode = kModeGlobal;
    float _smileHome[2] = {0.0f, 0.0f};
    float _inputLimits[2] = {30.0f, 30.0f};
    _QNCommunicationChannel* _currentChannel = nullptr;
    _QNGUIComponent* _rootPanel = nullptr;
    _QNGUIComponent* _contentPanel = nullptr;
    _QNGUITable* _messageTable = nullptr;
    _QNGUITable* _conversationTable = nullptr;
    _QNGUIComponent* _conversationHeader = nullptr;
    _QNGUITextBox* _headerName = nullptr;
    _QNGUIComponent* _inputBar = nullptr;
    _QNGUIScroll* _inputScroll = nullptr;
    _QNGUIEditBox* _inputBox = nullptr;
    _QNGUIImage* _colorDot = nullptr;
    _QNGUIComponent* _topBar = nullptr;
    _QNEmoPreviews* _emotePicker = nullptr;
    _QNGUIButton* _smileButton = nullptr;
    _QNGUIButton* _settingsButton = nullptr;
    _QNGUIComponent* _conversationPanel = nullptr;
    _QNSmilePanel* _smilePanel = nullptr;
    std::vector<_QNGUIButton*> _tabs;
    std::vector<DayGroup> _dayGroups;
    std::vector<_QNCommunicationChannel*> _conversationList;
    int32_t _touchedPlayer = 0;
    // The player of the open player menu.
    int32_t _menuPlayer = 0;
    bool _smileSelected = false;
    // A docked keyboard moved the content up.
    bool _keyboardUp = false;
    // The exit button: closes the chat.
    _QNGUIButton* _exitButton = nullptr;
};
