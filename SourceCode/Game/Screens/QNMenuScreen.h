#pragma once

#include "QNBaseScreen.h"

#include <functional>

class _QNBackground;
class _QNChatButton;
class _QNLobby;
class _QNMenuButtonSet;
class _QNMeetsViewer;
class _QNPlayButton;

// The sign-in panel as the menu drives it: shown over the zoomed menu, hidden when the menu leaves
// its sign-in state.
class _QNMenuSignIn
{
public:
    virtual ~_QNMenuSignIn() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
};

// The message alerts the menu asks for: the captions of the left and right buttons (empty: no
// button), the alert flags, and the answer with the pressed button (0 left, 1 right).
class _QNMenuAlerts
{
public:
    virtual ~_QNMenuAlerts() = default;
    virtual void ShowMessage(const char* title, const char* text, const char* left, const char* right, int flags,
                             std::function<void(int button)> answer) = 0;
    virtual void Clear() = 0;
};

// Screen kind 0: the main menu over the menu background, with the play button, the row of menu
// buttons and the lobby. It moves between the plain menu, the open lobby, the wait for an
// opponent, the sign-in panel and a full-screen window covering it, and carries out most of the
// navigation intents.
class _QNMenuScreen : public _QNBaseScreen
{
public:
    enum State : int
    {
        kNone = -1,
        kMenu = 0,
        kLobby = 1,
        kAwaitingMatch = 2,
        kSignIn = 3,
        kOptionsShown = 4,
        kStatisticsShown = 5,
    };
    static constexpr float kMoveSeconds = 0.35f;
    static constexpr float kZoomScale = 4.0f;
    // How long the line saying why the sign-in panel came up stays.
    static constexpr float kSignInReasonSeconds = 5.0f;
    // The menu's own desktop key for the chat button.
    static constexpr int kKeyChat = 15;

    _QNMenuScreen();
    ~_QNMenuScreen() override;

    bool OnKeyPress(int keyCode) override;
    void BuildUI() override;
    // Ready, after the queued intents were offered: the first state, or the automatic sign-in.
    void OnShow() override;
    void OnShown() override;
    void OnReplace(int nextKind) override;
    void HandleIntent(_QNIntent* intent) override;

    void SetState(int state);
    int GetState() const { return _state; }
    void SetZoomed(bool zoomed);

    bool OnPlayButton(_QNGUIComponent* sender);
    bool OnChatButton(_QNGUIComponent* sender);
    void OnOptionsShown(void* argument);
    void OnAwaitingMatchShown(void* argument);
    void OnStatisticsShown(void* argument);
    void OnSignedIn(void* argument);
    void OnDisconnected(void* argument);
    void OnOfflineChosen(void* argument);
    // The answer to the question whether to continue the interrupted match (1: yes).
    void OnContinueGameAnswer(int button);
    // Listener of the server's request signal: a pending request not yet on screen becomes a
    // reward or challenge alert whose answer confirms it.
    void OnServerRequest(void* signal);
    static void ConfirmServerRequest();

    _QNLobby* GetLobby() const { return _lobby; }
    _QNPlayButton* GetPlayButton() const { return _playButton; }
    _QNMenuButtonSet* GetButtonSet() const { return _buttonSet; }
    _QNChatButton* GetChatButton() const { return _chatButton; }
    _QNMeetsViewer* GetMeetsViewer() const { return _meetsViewer; }

    // The sign-in panel the menu shows (not owned); null until the sign-in panel exists.
    static void SetAuthorization(_QNMenuSignIn* authorization);
    static _QNMenuSignIn* GetAuthorization();
    // Where the menu's alerts go (not owned); null brings back the GUI manager's queue.
    static void SetAlerts(_QNMenuAlerts* alerts);

    static constexpr int kContinueGameFlags = 0x184;
    static constexpr int kRewardFlags = 0x804;
    static constexpr int kChallengeLostFlags = 0x284;
    static constexpr int kChallengeWonFlags = 0x884;
    static constexpr int kPacketTournamentJoin = 102;
    static constexpr int kPacketInvitationAnswer = 122;

private:
    bool IsAnimated() const { return _shown && !_leaving; }
    void SlideIn(_QNGUIComponent* component, float x, float y);
    void SlideOut(_QNGUIComponent* component, float x, float y);
    // In, out, or onto the waiting window with the state.
    void PlaceChatButton(int state);
    void OnSlidOut(void* animation);
    void SetWindowClosedState(int state);
    void PostContinueIfSaved();
    void ListenToRequests(bool listen);
    // Sends the player to the sign-in panel for a feature that needs an account, saying which
    // (the localisation key of one line) once the panel is up.
    void AskForSignIn(const char* reasonKey);

    int _state = kNone;
    _QNLobby* _lobby = nullptr;  // owned; a child only while the lobby is open
    _QNPlayButton* _playButton = nullptr;
    _QNMeetsViewer* _meetsViewer = nullptr;
    // The chat button, the meets viewer and the menu profile join the menu with the social
    // features.
    _QNMenuButtonSet* _buttonSet = nullptr;
    _QNChatButton* _chatButton = nullptr;
    const char* _signInReason = nullptr;  // told when the panel asked for comes up
};

// The current screen when it is the menu, else null.
_QNMenuScreen* GetMenuScreen();
