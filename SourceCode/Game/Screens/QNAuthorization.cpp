/*
 * Runs the sign-in panel by switching between a welcome view, a registration window and a ban
 * window. Show either reports a failure or calls Connect, which arms a timeout and sets the
 * network client to work. When the connection ends, OnDisconnected reads the client's _reason and
 * picks the view and the button's action from it. A view keeps _visible while it fades out, so two
 * flags and the registration's _shownReason tell a leaving view from a shown one. Hide fades the
 * panel out and then runs the callback that deletes it.
 */
#include "QNAuthorization.h"

#include "LinkOpener.h"
#include "QNBanWindow.h"
#include "QNBaseAlertWindow.h"
#include "QNBaseScreen.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUI.h"
#include "QNGUIBaseAnimation.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNOnlinePlayer.h"
#include "QNRegistration.h"
#include "QNSettings.h"
#include "QNSignInSupport.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"
#include "DeviceIdentity.h"

#include <string>
#include <vector>

using namespace signin;

namespace {

// The welcome window: a small embedded alert window without its dim layer, at the bottom.
class WelcomeWindow : public _QNBaseAlertWindow
{
public:
    WelcomeWindow()
    {
        _style = kAlertSmall;
        _embedded = true;
    }
    void BuildUI() override
    {
        _QNBaseAlertWindow::BuildUI();
        SetCloseButtonVisible(false);
        _background->SetSize(PhoneTablet(368.0f, 552.0f), PhoneTablet(160.0f, 240.0f));
        _background->SetAlignment(kLayoutBottom | kLayoutCenterX, 0, 5);
        _frame->SetPosition(0, 0);
        SetTitle(Text("Welcome"));
    }
};

}  // namespace

_QNAuthorization::_QNAuthorization()
{
    _enabled = true;
    _touchable = true;
    if (g_QNGUI)
        SetSize(g_QNGUI->GetScreenWidth(), g_QNGUI->GetScreenHeight());

    _background = new _QNGUIComponent();
    _background->_enabled = true;
    _background->_touchable = true;
    AddSubview(_background);
    _background->FillParent();
    // BuildWelcome adds its window to _background, so the background has to exist by now.
    BuildWelcome();

    _skipButton = new _QNGUIButton();
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.SetName("2", _QNGUIButton::kPressed);
    caption.fontSizes[0] = caption.fontSizes[1] = PhoneTablet(18, 32);
    caption.SetColor(_QNGUIButton::kNormal, 113, 198, 57, 240);
    caption.SetColor(_QNGUIButton::kPressed, 255, 255, 255, 255);
    _QNGUITextBox* text = _skipButton->AddCaptionState(caption);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 200);
    _skipButton->SetSize(PhoneTablet(100.0f, 200.0f), 32);
    _skipButton->SetText(Text("Skip log-in"), 1, 1);
    _skipButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNAuthorization>(this, &_QNAuthorization::OnSkipTapped));
    AddSubview(_skipButton);
    _skipButton->SetAlignment(kLayoutRight | kLayoutBottom, PhoneTablet(5.0f, 20.0f), PhoneTablet(0.0f, 10.0f));

    // Both subscriptions carry this panel's address; the destructor has to remove them with the
    // same address.
    if (g_QNEventBus)
    {
        g_QNEventBus->Subscribe(kEventDisconnected,
                                new _QNDefaultCallback<_QNAuthorization>(this, &_QNAuthorization::OnDisconnected));
        g_QNEventBus->Subscribe(kEventAccountFlowContinues,
                                new _QNDefaultCallback<_QNAuthorization>(this, &_QNAuthorization::OnAccountChanged));
    }
}

_QNAuthorization::~_QNAuthorization()
{
    // The timer's callback points at this panel and must not fire once the panel is gone.
    _connectTimer.Cancel();
    if (g_QNEventBus)
    {
        g_QNEventBus->Unsubscribe(kEventDisconnected, this);
        g_QNEventBus->Unsubscribe(kEventAccountFlowContinues, this);
    }
    // Still set only when the panel dies before its fade-out has ended; OnHidden clears it
    // otherwise, and deleting null does nothing.
    delete _hideCallback;
}

