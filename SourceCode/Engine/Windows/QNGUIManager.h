#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <cstdint>
#include <deque>
#include <vector>

class _QNBaseScreen;
class _QNCallback;
class _QNIntent;
class _QNLoadingView;
class _QNBaseWindow;
class _QNGUIComponent;
class _QNNetworkPacket;
class _QNPopover;
struct _QNPopoverDescription;

// Screen kinds: the valid arguments of SwitchScreen.
enum _QNScreenKind : int
{
    kScreenNone = -1,
    kScreenMenu = 0,
    kScreenHelp = 1,
    kScreenGallery = 2,
    kScreenBoard = 3,
    kScreenShop = 4,
    kScreenLaunch = 7,
};

// What the manager needs of the application root: the retried second start-up phase and the
// frame-step clamp while a switch runs.
class _QNScreenHost
{
public:
    virtual ~_QNScreenHost() = default;
    virtual void FinishInit() = 0;
    virtual void SetClamped(bool clamped) = 0;
};

// The full-screen sign-in panel, made by the feature that owns it (registered like the screens).
class _QNAuthorizationPanel : public _QNGUIComponent
{
public:
    virtual void Show() = 0;
    // Fades the panel out and runs the callback (owned) when the fade ends; a panel already
    // hiding deletes the callback unrun.
    virtual void Hide(_QNCallback* callback) = 0;
    virtual bool IsHiding() const = 0;
};

// Owns what the player looks at: one screen at a time, the switch to the next one behind the
// loading view, and the queue of intents the current screen carries out. Exists once, created by
// the application root after the GUI root.
class _QNGUIManager
{
public:
    static constexpr float kCoverSeconds = 0.15f;
    static constexpr float kReplaceDelay = 0.16f;
    static constexpr float kDropDelay = 0.01f;
    static constexpr float kRevealDelay = 0.05f;
    static constexpr float kRevealSeconds = 0.5f;

    // The screens are made by the features that own them: each registers its kind's factory.
    using ScreenFactory = _QNBaseScreen* (*)();
    static void SetScreenFactory(int kind, ScreenFactory factory);
    static bool IsScreenKind(int kind);

    using AuthorizationFactory = _QNAuthorizationPanel* (*)();
    static void SetAuthorizationFactory(AuthorizationFactory factory);

    explicit _QNGUIManager(_QNScreenHost* host = nullptr);
    _QNGUIManager(const _QNGUIManager&) = delete;
    _QNGUIManager& operator=(const _QNGUIManager&) = delete;
    ~_QNGUIManager();

    // The menu when the packs are complete, else the launch screen; then listens for sign-ins.
    void Start();
    void OnSignedIn(void* argument);

    // Requests a screen; a kind outside the screen kinds is fatal.
    void SwitchScreen(int kind);

    // Takes ownership; null empties the queue. A code already queued drops the new intent.
    void PostIntent(_QNIntent* intent);
    void DispatchIntents();

    // The one popover: the content's non-zero tag equal to the shown popover's only hides it (null);
    // otherwise the shown one is deleted and a new one shown on layer 1. Takes the content and the
    // description's closed callback.
    _QNPopover* ShowPopover(_QNGUIComponent* content, _QNPopoverDescription& description);
    void HidePopover();
    void DestroyPopover();
    _QNPopover* GetPopover() const { return _popover; }

    // The window stack: at most one window per type, oldest first. OpenWindow takes the packet.
    void OpenWindow(int type, _QNNetworkPacket* packet);
    // Closes (animated) the first window of the type; -1 the oldest.
    void CloseWindow(int type);
    // Detaches and deletes the first window of the type at once; -1 every window.
    void DestroyWindow(int type);
    _QNBaseWindow* FindWindow(int type) const;
    // In the stack and not closing.
    bool IsWindowOpen(int type) const;
    std::size_t GetWindowCount() const { return _windows.size(); }

    // The sign-in panel: made once (hidden, on layer 1) and shown; hidden with a fade and then
    // deleted; or deleted at once. Shown while it exists, is visible and is not hiding.
    void ShowAuthorization();
    void HideAuthorization();
    void DestroyAuthorization();
    bool IsAuthorizationShown() const;
    _QNAuthorizationPanel* GetAuthorization() const { return _authorization; }

    _QNBaseScreen* GetScreen() const { return _screen; }
    _QNLoadingView* GetLoadingView() const { return _loadingView; }
    std::size_t GetIntentCount() const { return _intents.size(); }
    const _QNIntent* GetIntent(std::size_t i) const { return _intents[i]; }

    // Read by other services, written only here.
    int _previousKind = kScreenNone;
    int _pendingKind = kScreenNone;
    int _currentKind = kScreenNone;
    bool _switching = false;

private:
    void BeginScreenTransition();
    void ReplaceScreen(int kind);
    void OnScreenReady(void* argument);
    void EndScreenTransition();
    void FinishScreenTransition(void* animation);
    void OnSwitchTimer(void* argument);
    void SetClamped(bool clamped);
    void OnPopoverTapped(void* popover);
    void OnPopoverHidden(void* animation);
    void OnAuthorizationHidden(void* unused);

    _QNScreenHost* _host;
    _QNBaseScreen* _screen = nullptr;  // owned (through layer 0 once shown)
    _QNLoadingView* _loadingView = nullptr;
    _QNTimer _switchTimer;
    std::deque<_QNIntent*> _intents;  // oldest first
    std::deque<_QNIntent*> _kept;     // offered during the running dispatch
    bool _dispatching = false;
    _QNPopover* _popover = nullptr;  // on layer 1
    std::vector<_QNBaseWindow*> _windows;  // owned, oldest first
    _QNAuthorizationPanel* _authorization = nullptr;  // owned, on layer 1
};

extern _QNGUIManager* g_QNGUIManager;

// Run by the waiting-for-opponent window when it closes; deleted when the screen is replaced.
extern _QNCallback* AwaitingMatchCallback;

// The intent that launched the application before the GUI existed; the newest one is kept.
void SetPendingIntent(_QNIntent* intent);
_QNIntent* TakePendingIntent();
