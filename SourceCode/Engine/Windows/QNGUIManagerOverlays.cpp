// The GUI manager's overlays: the busy overlay, toasts, notification banners and the connection icon.
#include "QNGUIManager.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUI.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNLoading.h"
#include "QNSoundManager.h"
#include "QNTimerBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kToastFade = 0.15f;
constexpr float kBannerFadeIn = 0.15f;
constexpr float kBannerFadeOut = 1.0f;
constexpr float kBannerSlide = 2.0f;
constexpr float kRestack = 0.35f;
constexpr float kBannerX = 10.0f;
constexpr float kBannerTop = 2.0f;
constexpr float kEdge = 5.0f;
constexpr float kIconSize = 40.0f;

float ScreenW()
{
    return g_QNGUI ? g_QNGUI->GetScreenWidth() : _QNGUIComponent::ScreenWidth();
}

float ScreenH()
{
    return g_QNGUI ? g_QNGUI->GetScreenHeight() : _QNGUIComponent::ScreenHeight();
}

// Left (top) edge of a box of this size centred on c, kept 5 units inside the screen.
float Place(float centre, float size, float screen)
{
    // On a screen 320 wide, a box of 60 centred on 100 starts at 70; centred on 20 it would start
    // at -10 and is moved to 5.
    float edge = std::max(centre - std::trunc(size / 2.0f), kEdge);
    // The same box centred on 300 would end at 330, so it starts at 255 instead. This test comes
    // last and wins for a box too wide for both margins: one of 320 starts at -5.
    if (screen - (edge + size) < kEdge)
        edge = screen - size - kEdge;
    return edge;
}

_QNGUIComponent* TargetOf(void* animation)
{
    return animation ? static_cast<_QNGUIBaseAnimation*>(animation)->GetTarget() : nullptr;
}

// A fade-out that starts `delay` seconds from now; the fade-in before it must end first, as a new
// fade replaces a running one.
void FadeOutLater(_QNGUIComponent* component, _QNCallback* completion, float delay, float seconds)
{
    // Callers subtract the fade-in time, which can make the delay negative; it is then raised to
    // the shortest delay allowed.
    component->FadeOut(completion, false, seconds)->SetDelay(std::max(delay, _QNGUIBaseAnimation::kMinDelay));
}

}  // namespace

// ---- busy overlay ----

void _QNGUIManager::ShowBusyOverlay(const char* caption, _QNCallback* timeout, float seconds)
{
    // The overlay already up keeps its own timer and timeout callback. Only a non-null caption is
    // taken over, and the new callback is deleted without being called.
    if (_busyOverlay)
    {
        if (caption)
            _busyOverlay->SetText(caption);
        delete timeout;
        return;
    }
    _busyOverlay = new _QNLoading();
    _busyOverlay->SetBackgroundColor(0, 0, 0, 127);
    // Attached before FillParent, which needs a parent to take its size from.
    if (g_QNGUI)
        g_QNGUI->Append(_busyOverlay, kLayerOverlay);
    _busyOverlay->FillParent();
    _busyOverlay->Start(caption, timeout, seconds);
    _busyOverlay->Show();
}

void _QNGUIManager::HideBusyOverlay()
{
    if (!_busyOverlay)
        return;
    // The overlay leaves the manager now and deletes itself when faded: a busy overlay asked for
    // during the fade is a new one, not this one on its way out.
    _QNLoading* overlay = _busyOverlay;
    _busyOverlay = nullptr;
    // Listed before Hide starts, since OnBusyOverlayHidden deletes only overlays it finds in this
    // list.
    _fadingOverlays.push_back(overlay);
    overlay->Hide(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnBusyOverlayHidden));
}

void _QNGUIManager::OnBusyOverlayHidden(void* animation)
{
    auto* overlay = static_cast<_QNLoading*>(TargetOf(animation));
    // The pointer is looked up before it is used, so a null target or an overlay already destroyed
    // is ignored.
    auto it = std::find(_fadingOverlays.begin(), _fadingOverlays.end(), overlay);
    if (it == _fadingOverlays.end())
        return;
    _fadingOverlays.erase(it);
    overlay->RemoveFromParent();
    delete overlay;
}