void _QNAuthorization::BuildWelcome()
{
    _welcome = new WelcomeWindow();
    _welcome->BuildUI();
    _background->AddSubview(_welcome);
    _welcome->FillParent();
    _QNGUIComponent* frame = _welcome->GetBackground();

    auto* version = new _QNGUITextBox();
    version->SetFont("1", PhoneTablet(11, 15));
    version->SetColor(255, 255, 255, 200);
    // Without a localization object the bare version number is shown.
    const std::string line = g_QNLocalization
                                 ? g_QNLocalization->Format("VersionApp", {GetBundleShortVersion()})
                                 : std::string(GetBundleShortVersion());
    version->SetText(line.c_str());
    version->FitToWidth(frame->GetWidth());
    frame->AddSubview(version);
    version->SetAlignment(kLayoutBottom | kLayoutCenterX, 0, 4);

    _statusText = new _QNGUITextBox();
    _statusText->SetFont("1", PhoneTablet(16, 23));
    _statusText->SetColor(255, 255, 255, 230);
    _statusText->SetMultiline(true);
    _statusText->SetHorizontalAlignment(1);
    _statusText->SetVerticalAlignment(1);
    frame->AddSubview(_statusText);
    // The last inset, 60 or 80, leaves room below the text for the connect button, which stands 28
    // or 44 above the bottom edge.
    if (IsTablet())
        _statusText->SetLayout(kLayoutFill, 35, 50, 35, 80);
    else
        _statusText->SetLayout(kLayoutFill, 30, 40, 30, 60);

    _connectButton = new _QNGreenButton(kGreenStandard);
    _connectButton->SetText(Text("Connect"), 1, 1);
    frame->AddSubview(_connectButton);
    _connectButton->SetAlignment(kLayoutBottom | kLayoutCenterX, 0, PhoneTablet(28.0f, 44.0f));
    BindConnect(false, false);
}

void _QNAuthorization::Show()
{
    // A repeated call on a visible panel does not fade it in again, but the connection below is
    // still looked at anew.
    if (!_visible)
    {
        const _QNBaseScreen* screen = g_QNGUIManager ? g_QNGUIManager->GetScreen() : nullptr;
        // The panel fades in only over a screen that is shown and staying; otherwise a duration of
        // 0 brings it up at once.
        const bool animate = screen && screen->IsShown() && !screen->IsLeaving();
        _visible = true;
        FadeIn(nullptr, true, animate ? kFadeSeconds : 0.0f);
    }
    // A reason still held by the client means that the loss has not been reported yet. It is shown
    // without a new attempt, and the player reconnects with the button.
    if (g_QNNetworkClient && g_QNNetworkClient->_reason == kReasonConnectionBroken)
        ShowStatus("ServerConnectionBroken");
    else if (IsInternetAvailable())
    {
        ShowWelcome();
        Connect();
    }
    else
        ShowStatus("ErrorWebText");
}

void _QNAuthorization::Connect()
{
    // Stopping the earlier timer gives a repeated attempt its full 30 seconds; otherwise the old
    // timeout could cut it short.
    _connectTimer.Cancel();
    if (g_QNTimerManager)
        _connectTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNAuthorization>(this, &_QNAuthorization::OnConnectTimeout), nullptr, false,
            kConnectTimeout);
    _statusText->SetText(Text("ConnectToServer"));
    _connectButton->ShowBusy(nullptr, 0.0f);
    _QNNetworkClient* client = g_QNNetworkClient;
    // The timer is already armed here, so without a client the wait can still end in
    // OnConnectTimeout and its error text.
    if (!client)
        return;
    client->_onlineWanted = true;
    // An open connection just needs the login. One that is being made, or a reconnect that is
    // pending, is left to finish, so a second attempt does not run beside it.
    if (client->IsConnected())
        client->SendLogin();
    else if (!client->_connecting && !client->IsReconnectPending())
        client->Connect();
}

void _QNAuthorization::OnConnectTimeout(void*)
{
    _connectTimer.Reset();
    if (g_QNNetworkClient)
        g_QNNetworkClient->Disconnect();
    // Set after Disconnect, so this text is the one that stays even if the disconnection itself
    // causes another status.
    ShowStatus("ErrorWebText");
}

void _QNAuthorization::ShowStatus(const char* key)
{
    ShowWelcome();
    // A timeout left running would later disconnect the client and replace this message.
    _connectTimer.Cancel();
    _statusText->SetText(Text(key));
    _connectButton->HideBusy();
}

void _QNAuthorization::FadeAway(_QNGUIComponent* component)
{
    // Null and hidden components are skipped, so callers can pass windows that were not built yet.
    // The component stays _visible until the fade ends, which is why callers also mark it as
    // leaving.
    if (component && component->_visible)
        component->FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
}

