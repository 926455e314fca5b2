/*
 * Builds the emote strip and the phrase grid once, then turns taps into picks. A cell's tag
 * carries its slot or phrase number to the tap handler, which passes it to PickEmote or
 * PickPhrase. Both picks unmute emotions, send to the online match or the bus, and end by invoking
 * the owned callback. An emote pick also starts the cooldown timer, whose state decides whether
 * the next emote is accepted and whether RefreshFigures draws the figures grey.
 */
#include "QNEmoPreviews.h"

#include "QNCallback.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNDevicePair.h"
#include "QNEmoteContentInfo.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNSkeletalAnimationDescription.h"
#include "QNStretchedImageDescription.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <cstdint>
#include <string>

namespace {

// Emote and phrase picks outside an online match go to the bus (the gallery previews them).
constexpr int kEventEmotePicked = 56;

_QNMyPlayer* LocalPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

// Gives the current match when its mode is 3 or 7, otherwise null, which sends the pick to the bus
// instead.
_QNMatch* OnlineMatch()
{
    _QNMatch* match = GetCurrentMatch();
    return match != nullptr && (match->_mode == 3 || match->_mode == 7) ? match : nullptr;
}

// The borders keep their size while the 2 by 2 middle stretches, so one picture serves both the
// square emote cells and the wide phrase cells.
_QNGUIComponent* MakeCloudCell(float width, float height)
{
    auto* cell = new _QNGUIStretchedImage();
    _QNStretchedImageDescription frame;
    frame.SetImage("frame_anim_cloud.png");
    const float border = TabletOrPhone(33.0f, 17.0f);
    frame.leftWidth = frame.rightWidth = border;
    frame.topHeight = frame.bottomHeight = border;
    frame.middleWidth = 2.0f;
    frame.middleHeight = 2.0f;
    cell->Apply(frame);
    cell->SetSize(width, height);
    cell->_enabled = true;
    cell->_touchable = true;
    return cell;
}

}  // namespace

_QNEmoPreviews::_QNEmoPreviews()
{
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    SetSize(width, height);
    _enabled = true;
    _touchable = false;
    _swallowTouches = false;
    SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, 0.0f);

    _strip = new _QNGUIComponent();
    _strip->_enabled = true;
    _strip->SetSize(width, TabletOrPhone(200.0f, 100.0f));
    _strip->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, 0.0f);
    AddSubview(_strip);
    const float cell = TabletOrPhone(96.0f, 56.0f);
    for (int slot = 0; slot < kSlots; ++slot) {
        _QNGUIComponent* frame = MakeCloudCell(cell, cell);
        frame->_tag = slot;
        // Neighbours overlap by 5, so six cells span 6 * cell - 25 and the rest is split evenly.
        // On a phone 480 wide with cells of 56, the first starts at int(84.5) = 84, the step is
        // 51, and the last ends at 395.
        frame->SetPosition((cell - 5.0f) * float(slot) + float(int((width - 6.0f * cell + 25.0f) / 2.0f)),
                           (_strip->GetHeight() - cell) / 2.0f);
        frame->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNEmoPreviews>(this, &_QNEmoPreviews::OnEmoteTapped));
        _strip->AddSubview(frame);
        auto* holder = new _QNGUIComponent();
        holder->SetSize(cell, 2.0f * cell);
        holder->SetLayout(kLayoutLeft | kLayoutBottom, 0.0f, 0.0f, 0.0f, TabletOrPhone(17.0f, 8.5f));
        frame->AddSubview(holder);
        auto* figure = new _QNGUISkeletalAnimation();
        figure->SetAnchor(0.5f, 1.0f);
        figure->SetScale(TabletOrPhone(0.76f, 0.52f));
        figure->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);
        holder->AddSubview(figure);
        // Both vectors are indexed by slot later, so each pass must push exactly one entry in slot
        // order.
        _animations.push_back(figure);
        _emoteCells.push_back(frame);
    }
    const float phraseWidth = TabletOrPhone(220.0f, 120.0f);
    const float phraseHeight = TabletOrPhone(76.0f, 42.0f);
    for (int number = 1; number <= kPhrases; ++number) {
        // Phrases count from 1 but the grid counts from 0: number 6 lands in column 1 of row 1.
        const int column = (number - 1) % 4;
        const int row = (number - 1) / 4;
        _QNGUIComponent* frame = MakeCloudCell(phraseWidth, phraseHeight);
        frame->_tag = number;
        // Four cells with three overlaps of 5 span 4 * phraseWidth - 15, hence the 15 when
        // centring the row.
        frame->SetPosition((phraseWidth - 5.0f) * float(column) + float(int((width - 4.0f * phraseWidth + 15.0f) / 2.0f)),
                           phraseHeight * float(row) + TabletOrPhone(180.0f, 45.0f));
        frame->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNEmoPreviews>(this, &_QNEmoPreviews::OnPhraseTapped));
        AddSubview(frame);
        auto* text = new _QNGUITextBox();
        text->SetFont("2", TabletOrPhone(23, 16));
        text->SetColor(66, 44, 43, 255);
        text->SetHorizontalAlignment(1);
        text->SetVerticalAlignment(1);
        const char* phrase = LookupText(("QuickPhrase" + std::to_string(number)).c_str());
        text->SetText(phrase != nullptr ? phrase : "");
        const float boxWidth = TabletOrPhone(184.0f, 100.0f);
        const float boxHeight = TabletOrPhone(60.0f, 40.0f);
        // Shrinks to fit, down to size 10.
        for (int size = TabletOrPhone(23, 16); size > 10; --size) {
            text->SetFont("2", size);
            const auto fitted = text->FitToWidth(9999.0f);
            if (fitted.first <= boxWidth && fitted.second <= boxHeight)
                break;
        }
        text->SetSize(boxWidth, boxHeight);
        text->SetPosition(TabletOrPhone(18.0f, 10.0f), (phraseHeight - boxHeight) / 2.0f);
        frame->AddSubview(text);
        _phraseCells.push_back(frame);
    }
}

