/*
 * Drives screen switches and owns the intents, popover, windows and panels shown over the screen.
 * A switch runs from SwitchScreen through a covering fade and a timer to ReplaceScreen, then
 * through OnScreenReady to the reveal and FinishScreenTransition; _pendingKind, _currentKind and
 * _switching carry its state between those steps. Intents wait in a queue and are offered to the
 * current screen until it consumes them. Popover, statistics window and sign-in panel share one
 * pattern: an animated close whose callback ends in the matching Destroy method, which can also be
 * called directly. Screens and panels come from registered factories, so registration has to
 * precede their use.
 */
#include "QNGUIManager.h"

#include "QNAssert.h"
#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNGUIImage.h"
#include "QNBaseScreen.h"
#include "QNBaseScrollWindow.h"
#include "QNBaseWindow.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUI.h"
#include "QNGUIColorAnimation.h"
#include "QNInputManager.h"
#include "QNIntent.h"
#include "QNLoadingView.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNPopover.h"
#include "QNResourceManager.h"
#include "QNTextureManager.h"
#include "QNTimerManager.h"

_QNGUIManager* g_QNGUIManager = nullptr;
_QNCallback* AwaitingMatchCallback = nullptr;

namespace {

_QNGUIManager::AdvertisementRefresh g_advertisementRefresh = nullptr;

void RefreshAdvertisement()
{
    if (g_advertisementRefresh != nullptr)
        g_advertisementRefresh();
}

// The kind is the array index: kScreenLaunch is 7, hence 8 slots. Slots 5 and 6 stay null because
// IsScreenKind rejects those kinds.
constexpr int kKindSlots = kScreenLaunch + 1;
_QNGUIManager::ScreenFactory s_screenFactories[kKindSlots] = {};

_QNIntent* s_pendingIntent = nullptr;
_QNGUIManager::AuthorizationFactory s_authorizationFactory = nullptr;

}  // namespace

void SetAwaitingMatchCallback(_QNCallback* callback)
{
    // Without this test, storing the same callback again would delete it and keep a dangling
    // pointer.
    if (callback == AwaitingMatchCallback)
        return;
    delete AwaitingMatchCallback;
    AwaitingMatchCallback = callback;
}

void RunAwaitingMatchCallback()
{
    // Taken out first: the action may leave a new one for the next window.
    _QNCallback* callback = AwaitingMatchCallback;
    AwaitingMatchCallback = nullptr;
    if (callback == nullptr)
        return;
    callback->Invoke(nullptr);
    delete callback;
}

void SetPendingIntent(_QNIntent* intent)
{
    if (intent == s_pendingIntent)
        return;
    delete s_pendingIntent;
    s_pendingIntent = intent;
}

// Ownership passes to the caller; a second call returns null until another intent is stored.
_QNIntent* TakePendingIntent()
{
    _QNIntent* intent = s_pendingIntent;
    s_pendingIntent = nullptr;
    return intent;
}

bool _QNGUIManager::IsScreenKind(int kind)
{
    return (kind >= kScreenMenu && kind <= kScreenShop) || kind == kScreenLaunch;
}

void _QNGUIManager::SetScreenFactory(int kind, ScreenFactory factory)
{
    QN_ASSERT(IsScreenKind(kind));
    s_screenFactories[kind] = factory;
}

_QNGUIManager::_QNGUIManager(_QNScreenHost* host) : _host(host)
{
    // The action is a global and can outlive a manager, so one left from before is deleted here.
    SetAwaitingMatchCallback(nullptr);
}