void _QNAuthorization::ShowWelcome()
{
    // A welcome window whose fade-out still runs counts as gone: it would hide at the fade's end.
    if (_background->_visible && !_welcomeLeaving)
        return;
    _welcomeLeaving = false;
    // Stops a fade-out still in progress, whose end would hide the background again.
    _background->StopAllAnimations();
    _background->_visible = true;
    _background->FadeIn(nullptr, true, kFadeSeconds);
    FadeAway(_registration);
    FadeAway(_banWindow);
    // Windows on their way out are shown again by the next call for them.
    if (_registration)
        _registration->_shownReason = 0;
    // ShowBan needs this mark: during the fade the ban window is still _visible and would pass for
    // one already shown.
    _banLeaving = _banWindow != nullptr;
}

// Sets the button's caption and action together. Without update the second flag has no effect;
// with it, true leads to the launch screen and false to the store page.
void _QNAuthorization::BindConnect(bool update, bool toLaunchScreen)
{
    // An "Update" caption on a button that connects would mislead: the caption follows the tap.
    _connectButton->SetText(Text(update ? "Update" : "Connect"), 1, 1);
    _QNTouchCallback* tap = nullptr;
    if (!update)
        tap = new _QNDefaultTouchCallback<_QNAuthorization>(this, &_QNAuthorization::OnConnectTapped);
    else if (toLaunchScreen)
        tap = new _QNDefaultTouchCallback<_QNAuthorization>(this, &_QNAuthorization::OnPacksUpdateTapped);
    else
        tap = new _QNDefaultTouchCallback<_QNAuthorization>(this, &_QNAuthorization::OnUpdateTapped);
    _connectButton->SetTouchUpInsideCallback(tap);
}

bool _QNAuthorization::OnConnectTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    if (g_QNGUI)
        g_QNGUI->DropFocus();
    Connect();
    return true;
}

bool _QNAuthorization::OnUpdateTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->OpenStorePage();
    return true;
}

bool _QNAuthorization::OnPacksUpdateTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->SwitchScreen(kScreenLaunch);
    return true;
}

bool _QNAuthorization::OnSkipTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    if (g_QNNetworkClient)
        g_QNNetworkClient->_onlineWanted = false;
    // Kept for the next starts and language changes: they open on the menu, not on this panel,
    // until the player ticks the automatic sign-in of the options again.
    if (g_QNConfig)
    {
        g_QNConfig->_autoLogin = false;
        // A failed save is logged and nothing more; the player still goes on offline.
        if (!g_QNConfig->Save())
            _QNLog::Instance().Write(_QNLog::Error, "Cannot save the options");
    }
    if (g_QNGUI)
        g_QNGUI->DropFocus();
    // Posted last, so that handlers find the options changed and the focus dropped.
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventPlayOffline, nullptr);
    return true;
}

bool _QNAuthorization::OnKeyPress(int keyCode)
{
    // Return stands in for a tap on the button, but only while the button itself could be tapped.
    if (keyCode == kKeyReturn && _connectButton->TakesPartInInput())
        SimulateClick(_connectButton);
    return true;
}

void _QNAuthorization::OnDisconnected(void* argument)
{
    // The registration and ban branches do not pass through ShowStatus, so the timer is stopped
    // here for them too.
    _connectTimer.Cancel();
    // Takes back an "Update" action left by an earlier disconnection. The two cases that need it
    // bind it again after their status text.
    BindConnect(false, false);
    if (g_QNGUI)
        g_QNGUI->DropFocus();
    _QNNetworkClient* client = g_QNNetworkClient;
    if (!client)
        return;
    switch (client->_reason)
    {
    case kReasonSessionTimeout:
        ShowStatus("SessionTimeout");
        break;
    case kReasonConnectionBroken:
        ShowStatus("ServerConnectionBroken");
        break;
    case kReasonSocketFailed:
        // The server is blamed only if the device is online and the public access check also
        // succeeded; otherwise the text speaks of the connection.
        ShowStatus(IsInternetAvailable() && IsPublicAccessReached() ? "ServerError" : "ErrorWebText");
        break;
    case kReasonLoginStatus6:
        ShowStatus("UpdateException");
        break;
    case kReasonOutdatedVersion:
        ShowStatus("RequiredNewVersion");
        BindConnect(true, false);
        break;
    case kReasonLoginStatus4:
        ShowRegistration(kReasonLoginStatus4, nullptr);
        break;
    case kReasonPackListRequired:
        ShowStatus("MustUpdate");
        BindConnect(true, true);
        break;
    // These two answers come with data in the event's argument, and ShowRegistration casts it
    // according to the reason.
    case kReasonLoginStatus5:
    case kReasonLoginStatus8:
        ShowRegistration(client->_reason, argument);
        break;
    case kReasonLoginStatus9:
        ShowRegistration(kReasonLoginStatus9, nullptr);
        break;
    case kReasonSuspended:
        ShowBan(client->_suspensionNotice.get());
        break;
    default:
        break;
    }
    // Cleared once handled; a kept kReasonConnectionBroken would make the next Show report the old
    // loss instead of connecting.
    client->_reason = kReasonNone;
}

