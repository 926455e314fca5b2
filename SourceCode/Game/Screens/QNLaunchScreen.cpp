/*
 * Takes the player from missing packs to the menu. StartUpdate either posts that nothing is left
 * to download or starts the downloads, and from then on the three bus events drive the screen:
 * progress updates the bar, a failure leads to a timed or a manual retry, and readiness starts the
 * short timer that opens the menu. Download state is read through the replaceable _QNDownloads
 * object and not stored here. BuildUI must come first, as the status methods use its widgets
 * without testing them.
 */
#include "QNLaunchScreen.h"

#include "QNAlertPressedFrame.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNNetworkClient.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNScreenFactory.h"
#include "QNScreensCommon.h"
#include "QNSoundManager.h"
#include "QNTexture2D.h"
#include "QNTimerManager.h"
#include "QNTips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using screens::ByDevice;

namespace {

_QNDownloads s_engineDownloads;
// Not null at any time: SetDownloads puts the engine's object back when given null, so Downloads()
// can dereference it without a test.
_QNDownloads* s_downloads = &s_engineDownloads;

_QNDownloads& Downloads()
{
    return *s_downloads;
}

// The callback holds a plain pointer to the screen, so the caller has to keep the returned timer
// and cancel it before the screen goes. Without a timer manager the result is an empty timer.
_QNTimer Schedule(_QNLaunchScreen* screen, void (_QNLaunchScreen::*method)(void*), float seconds)
{
    if (!g_QNTimerManager)
        return {};
    return g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNLaunchScreen>(screen, method), nullptr, false, seconds);
}

_QNGUITextBox* MakeText(int size)
{
    auto* text = new _QNGUITextBox();
    text->SetFont("2", size);
    text->SetColor(236, 235, 217, 255);
    text->SetOutline(true);
    text->SetOutlineColor(17, 31, 48, 255);
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    return text;
}

// Divides by 1024 twice: 5242880 bytes become 5.0.
float Megabytes(long long bytes)
{
    return static_cast<float>(bytes) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
}

}  // namespace

bool _QNDownloads::IsComplete() const
{
    // A missing manager counts as not complete, so the menu is not opened on the strength of an
    // absent pack list.
    return g_QNResourceManager && g_QNResourceManager->IsReady();
}

long long _QNDownloads::GetDone() const
{
    return g_QNResourceManager ? g_QNResourceManager->GetDone() : 0;
}

long long _QNDownloads::GetTotal() const
{
    return g_QNResourceManager ? g_QNResourceManager->GetTotal() : 0;
}

int _QNDownloads::GetRetries() const
{
    return g_QNResourceManager ? g_QNResourceManager->GetRetries() : 0;
}

void _QNDownloads::Start()
{
    if (g_QNResourceManager)
        g_QNResourceManager->StartDownloads();
}

void _QNDownloads::Retry(bool fresh)
{
    if (g_QNResourceManager)
        g_QNResourceManager->Retry(fresh);
}

bool _QNDownloads::IsInternetAvailable() const
{
    return ::IsInternetAvailable();
}

void _QNLaunchScreen::SetDownloads(_QNDownloads* downloads)
{
    s_downloads = downloads ? downloads : &s_engineDownloads;
}

_QNLaunchScreen::_QNLaunchScreen() = default;

// The timers and the bus subscriptions both refer to this screen, so they are dropped here, before
// a late event could reach a deleted object.
_QNLaunchScreen::~_QNLaunchScreen()
{
    _retryTimer.Cancel();
    _menuTimer.Cancel();
    if (g_QNEventBus)
        for (int event : {kEventDownloadProgress, kEventDownloadFailed, kEventNothingToDownload})
            g_QNEventBus->Unsubscribe(event, this);
}