_QNGUIManager::~_QNGUIManager()
{
    // The timer's callback holds a raw pointer to this manager, as does the event subscription
    // below; both must go before the members they would use.
    _switchTimer.Cancel();
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventLoggedIn, this);
    if (_loadingView)
    {
        _loadingView->RemoveFromParent();
        delete _loadingView;
        _loadingView = nullptr;
    }
    DestroyAuthorization();
    DestroyMenuProfile();
    DestroyAwaitingMatchWindow();
    ClosePresenter();
    DestroyChat();
    // The bulletin board goes with its owner.
    if (_connectionIcon)
    {
        _connectionIcon->RemoveFromParent();
        delete _connectionIcon;
        _connectionIcon = nullptr;
    }
    for (_QNBaseAlertObject* model : _alertQueue)
        delete model;
    _alertQueue.clear();
    // Null empties both intent queues and returns before any dispatch, so no screen is offered an
    // intent during destruction.
    PostIntent(nullptr);
    DestroyNotifications();
    DestroyToasts();
    // Their fade would end in this manager: they go now.
    DestroyBusyOverlay();
    // So is an alert shown without a GUI root (the shown one otherwise goes with layer 2).
    if (_alert && !_alert->GetParent())
        DeleteShownAlert();
    // A statistics window off the layers (built, not shown) is ours; a shown one goes with layer 1.
    if (_statistics && !_statistics->GetParent())
        delete _statistics;
    // A screen that was built but never shown is not on a layer: it is ours to delete.
    if (_screen && !_screen->GetParent())
    {
        delete _screen;
        _screen = nullptr;
    }
    // The shown screen goes with layer 0 when the GUI root is destroyed after the manager.
}

void _QNGUIManager::Start()
{
    const bool packsReady = g_QNResourceManager && g_QNResourceManager->IsReady();
    SwitchScreen(packsReady ? kScreenMenu : kScreenLaunch);
    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventLoggedIn, new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnSignedIn));
}

void _QNGUIManager::OnSignedIn(void*)
{
    // The panel only starts its fade here and is deleted in OnAuthorizationHidden. The dispatch
    // offers the screen again the intents it left unconsumed before the sign-in.
    HideAuthorization();
    DispatchIntents();
}

void _QNGUIManager::SetClamped(bool clamped)
{
    if (_host)
        _host->SetClamped(clamped);
}

void _QNGUIManager::SwitchScreen(int kind)
{
    // A kind from anywhere else would leave the loading view up for good.
    QN_ASSERT(IsScreenKind(kind));
    // Only a repeat of the waiting kind is dropped. Asking for the kind already shown rebuilds
    // that screen, because _pendingKind is back at kScreenNone by then.
    if (kind == _pendingKind)
        return;
    if (!s_screenFactories[kind])
    {
        // Refused before anything is torn down: the shown screen, its windows and the intents stay,
        // and the player goes on. A start without any screen built is quiet; a refusal while a
        // screen shows is reported once per kind.
        if (!_screen && !_switching)
            SetClamped(false);
        else if (!(_refusedKinds & (1u << kind)))
        {
            // One bit per kind: kind 4 sets 16, which the test above finds at the next refusal.
            _refusedKinds |= 1u << kind;
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "No screen of kind %d is built: the switch is refused",
                                           kind);
        }
        return;
    }
    _previousKind = _currentKind;
    // The latest request wins, since the timer reads _pendingKind when it fires: menu, then shop
    // before the timer fires, builds only the shop.
    _pendingKind = kind;
    SetClamped(true);
    // Without a screen there is nothing to cover, so the first one is built at once and no loading
    // view is made.
    if (_screen)
        BeginScreenTransition();
    else
        ReplaceScreen(kind);
}

void _QNGUIManager::BeginScreenTransition()
{
    if (_loadingView)
    {
        // _tag is 1 from the start of the reveal until FinishScreenTransition clears it.
        // _switching is still true during the reveal, so the tag is what tells it from a screen
        // still being built.
        if (_loadingView->_tag == 1)
            _switching = false;  // revealing: the new switch starts now
        else if (_switching)
            return;  // the pending kind is picked up when the screen being built is ready
        _switching = true;
    }
    else
    {
        if (_switching)
            return;
        _switching = true;
        _loadingView = new _QNLoadingView();
    }
    _loadingView->SetContentVisible(!(_screen && _screen->HidesLoadingContent()));
    if (g_QNGUI)
        g_QNGUI->Append(_loadingView, kLayerOverlay);
    CloseCurrentAlert();
    // The old screen is told while it is still attached; ReplaceScreen deletes it after the delay.
    if (_screen)
        _screen->OnLeave();
    // A new fade replaces a running fade-out without its completion.
    _loadingView->FadeIn(nullptr, true, kCoverSeconds);
    // A switch begun during a reveal can find an older timer here. The delay of 0.16 s is slightly
    // longer than the 0.15 s cover fade, so the old screen is torn down behind the finished cover.
    _switchTimer.Cancel();
    if (g_QNTimerManager)
        _switchTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnSwitchTimer), nullptr, false, kReplaceDelay);
}