// Deletes the current overlay and those still fading. Both members are emptied first, so a
// completion that arrives during the deletions finds nothing to delete again.
void _QNGUIManager::DestroyBusyOverlay()
{
    std::vector<_QNLoading*> overlays;
    overlays.swap(_fadingOverlays);
    if (_busyOverlay)
        overlays.push_back(_busyOverlay);
    _busyOverlay = nullptr;
    for (_QNLoading* overlay : overlays)
    {
        overlay->RemoveFromParent();
        delete overlay;
    }
}

// ---- toasts ----

_QNGUITextBox* _QNGUIManager::ShowToast(const char* text, bool unique, float x, float y, float seconds, float r,
                                        float g, float b, float a)
{
    _QNGUITextBox* toast = nullptr;
    for (_QNGUITextBox* shown : _toasts)
    {
        // Only the first toast with the same text is kept for reuse. Every other one, further
        // copies included, starts to fade out.
        if (!toast && unique && text && shown->GetText() && std::strcmp(shown->GetText(), text) == 0)
        {
            toast = shown;
            continue;
        }
        // OnToastFaded erases from _toasts, so this loop relies on it running later and not from
        // within FadeOut.
        shown->FadeOut(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnToastFaded), true, kToastFade);
    }
    const bool reused = toast != nullptr;
    if (!toast)
    {
        toast = new _QNGUITextBox();
        toast->SetFont("2", TabletOrPhone(23, 18));
        toast->SetColor(r, g, b, a);
        toast->SetOutline(true);
        toast->SetMultiline(true);
        toast->SetHorizontalAlignment(1);
        toast->SetText(text);
        // Must come before Place, which centres the toast by its final width and height.
        toast->FitToWidth(std::trunc(ScreenW() * 0.75f));
        // Invisible until the fade-in below, so it does not flash at its initial position when
        // appended.
        toast->SetAlpha(0);
        if (g_QNGUI)
            g_QNGUI->Append(toast, kLayerDialog);
        _toasts.push_back(toast);
    }
    // Read later by OnToastMoved and OnToastShown, which also take a missing entry as a sign that
    // the toast is gone. A reused toast gets the new duration but keeps its old colour.
    _overlaySeconds[toast] = seconds;
    const float left = Place(x, toast->GetWidth(), ScreenW());
    const float top = Place(y, toast->GetHeight(), ScreenH());
    // A reused toast first slides to its place, and OnToastMoved then starts its rise. A new one
    // is placed directly and rises after the 0.15 second fade-in. Either way it climbs 30 units on
    // a tablet or 20 on a phone over its duration.
    if (reused)
        toast->MoveTo(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnToastMoved), left, top, kToastFade)
            ->_easing = kEasingLinear;
    else
    {
        toast->SetPosition(left, top);
        _QNGUIMoveAnimation* rise = toast->MoveTo(nullptr, left, top - TabletOrPhone(30.0f, 20.0f), seconds);
        rise->_easing = kEasingLinear;
        rise->SetDelay(kToastFade);
    }
    toast->FadeIn(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnToastShown), false, kToastFade);
    return toast;
}

void _QNGUIManager::OnToastMoved(void* animation)
{
    _QNGUIComponent* toast = TargetOf(animation);
    if (!toast || !_overlaySeconds.count(toast))
        return;
    toast->MoveTo(nullptr, toast->GetMarginX(), toast->GetMarginY() - TabletOrPhone(30.0f, 20.0f),
                  _overlaySeconds[toast])
        ->_easing = kEasingLinear;
}

void _QNGUIManager::OnToastShown(void* animation)
{
    _QNGUIComponent* toast = TargetOf(animation);
    if (!toast || !_overlaySeconds.count(toast))
        return;
    // Fades from max(seconds - 1, 0) after it was shown, over at most a second.
    const float seconds = _overlaySeconds[toast];
    // For 5 seconds: 0.15 of fade-in, a delay of 4 - 0.15 = 3.85 and a fade of 1 add up to 5. For
    // half a second the delay falls to the minimum and the fade takes 0.5.
    FadeOutLater(toast, new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnToastFaded),
                 std::max(seconds - 1.0f, 0.0f) - kToastFade, std::min(seconds, 1.0f));
}