void _QNLaunchScreen::BuildUI()
{
    _QNBaseScreen::BuildUI();
    const float width = GetWidth(), height = GetHeight();
    const float corners[16] = {17, 31, 48, 255, 17, 36, 50, 255, 24, 47, 60, 255, 75, 113, 114, 255};
    SetCornerColors(corners);
    _enabled = true;
    _touchable = true;

    auto* panda = new _QNGUIImage();
    panda->SetImage("loading_panda.png");
    // Pinned: the switch to the menu must not purge the cover's picture.
    if (_QNTexture2D* texture = panda->GetTexture())
        texture->SetFlag(_QNTexture2D::kPinned, true);
    panda->SizeToImage();
    panda->SetCenter(width * 0.5f, height * 0.5f);
    AddSubview(panda);

    _bar = new _QNGUIImage();
    _bar->SetImage("progress_orange.png");
    _bar->SizeToImage();
    _container = new _QNGUIComponent();
    _container->SetSize(_bar->GetWidth(), _bar->GetHeight());
    _container->AddSubview(_bar);
    // Needs _bar and _container in place, since the container's size is what the full bar is
    // measured by.
    SetProgress(0.0f);

    _frame = _QNAlertPressedFrame::Wrap(_container, ByDevice(2.0f, 7.0f), ByDevice(2.0f, 6.0f), ByDevice(2.0f, 7.0f),
                                        ByDevice(2.0f, 5.0f));
    AddSubview(_frame);
    _frame->SetAlignment(kLayoutLeft | kLayoutBottom, std::trunc((width - _frame->GetWidth()) / 2.0f),
                         ByDevice(19.0f, 140.0f));
    _frame->_visible = false;

    _progressText = MakeText(17);
    _progressText->SetSize(200.0f, 17.0f);
    _frame->AddSubview(_progressText);
    _progressText->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);

    _statusText = MakeText(ByDevice(18, 23));
    _statusText->SetMultiline(true);
    _statusText->SetSize(0.9f * width, 66.0f);
    AddSubview(_statusText);
    // Measured from the bottom edge: a frame with margin 19 and height 30 puts the text at 19 + 30
    // + 5 = 54, just above it. The frame must therefore be aligned first.
    _statusText->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f,
                              _frame->GetMarginY() + _frame->GetHeight() + 5.0f);

    auto* band = new _QNGUIComponent();
    band->SetSize(width, 92.0f);
    band->SetBackgroundColor(28, 52, 80, 127);
    AddSubview(band);

    _tips = new _QNTips();
    _tips->SetSize(0.75f * width, band->GetHeight());
    AddSubview(_tips);
    _tips->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 0.0f);
    _tips->Start();

    _retryButton = new _QNGUIButton();
    _retryButton->SetTapThrottle(true);
    _retryButton->_enabled = true;
    _retryButton->_touchable = true;
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.fontSizes[0] = caption.fontSizes[1] = 22;
    caption.SetColor(0, 242, 242, 242, 255);
    caption.SetColor(1, 224, 165, 38, 255);
    _retryButton->AddCaptionState(caption);
    _retryButton->SetText(screens::Text("DownloadResourceRetry"), 1, 1);
    _retryButton->SetSize(width, 22.0f);
    _retryButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNLaunchScreen>(this, &_QNLaunchScreen::OnRetry));
    _retryButton->SetKeyPressCallback(
        new _QNDefaultKeyPressCallback<_QNLaunchScreen>(this, &_QNLaunchScreen::OnRetryKey));
    AddSubview(_retryButton);
    _retryButton->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, ByDevice(19.0f, 158.0f));
    _retryButton->_visible = false;

    // The destructor unsubscribes the same three events; an event added here has to be added there
    // too.
    if (g_QNEventBus)
    {
        using Callback = _QNDefaultCallback<_QNLaunchScreen>;
        g_QNEventBus->Subscribe(kEventDownloadProgress, new Callback(this, &_QNLaunchScreen::OnDownloadProgress));
        g_QNEventBus->Subscribe(kEventDownloadFailed, new Callback(this, &_QNLaunchScreen::OnDownloadFailed));
        g_QNEventBus->Subscribe(kEventNothingToDownload, new Callback(this, &_QNLaunchScreen::OnPacksReady));
    }
}

void _QNLaunchScreen::OnShown()
{
    _QNBaseScreen::OnShown();
    if (g_QNSoundManager)
        g_QNSoundManager->StopMusic(1.0f);
    StartUpdate();
}

void _QNLaunchScreen::StartUpdate()
{
    // Set before the event is posted: OnPacksReady answers with status 6, which must not be
    // overwritten by status 1.
    ShowStatus(1);
    if (Downloads().IsComplete())
    {
        // Posted rather than calling OnPacksReady directly, so packs that were present from the
        // start go the same way as packs just downloaded.
        if (g_QNEventBus)
            g_QNEventBus->Post(kEventNothingToDownload, nullptr);
    }
    else
        Downloads().Start();
}