void _QNGUIManager::OnSwitchTimer(void*)
{
    // Forgotten before ReplaceScreen, which can reach OnScreenReady at once and store a new timer
    // in _switchTimer; a reset afterwards would lose that one.
    _switchTimer.Reset();
    ReplaceScreen(_pendingKind);
}

void _QNGUIManager::ReplaceScreen(int kind)
{
    if (_screen)
    {
        _QNBaseScreen* old = _screen;
        // Cleared before OnReplace, so a call back into the manager from there or from the
        // destructor finds no screen instead of a dying one.
        _screen = nullptr;
        old->OnReplace(kind);
        old->RemoveFromParent();
        delete old;
        SetAwaitingMatchCallback(nullptr);
    }
    DestroyToasts();
    DestroyBusyOverlay();
    DestroyWindow(kWindowAll);
    DestroyPopover();
    // The shown alert goes unanswered; the queued ones wait for the new screen, shown when the
    // switch ends.
    DeleteShownAlert();
    if (_host)
        _host->FinishInit();
    if (g_QNInputManager)
        g_QNInputManager->ForgetTouches();
    // Must come before the new screen is built, with the purge in OnScreenReady after it; marking
    // later would count the new screen's textures as unused too.
    if (g_QNTextureManager)
        g_QNTextureManager->MarkAllUnused();
    _switching = true;
    _currentKind = _pendingKind;
    // Cleared before the screen is built: a SwitchScreen made from BuildUI or during loading then
    // leaves its kind here, where OnScreenReady looks for it.
    _pendingKind = kScreenNone;
    ScreenFactory factory = IsScreenKind(kind) ? s_screenFactories[kind] : nullptr;
    _QNBaseScreen* screen = factory ? factory() : nullptr;
    if (!screen)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "No screen of kind %d is built", kind);
        return;
    }
    _screen = screen;
    if (g_QNGUI)
        screen->SetSize(g_QNGUI->GetScreenWidth(), g_QNGUI->GetScreenHeight());
    screen->BuildUI();
    screen->SetReadyCallback(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnScreenReady));
    // A screen with nothing left to load is taken further right here.
    if (screen->IsReady())
        OnScreenReady(nullptr);
}

void _QNGUIManager::OnScreenReady(void*)
{
    if (!_screen || !_switching)
        return;
    // Intents go first because carrying one out can request another screen. That sets
    // _pendingKind, and the test below then drops this screen without showing it.
    DispatchIntents();
    if (!_screen)
        return;
    if (_pendingKind == kScreenNone)
    {
        _screen->OnShow();
        if (g_QNTextureManager)
            g_QNTextureManager->PurgeUnused();
        if (g_QNGUI)
            g_QNGUI->Append(_screen, kLayerScreen);
        EndScreenTransition();
    }
    else
    {
        // Another switch was asked for meanwhile: this screen is never shown.
        _screen->OnLeave();
        // The replacement goes through a timer because this method can be running inside the
        // screen's own ready callback, and ReplaceScreen deletes that screen.
        _switchTimer.Cancel();
        if (g_QNTimerManager)
            _switchTimer = g_QNTimerManager->Schedule(
                new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnSwitchTimer), nullptr, false, kDropDelay);
    }
}

void _QNGUIManager::EndScreenTransition()
{
    if (!_switching)
        return;
    // This is the case for the first screen, which was built without a cover.
    if (!_loadingView)
    {
        FinishScreenTransition(nullptr);
        return;
    }
    _loadingView->_tag = 1;
    // With the delay set below, the reveal ends about 0.05 + 0.5 = 0.55 s from here. _switching
    // stays true until then.
    _QNGUIColorAnimation* fade = _loadingView->FadeOut(
        new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::FinishScreenTransition), true, kRevealSeconds);
    fade->SetDelay(kRevealDelay);
}