void _QNGUIManager::OnToastFaded(void* animation)
{
    auto* toast = static_cast<_QNGUITextBox*>(TargetOf(animation));
    // Only a toast still listed is deleted, so a completion for one that DestroyToasts has already
    // removed does nothing.
    auto it = std::find(_toasts.begin(), _toasts.end(), toast);
    if (it == _toasts.end())
        return;
    _toasts.erase(it);
    _overlaySeconds.erase(toast);
    toast->RemoveFromParent();
    delete toast;
}

void _QNGUIManager::DestroyToasts()
{
    std::vector<_QNGUITextBox*> toasts;
    toasts.swap(_toasts);
    for (_QNGUITextBox* toast : toasts)
    {
        _overlaySeconds.erase(toast);
        toast->RemoveFromParent();
        delete toast;
    }
}

// ---- notification banners ----

_QNTimerBox* _QNGUIManager::ShowNotification(const char* text, int flags, _QNCallback* callback, float seconds)
{
    // The callback belongs to this function from the call on, so it is deleted when there is no
    // banner to carry it.
    if (!text)
    {
        delete callback;
        return nullptr;
    }
    auto byTop = [](const _QNTimerBox* a, const _QNTimerBox* b) { return a->GetY() < b->GetY(); };
    std::stable_sort(_notifications.begin(), _notifications.end(), byTop);
    // Sums the heights of the banners on screen to find the free place below them: with two of 30
    // and 40 units, the new one goes to 2 + 30 + 40 = 72. A banner without a parent has finished
    // and is reused.
    float top = kBannerTop;
    _QNTimerBox* banner = nullptr;
    for (_QNTimerBox* shown : _notifications)
        if (shown->GetParent())
            top += shown->GetHeight();
        else
            banner = shown;
    // Sounds only if the list is empty or its last banner by position is off screen, so a burst of
    // notifications does not ring for each. It has to be tested before a new banner, still without
    // a parent, joins the list.
    if ((flags & kNotificationSound) && (_notifications.empty() || !_notifications.back()->GetParent()) &&
        g_QNSoundManager)
    {
        g_QNSoundManager->PlaySound("notification", 1.0f, 1.0f);
        g_QNSoundManager->Vibrate();
    }
    if (!banner)
    {
        banner = new _QNTimerBox();
        banner->SetFont("2", TabletOrPhone(18, 16));
        banner->SetOutline(true);
        banner->SetOutlineColor(0, 0, 0, 170);
        banner->SetMultiline(true);
        _notifications.push_back(banner);
    }
    // A reused banner may still carry the pulse and colour of its last use.
    banner->StopPulse();
    banner->SetColor(255, 255, 255, 230);
    // U+2757, U+1F4E3 and U+1F4DC.
    const char* prefix = (flags & kNotificationUrgent)         ? "\xE2\x9D\x97"
                         : (flags & kNotificationAnnouncement) ? "\xF0\x9F\x93\xA3 "
                                                               : "\xF0\x9F\x93\x9C ";
    const std::string full = std::string(prefix) + text;
    const float width = std::trunc(ScreenW() * 0.75f);
    // The prefix is already part of the text, so it counts towards the limit of 75% of the screen
    // width and two font sizes of height. The cut string has to live until the banner has received
    // it below.
    QNOwnedText cut = _QNGUITextBox::TruncateText(full.c_str(), banner->GetFont(), banner->GetFontSize(),
                                                  banner->GetLineBreakMode(), true, "...", width,
                                                  2.0f * static_cast<float>(banner->GetFontSize()), 0.0f, 0.0f);
    const char* shown = cut ? cut.get() : full.c_str();
    if (callback)
    {
        // The countdown fills the text as a format only through its checked formatter: a text
        // with any conversion but one "%s" is shown as it is written.
        banner->StartCountdown(seconds, 2, shown);
        banner->SetFinishCallback(callback);
    }
    else
    {
        // Clears the countdown and callback that a reused banner may have from its last use.
        banner->StartCountdown(0.0f, 0, nullptr);
        banner->SetFinishCallback(nullptr);
        banner->SetText(shown);
    }
    _overlaySeconds[banner] = seconds;
    banner->FitToWidth(width);
    // Starts shifted right by its own width and springs left to its place. FitToWidth has to run
    // first, as it settles that width.
    banner->SetPosition(banner->GetWidth(), top);
    _QNGUIMoveAnimation* slide = banner->MoveTo(nullptr, kBannerX, top, kBannerSlide);
    slide->_easing = kEasingSpring;
    slide->_p1 = 0.05f;
    slide->_p2 = 50.0f;
    banner->FadeIn(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnNotificationShown), true,
                   kBannerFadeIn);
    if (g_QNGUI)
        g_QNGUI->Append(banner, kLayerOverlay);
    return banner;
}

