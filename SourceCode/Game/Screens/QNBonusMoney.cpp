/*
 * Shows a button whose look and tap action follow the server's reward-video signal and whether an
 * advertisement is on hand. Refresh is where the look is worked out: the constructor, a signal
 * change and the end of the countdown all lead there. It records money, bonus or countdown in
 * _tag, and OnTap acts on that tag instead of reading the signal again. Advertisement availability
 * is the exception, since a tap asks for it afresh.
 */
#include "QNBonusMoney.h"

#include "QNAdvertisement.h"
#include "QNBaseSignal.h"
#include "QNCallback.h"
#include "QNGUI.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNIntent.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNRewardVideoSignal.h"
#include "QNScreensCommon.h"
#include "QNServerManager.h"
#include "QNTimerBox.h"
#include "QNTouchCallback.h"

#include <algorithm>

using screens::ByDevice;
using screens::PlaySound;
using screens::Text;

namespace {

const _QNRewardVideoSignal* ActiveSignal()
{
    if (g_QNServerManager == nullptr)
        return nullptr;
    // The cast gives null for an absent signal as well as for one of another type, so a single
    // null test in Refresh covers both.
    return dynamic_cast<const _QNRewardVideoSignal*>(g_QNServerManager->FindSignal(_QNBaseSignal::kSignalRewardVideo));
}

bool AdsAvailable()
{
    return g_QNAdvertisement != nullptr && g_QNAdvertisement->IsAdAvailable();
}

}  // namespace

_QNBonusMoney::_QNBonusMoney() : _QNGreenButton(kGreenBonus)
{
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBonusMoney>(this, &_QNBonusMoney::OnTap));
    // A heavier outline than the button's own: the caption must read on the lit look too.
    GetCaptionLayer()->SetOutlineColor(0, 0, 0, 200);

    _countdown = new _QNTimerBox();
    _countdown->SetFont("2", ByDevice(14, 23));
    _countdown->SetColor(240, 240, 240, 255);
    _countdown->SetOutline(true);
    _countdown->SetOutlineColor(0, 0, 0, 70);
    _countdown->SetHorizontalAlignment(1);
    _countdown->SetVerticalAlignment(1);
    _countdown->SetFinishCallback(new _QNDefaultCallback<_QNBonusMoney>(this, &_QNBonusMoney::OnCountdownEnd));
    // Over the button's picture, the way its caption stands.
    _QNButtonStateDescription layer;
    layer.kind = _QNButtonStateDescription::kComponent;
    layer.colorMode = _QNButtonStateDescription::kNoColor;
    AddComponentState(_countdown, layer);
    _countdown->SetSize(ByDevice(98.0f, 146.0f), ByDevice(23.0f, 34.0f));
    _countdown->SetAlignment(kLayoutCenterX | kLayoutCenterY, ByDevice(12.0f, 13.0f), ByDevice(-5.0f, -7.0f));
    // Stays hidden until Refresh reaches its countdown branch.
    _countdown->_visible = false;

    auto* frame = new _QNGUIImage();
    frame->SetImage("button_bonus_frame.png");
    AddSubview(frame);
    frame->FillParent();

    // Needs _countdown, so it comes after the timer is built. It draws whatever signal is already
    // held; later changes arrive through the listener added next.
    Refresh();
    if (g_QNServerManager != nullptr)
        g_QNServerManager->AddSignalListener(_QNBaseSignal::kSignalRewardVideo,
                                             new _QNDefaultCallback<_QNBonusMoney>(this, &_QNBonusMoney::OnSignal));
}

_QNBonusMoney::~_QNBonusMoney()
{
    // The listener was bound to this object, so leaving it registered would let a later signal
    // call into a destroyed button.
    if (g_QNServerManager != nullptr)
        g_QNServerManager->RemoveSignalListener(_QNBaseSignal::kSignalRewardVideo, this);
}

void _QNBonusMoney::OnSignal(void*)
{
    Refresh();
}

void _QNBonusMoney::OnCountdownEnd(void*)
{
    Refresh();
}

// The order of the tests sets the priority: no signal hides the button, no advertisement greys it
// out, then money wins over the countdown. With 500 ready and 30 seconds left the player sees the
// 500.
void _QNBonusMoney::Refresh()
{
    const _QNRewardVideoSignal* signal = ActiveSignal();
    if (signal == nullptr)
    {
        _visible = false;
        return;
    }
    _visible = true;
    _enabled = true;
    _touchable = true;
    _countdown->_visible = false;
    if (!AdsAvailable())
    {
        SetLook(kGreenLookDisabled);
        SetText(Text("GetBonus"), 1, 1);
        return;
    }
    if (signal->GetMoneyReady() > 0)
    {
        SetLook(kGreenLookHighlighted);
        SetText(screens::Format("TakeMoney", {signal->GetMoneyReady()}).c_str(), 1, 1);
        _tag = kMoneyReady;
    }
    else if (signal->GetSecondsUntilBonus() < 1)
    {
        // Zero and negative seconds both land here, so a bonus time already past counts as ready.
        SetLook(kGreenLookEnabled);
        SetText(Text("GetBonus"), 1, 1);
        _tag = kBonusReady;
    }
    else
    {
        SetEnabled(false);
        // The grey picture darkened, so the light countdown reads on it.
        GetLayers().front().component->SetBrightness(-0.45f);
        SetText("", 1, 1);
        _tag = kCountingDown;
        // Timers count float seconds: a far future from the server counts down a year at most.
        const int64_t left = std::min<int64_t>(signal->GetSecondsUntilBonus(), 365LL * 24 * 3600);
        // The cap is 365 * 86400 = 31,536,000 seconds. Above 2^24 = 16,777,216 a float moves in
        // steps of two, so such long waits are exact to two seconds. When the timer runs out,
        // OnCountdownEnd reads the signal anew.
        _countdown->StartCountdown(float(left), 0, nullptr);
        _countdown->_visible = true;
    }
}

bool _QNBonusMoney::OnTap(_QNGUIComponent*)
{
    if (!AdsAvailable())
    {
        PlaySound("chip_denied");
        if (g_QNGUIManager != nullptr && g_QNGUI != nullptr)
            g_QNGUIManager->ShowToast(Text("Updateios10"), true, g_QNGUI->GetScreenWidth() / 2.0f,
                                      g_QNGUI->GetScreenHeight() / 2.0f, 5.0f, 255, 255, 255, 255);
        return true;
    }
    switch (_tag)
    {
    case kMoneyReady:
        // The packet has no fields, its number being the whole request. The button keeps its look
        // until Refresh next runs.
        if (g_QNNetworkClient != nullptr)
            g_QNNetworkClient->Send(kPacketTakeMoney, new _QNNetworkPacket(64));
        break;
    case kBonusReady:
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->PostIntent(new _QNIntent(kIntentFreeCoinsVideo));
        break;
    // Reached while counting down: the tap gets a sound and nothing is sent.
    default:
        PlaySound("request");
        break;
    }
    return true;
}