void _QNGUIManager::FinishScreenTransition(void*)
{
    if (_loadingView)
    {
        _loadingView->_tag = 0;
        // Only detached, not deleted: the next switch appends the same view again.
        _loadingView->RemoveFromParent();
    }
    // Cleared before OnShown, so a switch requested there starts its own transition instead of
    // just leaving its kind pending.
    _switching = false;
    if (_screen)
        _screen->OnShown();
    SetClamped(false);
    ShowNextAlert();
}

void _QNGUIManager::PostIntent(_QNIntent* intent)
{
    if (!intent)
    {
        for (_QNIntent* queued : _intents)
            delete queued;
        _intents.clear();
        for (_QNIntent* queued : _kept)
            delete queued;
        _kept.clear();
        return;
    }
    bool duplicate = false;
    // A record is one of a kind: dropping it would lose what it starts (a match).
    if (!intent->_carriesRecord)
    {
        // Both queues count, since a post can come from inside HandleIntent. The intent being
        // handled at that moment is in neither, so its own handler may post the same code again.
        for (const _QNIntent* queued : _intents)
            duplicate |= queued->GetCode() == intent->GetCode();
        for (const _QNIntent* queued : _kept)
            duplicate |= queued->GetCode() == intent->GetCode();
    }
    // The intent may be gone after this call, as a duplicate or because the dispatch below
    // consumed it; callers must not touch it afterwards.
    if (duplicate)
        delete intent;
    else
        _intents.push_back(intent);
    DispatchIntents();
}

void _QNGUIManager::DispatchIntents()
{
    // A post from inside HandleIntent ends here, having added its intent to _intents, where the
    // loop already running picks it up.
    if (_dispatching)
        return;
    _dispatching = true;
    // The launch intent is fetched only when nothing else is queued, and stays parked otherwise.
    if (_intents.empty())
        if (_QNIntent* parked = TakePendingIntent())
            _intents.push_back(parked);
    // Intents offered in this pass wait in _kept, still counted as queued.
    while (!_intents.empty())
    {
        _QNIntent* intent = _intents.front();
        _intents.pop_front();
        // Without a screen nothing is offered and the intents simply wait. One already consumed is
        // deleted without being offered.
        if (!intent->IsConsumed() && _screen)
            _screen->HandleIntent(intent);
        if (intent->IsConsumed())
            delete intent;
        else
            _kept.push_back(intent);
    }
    // _intents is empty here, so the swap restores the unconsumed ones in order: from A, B, C with
    // only B consumed, A, C remain. Each is offered once per pass, so an unconsumed intent cannot
    // keep the loop running.
    _intents.swap(_kept);
    _dispatching = false;
}

void _QNGUIManager::DropIntents(std::uint64_t bits)
{
    for (std::deque<_QNIntent*>* queue : {&_intents, &_kept})
        std::erase_if(*queue, [bits](_QNIntent* intent) {
            // One shared bit is enough: bits 0x6 drop an intent with code 0x4. An intent being
            // handled is in neither queue and is not reached.
            if ((intent->GetCode() & bits) == 0)
                return false;
            delete intent;
            return true;
        });
}

_QNPopover* _QNGUIManager::ShowPopover(_QNGUIComponent* content, _QNPopoverDescription& description)
{
    if (_popover)
    {
        // Tag 0 means untagged and never matches, so such content always replaces the shown
        // popover.
        if (content && content->_tag != 0 && content->_tag == _popover->_tag)
        {
            // The same content again: the second tap on a help mark closes its bubble.
            HidePopover();
            // No popover takes the content or the closed callback on this path, so both are
            // deleted here to keep the ownership promise to the caller.
            delete content;
            delete description.closed;
            description.closed = nullptr;
            return nullptr;
        }
        DestroyPopover();
    }
    _QNPopover* popover;
    switch (description.kind)
    {
    case _QNPopoverDescription::kSimple:
        popover = new _QNSimplePopover();
        break;
    case _QNPopoverDescription::kCloud:
        popover = new _QNCloudPopover();
        break;
    case _QNPopoverDescription::kRect:
        popover = new _QNRectPopover();
        break;
    case _QNPopoverDescription::kSmile:
        popover = new _QNSmilePopover();
        break;
    default:
        popover = new _QNComboPopover();
        break;
    }
    // Read before SetUp, which takes the content over.
    const int tag = content ? content->_tag : 0;
    popover->SetUp(content, description);
    if (description.user)
        popover->SetUser(description.user);
    popover->_tag = tag;
    popover->SetClosedCallback(description.closed);
    // The popover holds the callback now; clearing the field lets the caller reuse the description
    // without handing it over twice.
    description.closed = nullptr;
    popover->SetTapCallback(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnPopoverTapped));
    if (g_QNGUI)
        g_QNGUI->Append(popover, kLayerDialog);
    popover->Show();
    _popover = popover;
    return popover;
}

