#pragma once

#include "QNGUIComponent.h"
#include "QNMenuProfilePanel.h"
#include "QNPresenterPage.h"
#include "QNTimer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class _QNAwaitingMatchPanel;
class _QNBaseAlert;
class _QNBaseAlertObject;
class _QNGUIImage;
class _QNGUITextBox;
class _QNLoading;
class _QNTimerBox;
class _QNBaseScreen;
class _QNCallback;
class _QNChatPanel;
class _QNIntent;
class _QNLoadingView;
class _QNBaseWindow;
class _QNBaseScrollWindow;
class _QNMatchStatistics;  // the game's match record: only handed on to the statistics factory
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

// Kinds of ShowServerError: which text and title the alert shows.
enum _QNServerErrorKind : int
{
    kServerErrorWeb = 0,
    kServerErrorSessionTimeout = 1,
    kServerErrorSessionOut = 2,
    kServerErrorServer = 3,
    kServerErrorConnectionBroken = 4,
    kServerErrorAccountSuspended = 5,
};

// Bits of a notification banner's flags.
enum _QNNotificationFlags : int
{
    kNotificationSound = 0x10,         // "notification" and a vibration
    kNotificationAnnouncement = 0x40,  // prefix "📣 "
    kNotificationUrgent = 0x80,        // prefix "❗"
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

// The full-screen inbox, made by the feature that owns it (registered like the screens).
class _QNBulletinBoardPanel : public _QNGUIComponent
{
public:
    // Shows the board and loads it; nothing while it is shown.
    virtual void Open() = 0;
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

    // Takes ownership; null empties the queue. A code already queued drops the new intent, unless
    // the new one carries a record.
    void PostIntent(_QNIntent* intent);
    void DispatchIntents();
    // Deletes the queued intents whose code has any of the bits.
    void DropIntents(std::uint64_t bits);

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

    // ---- statistics window: at most one, outside the window stack ----
    // The windows are the social feature's: `statistics` makes the online one for kind 3 and a
    // local one for the others (kind 4 counts as 0), with the store's last match of that kind;
    // `preview` the window of a watched match's record. Both come back built.
    using StatisticsFactory = _QNBaseScrollWindow* (*)(int kind, int tab);
    using PreviewStatisticsFactory = _QNBaseScrollWindow* (*)(_QNMatchStatistics* record);
    static void SetStatisticsFactories(StatisticsFactory statistics, PreviewStatisticsFactory preview);
    // Nothing while a statistics window is attached.
    void ShowStatistics(int kind, int tab);
    void ShowPreviewStatistics(_QNMatchStatistics* record);
    // Closes it with its animation and then deletes it; DestroyStatistics deletes it at once.
    void CloseStatistics();
    void DestroyStatistics();
    _QNBaseScrollWindow* GetStatistics() const { return _statistics; }

    // ---- waiting-for-opponent window: at most one, outside the window stack ----
    // Made by the feature that owns it: mode 1 the friendly match window, any other mode the quick
    // search's window in mode 0. Comes back unbuilt.
    using AwaitingMatchFactory = _QNAwaitingMatchPanel* (*)(int mode);
    static void SetAwaitingMatchFactory(AwaitingMatchFactory factory);
    // Nothing while the window is shown (a search state handed with it is deleted). Otherwise the
    // window is made and built when there is none, given the data (see _QNAwaitingMatchPanel::
    // SetData), put on layer 0 and shown.
    void ShowAwaitingMatchWindow(int mode, void* data);
    // Closes it with its animation and then deletes it; DestroyAwaitingMatchWindow deletes it at once.
    void CloseAwaitingMatchWindow();
    void DestroyAwaitingMatchWindow();
    _QNAwaitingMatchPanel* GetAwaitingMatchWindow() const { return _awaitingWindow; }

    // The sign-in panel: made once (hidden, on layer 1) and shown; hidden with a fade and then
    // deleted; or deleted at once. Shown while it exists, is visible and is not hiding.
    void ShowAuthorization();
    void HideAuthorization();
    void DestroyAuthorization();
    bool IsAuthorizationShown() const;
    _QNAuthorizationPanel* GetAuthorization() const { return _authorization; }
    // The menu profile panel: made once, hidden, on layer 1; shown collapsed (animated) or hidden;
    // nothing without a panel. The factory is the feature's.
    using MenuProfileFactory = _QNMenuProfilePanel* (*)();
    static void SetMenuProfileFactory(MenuProfileFactory factory);
    void CreateMenuProfile();
    void ShowMenuProfile(bool show);
    void DestroyMenuProfile();
    _QNMenuProfilePanel* GetMenuProfile() const { return _menuProfile; }
    // ---- alerts: one shown at a time on layer 2, the others queued ----
    // The view classes of the flag bits other than the toolkit's (0x10 chest, 0x1000 begging,
    // 0x2000 voting, 0x8000 doubling, 0x40000 invite a friend, 0x80000 account suspension) are
    // registered by the features that own them; a model needing a class nobody registered is
    // logged and dropped. The factory takes ownership of the model.
    using AlertViewFactory = _QNBaseAlert* (*)(_QNBaseAlertObject* model);
    static void SetAlertViewFactory(std::uint64_t flag, AlertViewFactory factory);
    // The application's store page, as the root knows it (OpenStorePage).
    using StoreLinkSource = const char* (*)();
    static void SetStoreLinkSource(StoreLinkSource source);
    // The advertisement state's refresh hook, run after a window or the statistics window opens
    // or closes; installed by the root (null: none).
    using AdvertisementRefresh = void (*)();
    static void SetAdvertisementRefresh(AdvertisementRefresh refresh);