void _QNAuthorization::ShowRegistration(int reason, void* data)
{
    // The same window for the same reason stays untouched. While it fades out, ShowWelcome has set
    // _shownReason to 0, so this test fails and the window is brought back.
    if (_registration && _registration->_visible && _registration->_shownReason == reason)
        return;
    FadeAway(_background);
    _welcomeLeaving = true;
    if (!_registration)
    {
        _registration = new _QNRegistration(reason == kReasonLoginStatus9);
        _registration->_swallowTouches = false;
        _registration->_embedded = true;
        _registration->BuildUI();
        _registration->SetCloseButtonVisible(false);
        AddSubview(_registration);
        _registration->FillParent();
        // The skip button stays above the windows.
        BringSubviewToFront(_skipButton);
    }
    _registration->_shownReason = reason;
    _registration->_visible = true;
    // A window caught in its fade-out is partly transparent and about to hide, so the animation is
    // stopped and full opacity restored.
    _registration->StopAllAnimations();
    _registration->SetAlpha(255);
    // The reason decides the type behind data: one player for status 5, a list for status 8.
    // Statuses 4 and 9 clear the accounts with null.
    if (reason == kReasonLoginStatus5)
        _registration->SetFoundAccount(static_cast<const _QNOnlinePlayer*>(data));
    else
        _registration->SetFoundAccounts(reason == kReasonLoginStatus8
                                            ? static_cast<const _QNRegistration::PlayerList*>(data)
                                            : nullptr);
    _registration->Show();
}

void _QNAuthorization::ShowBan(const _QNSuspensionNotice* notice)
{
    if (_banWindow && _banWindow->_visible && !_banLeaving)
        return;
    _banLeaving = false;
    FadeAway(_background);
    _welcomeLeaving = true;
    if (!_banWindow)
    {
        _banWindow = new _QNBanWindow(notice);
        _banWindow->_swallowTouches = false;
        _banWindow->_embedded = true;
        _banWindow->BuildUI();
        _banWindow->SetCloseButtonVisible(false);
        AddSubview(_banWindow);
        _banWindow->FillParent();
        BringSubviewToFront(_skipButton);
    }
    // The same recovery from a running fade-out as in ShowRegistration.
    _banWindow->_visible = true;
    _banWindow->StopAllAnimations();
    _banWindow->SetAlpha(255);
    _banWindow->Show();
}

void _QNAuthorization::OnAccountChanged(void*)
{
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    Connect();
    // Connect has just armed its timer and busy state, so the welcome view is restored directly;
    // ShowStatus would cancel both.
    if (!_background->_visible || _welcomeLeaving)
        ShowWelcome();
}

void _QNAuthorization::Hide(_QNCallback* callback)
{
    // Hide owns the callback it is given. A second call drops its own without running it, and the
    // first one stays in force.
    if (_hiding)
    {
        delete callback;
        return;
    }
    _hiding = true;
    _hideCallback = callback;
    FadeOut(new _QNDefaultCallback<_QNAuthorization>(this, &_QNAuthorization::OnHidden), false, kFadeSeconds)
        ->_hideTargetAtEnd = true;
}

void _QNAuthorization::OnHidden(void*)
{
    // The callback deletes this panel: nothing of it is touched afterwards.
    _QNCallback* callback = _hideCallback;
    // Cleared before the call, because the destructor that runs inside Invoke would otherwise
    // delete the callback while it is still in use.
    _hideCallback = nullptr;
    if (callback)
    {
        callback->Invoke(nullptr);
        delete callback;
    }
}