void _QNGUIManager::OnPopoverTapped(void*)
{
    HidePopover();
}

void _QNGUIManager::HidePopover()
{
    // _popover stays set during the fade, so a second tap arrives here again and is ignored.
    if (_popover && !_popover->IsClosing())
        _popover->Hide(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnPopoverHidden));
}

void _QNGUIManager::OnPopoverHidden(void* animation)
{
    // Only the popover whose fade ended: a newer one may have taken its place meanwhile.
    auto* fade = static_cast<_QNGUIBaseAnimation*>(animation);
    if (!_popover || !fade || fade->GetTarget() != _popover)
        return;
    DestroyPopover();
}

void _QNGUIManager::DestroyPopover()
{
    _QNPopover* popover = _popover;
    // Cleared before the removal, so code run by the detaching or the destructor does not find the
    // dying popover.
    _popover = nullptr;
    if (!popover)
        return;
    popover->RemoveFromParent();
    delete popover;
}

// ---- window stack ----

void _QNGUIManager::OpenWindow(int type, _QNNetworkPacket* packet)
{
    // A window still closing is found too: its type cannot open again until DestroyWindow has
    // taken it off the stack.
    if (FindWindow(type))
    {
        delete packet;
        return;
    }
    _QNBaseWindow* window = _QNBaseWindow::Create(type, packet);
    if (!window)
        return;
    // The older windows step back behind the new one, newest first.
    int index = 1;
    // The new window is the front one, so the others count from 1: opening C over A and B gives B
    // 1 and A 2.
    for (auto it = _windows.rbegin(); it != _windows.rend(); ++it)
        if (!(*it)->IsClosing())
            (*it)->SetStackIndex(index++);
    _windows.push_back(window);
    RefreshAdvertisement();
    window->Show();
}

void _QNGUIManager::CloseWindow(int type)
{
    for (_QNBaseWindow* window : _windows)
        if (type == kWindowAll || window->GetType() == type)
        {
            // Close only starts the closing; the window stays in _windows until DestroyWindow
            // removes it.
            window->Close();
            RefreshAdvertisement();
            break;
        }
    if (_windows.size() >= 2)
    {
        // Windows that are closing are skipped, so the rest move forward: with A, B, C and C
        // closing, B gets 0 and A gets 1.
        int index = 0;
        for (auto it = _windows.rbegin(); it != _windows.rend(); ++it)
            if (!(*it)->IsClosing())
                (*it)->SetStackIndex(index++);
    }
}

void _QNGUIManager::DestroyWindow(int type)
{
    if (type == kWindowAll)
    {
        std::vector<_QNBaseWindow*> windows;
        // Swapped out first, so a window that calls the manager while being detached or deleted
        // meets an empty stack and cannot disturb this loop.
        windows.swap(_windows);
        for (_QNBaseWindow* window : windows)
        {
            window->Detach();
            delete window;
        }
        return;
    }
    for (auto it = _windows.begin(); it != _windows.end(); ++it)
        if ((*it)->GetType() == type)
        {
            _QNBaseWindow* window = *it;
            // Erasing invalidates the iterator, so the window is copied out beforehand and the
            // method returns without going on with the loop.
            _windows.erase(it);
            window->Detach();
            delete window;
            return;
        }
}