void _QNGUIManager::OnNotificationShown(void* animation)
{
    _QNGUIComponent* banner = TargetOf(animation);
    if (!banner || !_overlaySeconds.count(banner))
        return;
    // With 5 seconds the delay is 4 - 0.15 = 3.85, so fade-in, delay and the one-second fade-out
    // last 5 in all. Unlike a toast's, this fade-out is not shortened for brief durations.
    FadeOutLater(banner, new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnNotificationFaded),
                 std::max(_overlaySeconds[banner] - 1.0f, _QNGUIBaseAnimation::kMinDelay) - kBannerFadeIn,
                 kBannerFadeOut);
}

void _QNGUIManager::OnNotificationFaded(void* animation)
{
    auto* banner = static_cast<_QNTimerBox*>(TargetOf(animation));
    if (std::find(_notifications.begin(), _notifications.end(), banner) == _notifications.end())
        return;
    // Kept for the next banner.
    banner->RemoveFromParent();
    // The banner has no parent now, so restacking skips it and the ones below move up.
    RestackNotifications();
}

void _QNGUIManager::RestackNotifications()
{
    std::stable_sort(_notifications.begin(), _notifications.end(),
                     [](const _QNTimerBox* a, const _QNTimerBox* b) { return a->GetY() < b->GetY(); });
    float top = kBannerTop;
    for (_QNTimerBox* banner : _notifications)
    {
        if (!banner->GetParent())
            continue;
        // Banners already in place are left alone. If the upper of two, 30 units high, leaves, the
        // lower one moves from 32 to 2.
        if (banner->GetMarginX() != kBannerX || banner->GetMarginY() != top)
            banner->MoveTo(nullptr, kBannerX, top, kRestack);
        top += banner->GetHeight();
    }
}

void _QNGUIManager::DestroyNotifications()
{
    std::vector<_QNTimerBox*> banners;
    banners.swap(_notifications);
    for (_QNTimerBox* banner : banners)
    {
        // Without its entry here, a late OnNotificationShown ignores the banner.
        _overlaySeconds.erase(banner);
        banner->RemoveFromParent();
        delete banner;
    }
}

// ---- connection icon ----

void _QNGUIManager::SetConnectionState(int state)
{
    if (state == 0)
    {
        if (_connectionIcon && _connectionIcon->_tag != 0)
        {
            // The icon is kept for the next problem. Its tag holds the state on display, and
            // resetting it to 0 makes the next non-zero state attach the icon again.
            _connectionIcon->_tag = 0;
            _connectionIcon->RemoveFromParent();
        }
        return;
    }
    if (!_connectionIcon)
    {
        _connectionIcon = new _QNGUIImage();
        _connectionIcon->SetSize(kIconSize, kIconSize);
        _connectionIcon->SetAlignment(kLayoutTop | kLayoutRight, kEdge, kEdge);
        _QNGUIPulseAnimation* pulse = _connectionIcon->Pulse();
        pulse->_period = 1.0f;
        pulse->_pulseAlpha = true;
        pulse->_colorAmplitude = -0.5f;
    }
    if (state == _connectionIcon->_tag)
        return;
    _connectionIcon->_tag = state;
    // State 1 shows the weak-connection picture, every other non-zero state the one for no
    // connection.
    _connectionIcon->SetImage(state == 1 ? "icon_weak_connection.png" : "icon_no_connection.png");
    if (g_QNGUI)
        g_QNGUI->Append(_connectionIcon, kLayerOverlay);
}