    // Takes ownership; 1 queued, 0 deleted as a duplicate of a unique model.
    int EnqueueAlert(_QNBaseAlertObject* model);
    // A message alert; without a size flag the text's length chooses. Takes the callback. It
    // waits for the screen kind when one is given.
    int ShowMessageAlert(const char* title, const char* text, const char* left, const char* right,
                         _QNCallback* callback, std::uint64_t flags, int screenKind = kScreenNone);
    void ShowNextAlert();
    // Dismisses a pushed-away alert, closes any other without an answer.
    void CloseCurrentAlert();
    // Deletes the alert; the shown one (or null) also lets the next one show.
    void RemoveAlert(_QNBaseAlert* alert);
    // Deletes the queued models and the shown alert without answers.
    void ClearAlerts();
    _QNBaseAlert* GetAlert() const { return _alert; }
    std::size_t GetAlertQueueSize() const { return _alertQueue.size(); }
    const _QNBaseAlertObject* GetQueuedAlert(std::size_t i) const { return _alertQueue[i]; }

    // ---- ready-made alerts (texts are localisation keys) ----
    void ShowServerError(int kind);
    void ShowVoteAlert();
    void ShowFeedbackAlert();
    void ShowPlayOnlineOffer();
    void ShowNotEnoughMoneyAlert(const char* text, int screenKind);
    void ShowCannotDonateMoneyAlert();
    // The format key's text filled with the value, then looked up once more as a key.
    void ShowErrorAlert(const char* formatKey, int value);
    void ShowNewVersionAlert(bool required);
    // Once per manager, for a signed-in player of level 3 or less; 0 (the callback deleted) else.
    int ShowTimeLimitAlert(_QNCallback* callback);
    // Both keep the intent queued while they ask; their answer consumes it (or clears its 0x4).
    void ShowInvitationAlert(_QNIntent* intent);
    void ShowTournamentStartedAlert(_QNIntent* intent);
    void OpenStorePage();
    void ShowUnconfirmedAccountAlert() {}
    // The intent is still queued (not yet deleted).
    bool IsIntentQueued(const _QNIntent* intent) const;

    // ---- presenter ----
    // The presenter is made by the feature that owns it: a component that takes the pages and the
    // close callback (owned, run once with null when it closes, before it deletes itself) and is
    // already shown; the manager puts it on layer 2.
    using PresenterFactory = _QNGUIComponent* (*)(std::vector<_QNPresenterPage> pages, _QNCallback* onClosed);
    static void SetPresenterFactory(PresenterFactory factory);
    // Run after a presenter closed, so waiting presentations follow one another.
    using PresenterClosedHook = void (*)();
    static void SetPresenterClosedHook(PresenterClosedHook hook);
    // Opens the presenter only when none is open and the list is not empty; whether it opened.
    bool ShowPresenter(std::vector<_QNPresenterPage> pages);
    // Removes and deletes the open presenter at once; its close callback does not run.
    void ClosePresenter();
    _QNGUIComponent* GetPresenter() const { return _presenter; }

    // ---- chat panel: one, on layer 1 ----
    // Made by the feature that owns it, on first use.
    using ChatFactory = _QNChatPanel* (*)();
    static void SetChatFactory(ChatFactory factory);
    // Makes the panel once (hidden) and appends it to layer 1, which also brings an existing one
    // to the top; null when no factory is registered.
    _QNChatPanel* CreateChat();
    // Creates it when needed and opens it with the intent (not taken) or null.
    void ShowChat(_QNIntent* intent);
    // Closes it when it is shown; the panel or null.
    _QNChatPanel* HideChat();
    // It exists, is attached and visible.
    bool IsChatShown() const;
    // Removes and deletes it; the popover goes at once in every case.
    void DestroyChat();
    _QNChatPanel* GetChat() const { return _chat; }

    // ---- bulletin board ----
    using BulletinBoardFactory = _QNBulletinBoardPanel* (*)();
    static void SetBulletinBoardFactory(BulletinBoardFactory factory);
    // Made on first use on layer 1, then opened every time.
    void ShowBulletinBoard();
    // Removes and deletes it: the next opening builds a fresh board.
    void DestroyBulletinBoard();
    _QNBulletinBoardPanel* GetBulletinBoard() const { return _bulletinBoard; }

