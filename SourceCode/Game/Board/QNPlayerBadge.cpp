/*
 * Shows a player as a flag with a photo and lets a score stand in for the photo for a few seconds.
 * SetPlayer comes first: it places photo and score and sets the side that later decides the
 * bubble's arrow. SetCounter swaps the two and starts a timer, whose OnCounterTimeout swaps them
 * back. Phrases and emotes share one bubble, made at first use and kept. Without an animation
 * manager the swaps happen at once.
 */
#include "QNPlayerBadge.h"

#include "QNBasePlayer.h"
#include "QNCallback.h"
#include "QNCloud.h"
#include "QNDevicePair.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNPlayerLook.h"
#include "QNTimerManager.h"

#include <cmath>
#include <string>

namespace {

constexpr float kFade = 0.15f;

void FadeOutAndHide(_QNGUIComponent* component)
{
    if (!g_QNGUIAnimationManager)
    {
        component->_visible = false;
        return;
    }
    // The fade itself carries the hiding, so the component stays visible until it has faded.
    component->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
}

// Leaves _visible alone, so callers must set it to true first.
void FadeInShort(_QNGUIComponent* component)
{
    if (g_QNGUIAnimationManager)
        component->FadeIn(nullptr, true, kFade);
    else
        component->SetAlpha(255.0f);
}

}  // namespace

_QNPlayerBadge::_QNPlayerBadge()
{
    SetSize(TabletOrPhone(89.0f, 50.0f), TabletOrPhone(86.0f, 54.0f));
    _flag = new _QNGUIImage;
    _flag->_smooth = true;
    _flag->SetImage("badge_flag_blue.png");
    _flag->FillParent();
    AddSubview(_flag);

    _counterText = new _QNGUITextBox;
    _counterText->SetOutline(true);
    _counterText->SetHorizontalAlignment(1);
    _counterText->SetVerticalAlignment(1);
    _counterText->_visible = false;
    _flag->AddSubview(_counterText);

    _photo = new _QNPhoto;
    _photo->_spinnerEnabled = false;
    _photo->SetLinearFiltering(true);
    const float side = TabletOrPhone(48.0f, 24.0f);
    _photo->SetSize(side, side);
    _flag->AddSubview(_photo);
}

_QNPlayerBadge::~_QNPlayerBadge()
{
    // The timer's callback points at this badge and must not fire once it is gone.
    _counterTimer.Cancel();
}

void _QNPlayerBadge::SetPlayer(int side, const _QNBasePlayer* player, int mode)
{
    _flag->SetImage(side != 0 ? "badge_flag_red.png" : "badge_flag_blue.png");
    _flag->SetFlipY(side != 0);

    const float dx = TabletOrPhone(0.0f, -1.0f);
    // Shifts the photo off the middle, because the red flag is flipped. On a tablet (86 - 48) / 2
    // is 19, which gives y 29 for side 0 and 9 for side 1.
    const float dy = TabletOrPhone(side != 0 ? -10.0f : 10.0f, 0.0f);
    _photo->SetPosition(std::trunc((GetWidth() - _photo->GetWidth()) * 0.5f) + dx,
                        std::trunc((GetHeight() - _photo->GetHeight()) * 0.5f) + dy);
    _counterText->SetSize(_photo->GetWidth(), _photo->GetHeight());
    _counterText->SetPosition(_photo->GetMarginX(), _photo->GetMarginY());
    if (side == 0)
        _counterText->SetOutlineColor(14, 33, 56, 255);
    else
        _counterText->SetOutlineColor(85, 6, 23, 255);

    _side = side;
    // Not owned, but read again at a tap, so the player must live until another SetPlayer replaces
    // it.
    _player = player;
    if (IsOnlinePlayer(player, mode))
    {
        // In an online match the player can be null or of another class. The cast then gives null,
        // the file name stays empty and the photo gets a null name.
        const auto* online = dynamic_cast<const _QNOnlinePlayer*>(player);
        const std::string fileName = online ? online->GetPhotoFileName(false, true) : std::string();
        _photo->SetPhoto(fileName.empty() ? nullptr : fileName.c_str(), _QNPhoto::kServerPhoto);
        _enabled = true;
        _touchable = true;
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNPlayerBadge>(this, &_QNPlayerBadge::OnTapped));
    }
    else
    {
        _photo->SetPhoto(StockAvatar(player, mode), 0);
        _enabled = false;
        _touchable = false;
        SetTouchUpInsideCallback(nullptr);
    }
}

bool _QNPlayerBadge::OnTapped(_QNGUIComponent* sender)
{
    (void)sender;
    RequestProfile(static_cast<int>(_player ? _player->GetId() : 0));
    return true;
}