_QNEmoPreviews::~_QNEmoPreviews()
{
    // The timer's callback points to this picker, so it must be cancelled before the object goes.
    _cooldown.Cancel();
    delete _callback;
}

void _QNEmoPreviews::SetCallback(_QNCallback* callback)
{
    // Setting the same callback again must not reach the delete, or the picker would keep a
    // pointer to freed memory.
    if (callback == _callback)
        return;
    delete _callback;
    _callback = callback;
}

void _QNEmoPreviews::Open(_QNCallback* callback)
{
    SetCallback(callback);
    _strip->_touchable = true;
    RefreshFigures();
}

_QNGUIComponent* _QNEmoPreviews::GetEmoteCell(int slot) const
{
    return slot >= 0 && slot < kSlots ? _emoteCells[size_t(slot)] : nullptr;
}

_QNGUIComponent* _QNEmoPreviews::GetPhraseCell(int number) const
{
    return number >= 1 && number <= kPhrases ? _phraseCells[size_t(number - 1)] : nullptr;
}

// Shows each slot's emote in a fixed pose, grey during the cooldown. A slot whose id has no emote
// content or no source is skipped and keeps what it showed before; without a local player nothing
// changes.
void _QNEmoPreviews::RefreshFigures()
{
    const _QNMyPlayer* player = LocalPlayer();
    if (player == nullptr)
        return;
    for (int slot = 0; slot < kSlots; ++slot) {
        _QNGUISkeletalAnimation* figure = _animations[size_t(slot)];
        const auto* item = dynamic_cast<const _QNEmoteContentInfo*>(
            g_QNContentCatalog != nullptr ? g_QNContentCatalog->FindContent(player->GetCounter(slot)) : nullptr);
        if (item == nullptr || item->_source.empty())
            continue;
        figure->SetSaturation(_cooldown.IsActive() ? -1.0f : 0.0f);
        figure->Load(item->_source.c_str(), "atlas_emotes");
        _QNSkeletalAnimationDescription pose(item->_source.c_str());
        pose.fixedTime = float(item->_pausedTime);
        figure->Play(pose);
    }
}

void _QNEmoPreviews::Unmute()
{
    // The event goes out on the change from muted to unmuted, so later picks don't repeat it.
    if (g_QNConfig != nullptr && !g_QNConfig->_emotionsUnmuted) {
        g_QNConfig->_emotionsUnmuted = true;
        PostGameBusEvent(kEventEmotionsUnmuted, nullptr);
    }
}

bool _QNEmoPreviews::OnEmoteTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        PickEmote(sender->_tag);
    return true;
}

bool _QNEmoPreviews::OnPhraseTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        PickPhrase(sender->_tag);
    return true;
}

// A pick during the cooldown, without a local player or with a slot outside 0..5 does nothing at
// all: no unmute, no callback.
void _QNEmoPreviews::PickEmote(int slot)
{
    const _QNMyPlayer* player = LocalPlayer();
    if (_cooldown.IsActive() || player == nullptr || slot < 0 || slot >= kSlots)
        return;
    Unmute();
    const int id = player->GetCounter(slot);
    // On the bus the id itself travels in the pointer argument, so a listener must cast it back to
    // an integer and not dereference it.
    if (_QNMatch* match = OnlineMatch())
        match->PostEmote(id);
    else
        PostGameBusEvent(kEventEmotePicked, reinterpret_cast<void*>(intptr_t(id)));
    _cooldown.Cancel();
    if (g_QNTimerManager != nullptr)
        _cooldown = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNEmoPreviews>(this, &_QNEmoPreviews::OnCooldownEnded),
                                               nullptr, false, kCooldownSeconds);
    // Must follow the scheduling, since the figures turn grey by asking whether the cooldown is
    // active. Without a timer manager no cooldown starts and they stay coloured.
    RefreshFigures();
    if (_callback != nullptr)
        _callback->Invoke(this);
}

// Phrases neither check nor start the cooldown. They share the emotes' bus event, so the base of
// 1000 is added to tell them from lower emote ids: phrase 3 goes out as 1003.
void _QNEmoPreviews::PickPhrase(int number)
{
    if (number < 1 || number > kPhrases)
        return;
    Unmute();
    if (_QNMatch* match = OnlineMatch())
        match->PostQuickPhrase(number + kPhraseBase);
    else
        PostGameBusEvent(kEventEmotePicked, reinterpret_cast<void*>(intptr_t(number + kPhraseBase)));
    if (_callback != nullptr)
        _callback->Invoke(this);
}

void _QNEmoPreviews::OnCooldownEnded(void*)
{
    // Reset first, so that RefreshFigures finds the cooldown over and restores the colours.
    _cooldown.Reset();
    RefreshFigures();
}