void _QNLaunchScreen::HandleIntent(_QNIntent* intent)
{
    // Tested as a bit, so the code may carry other flags as well; an intent without this bit is
    // left unconsumed.
    if (!(intent->GetCode() & kIntentResourcesUpdated))
        return;
    intent->Consume();
    StartUpdate();
}

// A given text wins; otherwise the localization key is built from the number, so status 4 shows
// "DownloadResourceText4".
void _QNLaunchScreen::ShowStatus(int status, const std::string& text)
{
    _status = status;
    if (!text.empty())
    {
        _statusText->SetText(text.c_str());
        return;
    }
    // The fixed part has 20 characters and an int takes at most 11, which with the closing zero
    // makes exactly 32.
    char key[32];
    std::snprintf(key, sizeof key, "DownloadResourceText%d", status);
    _statusText->SetText(screens::Text(key));
}

void _QNLaunchScreen::SetProgress(float fraction)
{
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // The picture is cropped by the same share as the bar is narrowed, so it is uncovered rather
    // than squeezed: 0.25 shows its left quarter at a quarter of the width. The full width comes
    // from the container because the bar's own has already shrunk.
    _bar->SetTextureCoords(0.0f, 0.0f, fraction, 1.0f);
    _bar->SetSize(fraction * _container->GetWidth(), _container->GetHeight());
}

void _QNLaunchScreen::OnDownloadProgress(void*)
{
    // While the menu timer runs the packs are ready, and a late progress event would replace
    // status 6 and bring the frame back.
    if (_menuTimer.IsActive())
        return;
    const long long done = Downloads().GetDone(), total = Downloads().GetTotal();
    const double doneMB = Megabytes(done), totalMB = Megabytes(total);
    ShowStatus(2, screens::Format("DownloadResourceText2", {doneMB, totalMB}));
    _frame->_visible = true;
    // A total of 0 leaves the bar as it is and avoids dividing by zero. With 3 of 12 megabytes
    // done the share is 0.25.
    if (total >= 1)
        SetProgress(static_cast<float>(done) / static_cast<float>(total));
}

// Three ways on: offline shows status 4 and the button; online with a retry count of 0 or 1 waits
// three seconds and tries again; from a count of 2 the player has to press the button.
void _QNLaunchScreen::OnDownloadFailed(void*)
{
    _frame->_visible = false;
    if (!Downloads().IsInternetAvailable())
    {
        ShowStatus(4);
        _retryButton->_visible = true;
        return;
    }
    if (Downloads().GetRetries() <= 1)
    {
        ShowStatus(3);
        // A second failure during the wait restarts it instead of leaving two retries pending.
        _retryTimer.Cancel();
        _retryTimer = Schedule(this, &_QNLaunchScreen::OnRetryTimer, kRetryDelay);
        return;
    }
    ShowStatus(5);
    _retryButton->_visible = true;
}

void _QNLaunchScreen::OnRetryTimer(void*)
{
    ShowStatus(1);
    Downloads().Retry(false);
}

bool _QNLaunchScreen::OnRetry(_QNGUIComponent*)
{
    _retryButton->_visible = false;
    ShowStatus(1);
    Downloads().Retry(true);
    return true;
}

// Return stands in for a tap while the button is visible; otherwise false reports the key as not
// handled.
bool _QNLaunchScreen::OnRetryKey(int keyCode, _QNGUIComponent* sender)
{
    if (keyCode != kKeyReturn || !_retryButton->_visible)
        return false;
    return OnRetry(sender);
}

void _QNLaunchScreen::OnPacksReady(void*)
{
    ShowStatus(6);
    _frame->_visible = false;
    // If readiness is announced twice, the delay starts over and the menu is opened once.
    _menuTimer.Cancel();
    _menuTimer = Schedule(this, &_QNLaunchScreen::OnMenuTimer, kMenuDelay);
}

void _QNLaunchScreen::OnMenuTimer(void*)
{
    RearmStartup();
    if (g_QNGUIManager)
        g_QNGUIManager->SwitchScreen(kScreenMenu);
}