void _QNPlayerBadge::SetCounter(int value)
{
    // Each call, also one with -1, drops the bubble at once. Its animations are stopped first, so
    // the delayed shrink does not go on working on a hidden bubble.
    if (_bubble)
    {
        if (g_QNGUIAnimationManager)
            g_QNGUIAnimationManager->StopAllAnimations(_bubble, true);
        _bubble->_visible = false;
    }
    if (value == -1)
    {
        // A score already on show stays until its timer ends. With the tag at 0, a following 0
        // does not pop, while a following 3 does.
        _counterText->_tag = 0;
        return;
    }
    // Scores of two digits take a smaller font, as the text box is only as large as the photo.
    _counterText->SetFont("2", value < 10 ? TabletOrPhone(34, 18) : TabletOrPhone(23, 12));
    if (value != _counterText->_tag && g_QNGUIAnimationManager)
    {
        // Three pops of the new score.
        _QNGUIPulseAnimation* pop = _counterText->Pulse();
        pop->_period = 0.5f;
        pop->_pulsesPerGroup = 3;
        pop->_pulseScale = true;
        pop->_scaleAmplitude[0] = pop->_scaleAmplitude[1] = 0.5f;
        // The delay equals kFade, so the pops begin once the text has faded in; three periods of
        // 0.5 then fill the duration of 1.5.
        pop->SetDelay(0.15f);
        pop->SetDuration(1.5f);
    }
    _counterText->SetText(std::to_string(value).c_str());
    _counterText->_tag = value;
    if (!_counterText->_visible)
    {
        _counterText->_visible = true;
        FadeInShort(_counterText);
        FadeOutAndHide(_photo);
    }
    // A further score within the five seconds starts the wait again, so the photo returns five
    // seconds after the last one.
    _counterTimer.Cancel();
    if (g_QNTimerManager)
        _counterTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNPlayerBadge>(this, &_QNPlayerBadge::OnCounterTimeout), nullptr, false,
            kCounterSeconds);
}

void _QNPlayerBadge::OnCounterTimeout(void* argument)
{
    (void)argument;
    _counterTimer.Reset();
    // The earlier fade hid the photo at its end, so it has to be made visible before it can fade
    // in.
    _photo->_visible = true;
    FadeOutAndHide(_counterText);
    FadeInShort(_photo);
}

void _QNPlayerBadge::SetActive(bool active)
{
    _tag = active ? 1 : 0;
    if (!active)
    {
        _flag->StopPulse();
        _photo->StopPulse();
        return;
    }
    if (!g_QNGUIAnimationManager)
        return;
    _QNGUIPulseAnimation* pulse = _flag->Pulse();
    pulse->_period = 1.0f;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.06f;
    pulse->_pulseBrightness = true;
    pulse->_brightnessAmplitude = 0.7f;
    pulse->SetDelay(0.1f);
}

void _QNPlayerBadge::ShowInBubble(_QNGUIComponent* component)
{
    const float* bounds = GetBounds();
    const bool leftHalf = (bounds[0] + bounds[2]) * 0.5f < ScreenWidth() * 0.5f;
    // The arrow is chosen once, from the side and the screen half at first use. Later calls only
    // replace the content and move the bubble.
    if (!_bubble)
    {
        int arrow;
        if (leftHalf)
            arrow = _side == 0 ? (kArrowLeft | kArrowBottom) : (kArrowLeft | kArrowTop);
        else
            arrow = _side == 0 ? (kArrowRight | kArrowBottom) : (kArrowRight | kArrowTop);
        _bubble = MakeBubble(arrow);
        AddSubview(_bubble);
    }
    _bubble->SetContent(component);
    const float w = _photo->GetWidth(), h = _photo->GetHeight();
    // Points a quarter of the photo's width off its middle, toward the middle of the screen. A
    // phone photo 24 wide at x 12 gives 30 in the left half and 18 in the right.
    float x = std::trunc(_photo->GetX() + w * 0.5f) + (leftHalf ? 0.25f * w : -0.25f * w);
    float y = std::trunc(_photo->GetY() + h * 0.5f);
    // For side 1 the arrow is on the bubble's top, so it points at the photo's lower edge.
    if (_side == 1)
        y += std::trunc(h * 0.5f);
    _bubble->PointAt(x, y);
    PopBubble(_bubble);
}

void _QNPlayerBadge::ShowPhrase(const char* text)
{
    if (text)
        ShowInBubble(MakePhrase(text));
    else
        ShrinkBubble(_bubble);
}

_QNGUIComponent* _QNPlayerBadge::ShowEmote(int contentId)
{
    return ShowEmoteIn(*this, contentId);
}