    // ---- overlays ----
    // A second call only changes the caption (its callback is deleted).
    void ShowBusyOverlay(const char* caption, _QNCallback* timeout, float seconds);
    void HideBusyOverlay();
    // A floating text on layer 1; colour 0..255.
    _QNGUITextBox* ShowToast(const char* text, bool unique, float x, float y, float seconds, float r, float g, float b,
                             float a);
    void DestroyToasts();
    // A banner at the top of layer 2; null for a null text. With a callback (owned) it counts the
    // seconds down. A banner that faded out is reused by the next one.
    _QNTimerBox* ShowNotification(const char* text, int flags, _QNCallback* callback, float seconds);
    void DestroyNotifications();
    // 0 none, 1 weak, else no connection: the pulsing icon at the top right of layer 2.
    void SetConnectionState(int state);
    _QNLoading* GetBusyOverlay() const { return _busyOverlay; }
    const std::vector<_QNGUITextBox*>& GetToasts() const { return _toasts; }
    const std::vector<_QNTimerBox*>& GetNotifications() const { return _notifications; }
    _QNGUIImage* GetConnectionIcon() const { return _connectionIcon; }

    _QNBaseScreen* GetScreen() const { return _screen; }
    _QNLoadingView* GetLoadingView() const { return _loadingView; }
    std::size_t GetIntentCount() const { return _intents.size(); }
    const _QNIntent* GetIntent(std::size_t i) const { return _intents[i]; }

    // Read by other services, written only here.
    int _previousKind = kScreenNone;
    int _pendingKind = kScreenNone;
    int _currentKind = kScreenNone;
    bool _switching = false;
    _QNBaseAlert* _alert = nullptr;  // the shown alert, on layer 2

private:
    void OnPresenterClosed(void* argument);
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
    // Answers of the ready-made alerts (the pressed button).
    void OnServerErrorAnswer(void* button);
    void OnFeedbackAnswer(void* button);
    void OnPlayOnlineAnswer(void* button);
    void OnNotEnoughMoneyAnswer(void* button);
    void OnNewVersionAnswer(void* button);
    void OnInvitationAnswer(void* button);
    void OnTournamentAnswer(void* button);
    // Overlay completions (the animation).
    void OnBusyOverlayHidden(void* animation);
    void OnToastShown(void* animation);
    void OnToastFaded(void* animation);
    void OnToastMoved(void* animation);
    void OnNotificationShown(void* animation);
    void OnNotificationFaded(void* animation);
    void RestackNotifications();
    // Removes and deletes the shown alert without an answer.
    void DeleteShownAlert();
    // Removes and deletes the busy overlay at once, also one fading out.
    void DestroyBusyOverlay();

    _QNScreenHost* _host;
    _QNBaseScreen* _screen = nullptr;  // owned (through layer 0 once shown)
    _QNLoadingView* _loadingView = nullptr;
    _QNTimer _switchTimer;
    std::deque<_QNIntent*> _intents;  // oldest first
    std::deque<_QNIntent*> _kept;     // offered during the running dispatch
    bool _dispatching = false;
    // Kinds a switch was refused to (no factory builds them): each is reported once.
    unsigned _refusedKinds = 0;
    _QNPopover* _popover = nullptr;  // on layer 1
    std::vector<_QNBaseWindow*> _windows;  // owned, oldest first
    _QNBaseScrollWindow* _statistics = nullptr;  // owned (through layer 1 once shown)
    void ShowStatisticsWindow(_QNBaseScrollWindow* window);
    void OnStatisticsClosed(void* animation);
    _QNAwaitingMatchPanel* _awaitingWindow = nullptr;  // owned, on layer 0 once shown
    void OnAwaitingWindowClosed(void* animation);
    _QNAuthorizationPanel* _authorization = nullptr;  // owned, on layer 1
    _QNMenuProfilePanel* _menuProfile = nullptr;      // owned, on layer 1
    std::deque<_QNBaseAlertObject*> _alertQueue;  // owned, oldest first
    bool _timeLimitShown = false;
    _QNLoading* _busyOverlay = nullptr;            // on layer 2
    _QNGUIComponent* _presenter = nullptr;         // on layer 2
    _QNChatPanel* _chat = nullptr;                 // owned, on layer 1 once created
    _QNBulletinBoardPanel* _bulletinBoard = nullptr;  // on layer 1
    std::vector<_QNGUITextBox*> _toasts;           // owned, on layer 1 until faded
    std::vector<_QNTimerBox*> _notifications;      // owned; detached once faded, for reuse
    _QNGUIImage* _connectionIcon = nullptr;        // owned; on layer 2 while a state is shown
    std::vector<_QNLoading*> _fadingOverlays;      // hidden busy overlays fading out, owned
    std::map<const _QNGUIComponent*, float> _overlaySeconds;  // how long each toast and banner stays
};

extern _QNGUIManager* g_QNGUIManager;

// The one action a screen leaves for when the options, statistics or waiting-for-opponent window
// it made room for closes (owned); deleted when the screen is replaced.
extern _QNCallback* AwaitingMatchCallback;
// Stores the action, deleting the one it replaces.
void SetAwaitingMatchCallback(_QNCallback* callback);
// Run by those windows as they close: the action, when there is one, runs once with null and goes.
void RunAwaitingMatchCallback();

// The intent that launched the application before the GUI existed; the newest one is kept.
void SetPendingIntent(_QNIntent* intent);
_QNIntent* TakePendingIntent();