_QNBaseWindow* _QNGUIManager::FindWindow(int type) const
{
    for (_QNBaseWindow* window : _windows)
        if (window->GetType() == type)
            return window;
    return nullptr;
}

bool _QNGUIManager::IsWindowOpen(int type) const
{
    const _QNBaseWindow* window = FindWindow(type);
    return window && !window->IsClosing();
}

// --- statistics window ---------------------------------------------------------------------------

namespace {

_QNGUIManager::StatisticsFactory g_statisticsFactory = nullptr;
_QNGUIManager::PreviewStatisticsFactory g_previewStatisticsFactory = nullptr;

}  // namespace

void _QNGUIManager::SetAdvertisementRefresh(AdvertisementRefresh refresh)
{
    g_advertisementRefresh = refresh;
}

void _QNGUIManager::SetStatisticsFactories(StatisticsFactory statistics, PreviewStatisticsFactory preview)
{
    g_statisticsFactory = statistics;
    g_previewStatisticsFactory = preview;
}

void _QNGUIManager::ShowStatistics(int kind, int tab)
{
    // A window still playing its closing animation is attached and blocks a new one; one already
    // detached does not, and ShowStatisticsWindow deletes it.
    if ((_statistics && _statistics->GetParent()) || !g_statisticsFactory)
        return;
    ShowStatisticsWindow(g_statisticsFactory(kind, tab));
}

void _QNGUIManager::ShowPreviewStatistics(_QNMatchStatistics* record)
{
    if ((_statistics && _statistics->GetParent()) || !g_previewStatisticsFactory)
        return;
    ShowStatisticsWindow(g_previewStatisticsFactory(record));
}

void _QNGUIManager::ShowStatisticsWindow(_QNBaseScrollWindow* window)
{
    if (!window)
        return;
    DestroyStatistics();  // one that finished closing but is still ours
    _statistics = window;
    if (g_QNGUI)
        g_QNGUI->Append(window, kLayerDialog);
    RefreshAdvertisement();
    window->Show();
}

void _QNGUIManager::CloseStatistics()
{
    if (_statistics)
        _statistics->CloseAnimated(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnStatisticsClosed));
}

void _QNGUIManager::OnStatisticsClosed(void*)
{
    // Deleted before the refresh, so the hook already sees GetStatistics() return null.
    DestroyStatistics();
    RefreshAdvertisement();
}

void _QNGUIManager::DestroyStatistics()
{
    if (!_statistics)
        return;
    _QNBaseScrollWindow* window = _statistics;
    _statistics = nullptr;
    window->RemoveFromParent();
    delete window;
}

// ---- sign-in panel ----

void _QNGUIManager::SetAuthorizationFactory(AuthorizationFactory factory)
{
    s_authorizationFactory = factory;
}

void _QNGUIManager::ShowAuthorization()
{
    // An existing panel is shown again rather than rebuilt; the factory and the GUI root are
    // needed only the first time.
    if (!_authorization)
    {
        if (!s_authorizationFactory || !g_QNGUI)
        {
            _QNLog::Instance().Write(_QNLog::Error, "No sign-in panel to show");
            return;
        }
        _authorization = s_authorizationFactory();
        if (!_authorization)
            return;
        // Hidden before it joins the layer, so that it does not appear before Show brings it in.
        _authorization->_visible = false;
        g_QNGUI->Append(_authorization, kLayerDialog);
    }
    _authorization->Show();
}

void _QNGUIManager::HideAuthorization()
{
    if (_authorization)
        _authorization->Hide(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnAuthorizationHidden));
}

void _QNGUIManager::OnAuthorizationHidden(void*)
{
    DestroyAuthorization();
}

void _QNGUIManager::DestroyAuthorization()
{
    _QNAuthorizationPanel* panel = _authorization;
    _authorization = nullptr;
    if (!panel)
        return;
    panel->RemoveFromParent();
    delete panel;
}

bool _QNGUIManager::IsAuthorizationShown() const
{
    // False during the fade-out, although GetAuthorization() still returns the panel until the
    // fade ends.
    return _authorization && _authorization->_visible && !_authorization->IsHiding();
}
