/*
 * Runs the cover shown before a match, from building its content to handing control back through
 * the ready callback. BuildUI lays out the match and, for a tournament game, the waiting panel;
 * Show then either schedules BeginCountdown or leaves the wait running until OnUserJoined or its
 * time limit. Both routes into the countdown go through StartCountdown, and Tick counts
 * _secondsLeft down to Finish. _tickTimer serves the wait and the countdown in turn, so it is
 * cancelled before each new use. After time in the background, OnForeground corrects _secondsLeft
 * or ends the countdown itself.
 */
#include "QNStartNotification.h"

#include "QNBasePlayer.h"
#include "QNBoardSound.h"
#include "QNCallback.h"
#include "QNClock.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNPlayerStandard.h"
#include "QNTimerBox.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Callback = _QNDefaultCallback<_QNStartGameNotification>;

// `caption` is a key for LookupText, not the shown text. `value` is a std::string because it is
// formatted in a buffer local to LookOf, while the two pointers refer to literals.
struct KindLook
{
    const char* picture;
    const char* caption;
    std::string value;
};

// Picks picture, caption and number by game kind. The kinds count only for online matches; an
// offline match, or an online one of another kind, falls through to the friendly look with its
// match length.
KindLook LookOf(const _QNMatch& match)
{
    char value[32];
    const _QNGameDescription& d = match.GetDescription();
    const int kind = match.GetGameKind();
    if (match.IsOnline() && (kind == 1 || kind == 3))
    {
        std::snprintf(value, sizeof value, "%d", d._baseBet);
        return {"art_rate_gold.png", "QickMatchFor", value};
    }
    if (match.IsOnline() && kind == _QNGameDescription::kTournamentKind)
    {
        // A round number pair of 2 and 5 reads "2/5".
        std::snprintf(value, sizeof value, "%d/%d", d._roundNumber[0], d._roundNumber[1]);
        return {"art_rate_cup.png", "TournamentMatch", value};
    }
    if (match.IsOnline() && kind == 4)
    {
        std::snprintf(value, sizeof value, "%d", d._baseBet);
        return {"art_rate_week_callenge.png", "ChallengeMatch", value};
    }
    std::snprintf(value, sizeof value, "%d", match._matchLength);
    return {"art_rate_friend_game.png", "FriendlyMatchTo", value};
}

// Tells whether the cover has to wait for an opponent. A tournament match that is only viewed
// gives false and takes the ordinary countdown, as does a null match.
bool IsTournamentGame(const _QNMatch* match)
{
    return match != nullptr && match->GetGameKind() == _QNGameDescription::kTournamentKind && !match->_viewOnly;
}

}  // namespace

_QNStartGameNotification::_QNStartGameNotification()
{
    // The anchors are set before the check for the bus, so they are valid without one too.
    _plateAnchors[0][0] = TabletOrPhone(210.0f, 97.0f);
    _plateAnchors[0][1] = TabletOrPhone(320.0f, 158.0f);
    _plateAnchors[1][0] = TabletOrPhone(210.0f, 98.0f);
    _plateAnchors[1][1] = TabletOrPhone(320.0f, 158.0f);
    if (g_QNEventBus == nullptr)
        return;
    g_QNEventBus->Subscribe(kBusUserJoined, new Callback(this, &_QNStartGameNotification::OnUserJoined));
    g_QNEventBus->Subscribe(kEventEnteredForeground, new Callback(this, &_QNStartGameNotification::OnForeground));
    g_QNEventBus->Subscribe(kEventEnteredBackground, new Callback(this, &_QNStartGameNotification::OnBackground));
}

_QNStartGameNotification::~_QNStartGameNotification()
{
    // The timers and the bus hold callbacks bound to this object, so they are stopped and
    // unsubscribed here. The ready callback is deleted only if it was not handed on; otherwise the
    // member is null.
    _startTimer.Cancel();
    _tickTimer.Cancel();
    delete _readyCallback;
    if (g_QNEventBus == nullptr)
        return;
    for (int event : {static_cast<int>(kBusUserJoined), static_cast<int>(kEventEnteredForeground),
                      static_cast<int>(kEventEnteredBackground)})
        g_QNEventBus->Unsubscribe(event, this);
}

void _QNStartGameNotification::SetReadyCallback(_QNCallback* callback)
{
    ReplaceOwned(_readyCallback, callback);
}

void _QNStartGameNotification::BuildUI()
{
    _QNBaseGameNotification::BuildUI();
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return;
    SetTitle(LookupText("NewGame"));

    auto* variant = new _QNGUITextBox;
    variant->SetFont("2", TabletOrPhone(16, 12));
    variant->SetColor(255, 255, 255, 200);
    variant->SetOutline(true);
    variant->SetOutlineColor(0, 0, 0, 100);
    variant->SetHorizontalAlignment(1);
    variant->SetText(GetVariantName(match->_variant));
    // The fit to a huge width is used for its height alone; the box itself spans the panel so that
    // the text centres in it.
    variant->SetSize(_contentPanel->GetWidth(), variant->FitToWidth(9999).second);
    variant->SetPosition(0.0f, TabletOrPhone(82.0f, 41.0f));
    _contentPanel->AddSubview(variant);
    auto* line = new _QNGUIImage;
    line->SetImage("menu_limiter_top.png");
    line->SetAlpha(170);
    line->SetSize(TabletOrPhone(189.0f, 126.0f), TabletOrPhone(9.0f, 6.0f));
    line->SetFlipX(true);
    line->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, variant->GetMarginY() + variant->GetHeight());
    _contentPanel->AddSubview(line);

    // In a viewed match Show adds side 0 instead. Side 1 follows later, from BeginCountdown or
    // OnUserJoined.
    if (!match->_viewOnly)
        AddPlayer(0, match->PlayerOfSide(0), match->_mode, false);

    const KindLook look = LookOf(*match);
    const float framed = _framedContent->GetWidth();
    auto* picture = new _QNGUIImage;
    picture->SetImage(look.picture);
    picture->SetSize(TabletOrPhone(112.0f, 58.0f), TabletOrPhone(88.0f, 45.0f));
    picture->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, -TabletOrPhone(20.0f, 25.0f));
    _framedContent->AddSubview(picture);
    // Resolves the centred alignment now, because captionY below is computed from the picture's Y.
    picture->Layout();
    auto* caption = new _QNGUITextBox;
    caption->SetFont("2", TabletOrPhone(19, 13));
    caption->SetColor(252, 230, 163, 255);
    caption->SetOutline(true);
    caption->SetOutlineColor(0, 0, 0, 100);
    caption->SetMultiline(true);
    caption->_autoShrink = true;
    caption->_minFontSize = 10;
    caption->SetHorizontalAlignment(1);
    caption->SetText(LookupText(look.caption));
    caption->FitToBox(framed, 9999);
    caption->SetSize(framed, caption->GetHeight());
    const float captionY = picture->GetY() + picture->GetHeight() + TabletOrPhone(-5.0f, -2.0f);
    caption->SetPosition(0.0f, captionY);
    _framedContent->AddSubview(caption);
    auto* value = new _QNGUITextBox;
    value->SetFont("2", TabletOrPhone(30, 26));
    value->SetOutline(true);
    value->SetOutlineColor(0, 0, 0, 100);
    value->SetHorizontalAlignment(1);
    value->SetText(look.value.c_str());
    value->SetSize(framed, value->FitToWidth(9999).second);
    value->SetPosition(0.0f, captionY + caption->GetHeight());
    _framedContent->AddSubview(value);

    if (IsTournamentGame(match))
        BuildWait();
}

void _QNStartGameNotification::BuildWait()
{
    const _QNMatch* match = GetCurrentMatch();
    const float width = TabletOrPhone(200.0f, 120.0f);
    auto* panel = new _QNGUIComponent;
    panel->_tag = kWaitPanelTag;
    // Takes the size of side 0's plate so that the panel fills the matching place opposite;
    // without a plate it is a square of `width`.
    panel->SetSize(_plates[0] != nullptr ? _plates[0]->GetWidth() : width,
                   _plates[0] != nullptr ? _plates[0]->GetHeight() : width);
    // The anchor is the panel's centre, measured from the right and top edges. On a phone a 120
    // square gets the margins 98 - 60 = 38 and 158 - 60 = 98.
    panel->SetAlignment(kLayoutRight | kLayoutTop, _plateAnchors[1][0] - std::trunc(panel->GetWidth() * 0.5f),
                        _plateAnchors[1][1] - std::trunc(panel->GetHeight() * 0.5f));
    _contentPanel->AddSubview(panel);

    auto* wait = new _QNGUITextBox;
    wait->SetFont("2", TabletOrPhone(27, 18));
    wait->SetMultiline(true);
    wait->SetOutline(true);
    wait->SetHorizontalAlignment(1);
    wait->SetText(LookupText("TournamentWaitOpponent"));
    wait->FitToWidth(width);
    wait->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    panel->AddSubview(wait);
    _QNGUIPulseAnimation* pulse = wait->Pulse();
    pulse->_pulseAlpha = true;
    pulse->_colorAmplitude = -0.5f;
    pulse->_period = 1.5f;

    // In a live online match the wait began when the match did.
    float seconds = static_cast<float>(match->_countdown);
    // The first 5 seconds on the clock cost nothing: with a countdown of 60 and a clock at 25, 40
    // seconds are left.
    if (match->IsOnline() && !match->_replay && g_QNGameTime != nullptr)
        seconds -= std::max(0.0f, g_QNGameTime->clock - 5.0f);
    _waitSeconds = std::max(0.0f, seconds);

    auto* timer = new _QNTimerBox;
    timer->SetColor(252, 230, 163, 255);
    timer->SetFont("2", TabletOrPhone(18, 16));
    timer->SetHorizontalAlignment(1);
    timer->SetOutline(true);
    timer->StartCountdown(_waitSeconds, 1, nullptr);
    timer->SetSize(width, timer->FitToWidth(width).second);
    timer->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, TabletOrPhone(18.0f, 9.0f));
    panel->AddSubview(timer);

    auto* description = new _QNGUITextBox;
    description->SetColor(255, 255, 255, 200);
    description->SetFont("1", TabletOrPhone(18, 13));
    description->SetMultiline(true);
    description->SetOutline(true);
    description->SetHorizontalAlignment(1);
    description->SetText(LookupText("TournamentWaitDescription"));
    description->FitToWidth(width);
    description->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f,
                              TabletOrPhone(18.0f, 9.0f) + timer->GetHeight());
    panel->AddSubview(description);

    // The timer set below fires once, at the end of the wait. No countdown has begun by then, so
    // _countdownText is null and _secondsLeft is 0, and Tick goes straight to Finish.
    _tickTimer.Cancel();
    // A wait already over is ended when the notification shows, once the match has started.
    if (_waitSeconds > 0.0f && g_QNTimerManager != nullptr)
        _tickTimer = g_QNTimerManager->Schedule(new Callback(this, &_QNStartGameNotification::Tick), nullptr, false,
                                                _waitSeconds);
}

void _QNStartGameNotification::Show()
{
    _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return;
    FadeIn(nullptr, true, 0.15f);
    if (match->IsOnline())
        match->Start();
    if (match->_viewOnly)
    {
        _QNBoardSound::Play("ready_sound", 1.0f, 1.0f);
        AddPlayer(0, match->PlayerOfSide(0), match->_mode, true);
    }
    else if (IsTournamentGame(match))
    {
        // The exact comparison works because BuildWait clamps with max, so an expired wait is
        // exactly 0. The initial -1 means that no wait was built.
        if (_waitSeconds == 0.0f)
            Tick(nullptr);
        // No start timer here: the countdown of a tournament game begins in OnUserJoined.
        return;
    }
    if (g_QNTimerManager != nullptr)
        _startTimer = g_QNTimerManager->Schedule(new Callback(this, &_QNStartGameNotification::BeginCountdown), nullptr,
                                                 false, 0.5f);
}

void _QNStartGameNotification::BeginCountdown(void*)
{
    // This method runs from _startTimer, which has done its work.
    _startTimer.Reset();
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return;
    _QNBoardSound::Play("ready_sound", 1.0f, 1.0f);
    StartCountdown(match->GetStartCountdown());
    AddPlayer(1, match->PlayerOfSide(1), match->_mode, true);
}

// The payload must be a _QNBasePlayer. Only the player whose id is that of side 1 ends the wait;
// other arrivals, replays and other game kinds are ignored.
void _QNStartGameNotification::OnUserJoined(void* user)
{
    const _QNMatch* match = GetCurrentMatch();
    const auto* player = static_cast<const _QNBasePlayer*>(user);
    if (match == nullptr || match->_replay || match->GetGameKind() != _QNGameDescription::kTournamentKind ||
        player == nullptr || match->PlayerOfSide(1) == nullptr || player->GetId() != match->PlayerOfSide(1)->GetId())
        return;
    if (_QNGUIComponent* wait = _contentPanel->FindSubviewByTag(kWaitPanelTag))
        wait->FadeOut(nullptr, false, 0.15f)->_hideTargetAtEnd = true;
    _QNBoardSound::Play("ready_sound", 1.0f, 1.0f);
    StartCountdown(3.0f);
    AddPlayer(1, match->PlayerOfSide(1), match->_mode, true);
}

void _QNStartGameNotification::StartCountdown(float seconds)
{
    // Stops the wait's timer, which would otherwise still fire. It also has to be inactive for the
    // direct Tick below, so that the first number is shown without losing a second.
    _tickTimer.Cancel();
    // One more than the first number shown, because "Go!" takes a step of its own. 3.0 gives 4:
    // the direct Tick shows "3", the timer then shows "2", "1" and "Go!" at 3, 2 and 1, and 0
    // finishes.
    _secondsLeft = static_cast<int>(std::floor(seconds)) + 1;
    // The text box is created once and used again if the countdown restarts.
    if (_countdownText == nullptr)
    {
        _countdownText = new _QNGUITextBox;
        _countdownText->SetFont("4", TabletOrPhone(34, 24));
        _countdownText->_autoShrink = true;
        _countdownText->SetHorizontalAlignment(1);
        _countdownText->SetVerticalAlignment(1);
        _countdownText->SetText("0");
        _countdownText->SetSize(_framedContent->GetWidth(), _countdownText->FitToWidth(9999).second);
        _countdownText->SetCenter(TabletOrPhone(435.0f, 218.0f), TabletOrPhone(515.0f, 265.0f));
        _contentPanel->AddSubview(_countdownText);
    }
    Tick(nullptr);
    // A value of -1 or less leaves nothing to count; the Tick above has then already finished.
    if (_secondsLeft > 0 && g_QNTimerManager != nullptr)
        _tickTimer = g_QNTimerManager->Schedule(new Callback(this, &_QNStartGameNotification::Tick), nullptr, true, 1.0f);
}

void _QNStartGameNotification::Tick(void*)
{
    if (_countdownText != nullptr)
    {
        // An active timer marks a call that uses up a second. The direct call in StartCountdown
        // comes with the timer cancelled and only draws.
        if (_tickTimer.IsActive())
            --_secondsLeft;
        // At 0 this is -1, so nothing is drawn and the step only finishes.
        const int v = _secondsLeft - 1;
        if (v >= 0)
        {
            const bool go = _secondsLeft == 1;
            char text[16];
            std::snprintf(text, sizeof text, "%d", v);
            _countdownText->SetText(go ? LookupText("Go!") : text);
            // The previous step left the text enlarged and faded out, so its animations are
            // stopped and scale and alpha restored before the new ones start.
            _countdownText->StopAllAnimations();
            _countdownText->SetScale(1.0f);
            _countdownText->SetAlpha(255.0f);
            _countdownText->SetBrightness(go ? 0.0f : 0.25f);
            _countdownText->SetSaturation(go ? 0.0f : -1.0f);
            _countdownText->ScaleTo(nullptr, 1.5f, 0.8f)->_easing = kEasingSpring;
            // Delay and fade add up to 0.8 s, ending together with the scaling and before the next
            // tick a second later.
            _countdownText->FadeOut(nullptr, false, 0.15f)->SetDelay(0.65f);
        }
    }
    if (_secondsLeft <= 0)
    {
        _tickTimer.Cancel();
        Finish();
    }
}

void _QNStartGameNotification::Finish()
{
    // Without a ready callback nothing happens, not even the fade. This also makes a second call
    // harmless.
    if (_readyCallback == nullptr)
        return;
    _QNCallback* ready = _readyCallback;
    // Cleared before the fade starts, since the callback now goes with the animation and the
    // destructor must not delete it as well.
    _readyCallback = nullptr;
    FadeOut(ready, false, 0.15f);
}

void _QNStartGameNotification::OnBackground(void*)
{
    _backgroundStamp = _QNClock::Now();
    _secondsAtBackground = _secondsLeft;
    _backgroundNoted = true;
}

void _QNStartGameNotification::OnForeground(void*)
{
    // _secondsLeft is below 1 when no countdown is running, as during the tournament wait or after
    // the end.
    if (!_backgroundNoted || _secondsLeft < 1)
        return;
    _backgroundNoted = false;
    // The engine may have ticked on while in the background: only the seconds it missed count.
    const int away = static_cast<int>(std::floor(_QNClock::Now() - _backgroundStamp));
    const int ticked = _secondsAtBackground - _secondsLeft;
    // Example: 4 at the start, one tick in the background leaves 3, and 2.6 seconds away count as
    // 2. One second was missed, so 2 remain and the text shows "1". The max keeps extra ticks from
    // adding time.
    _secondsLeft -= std::max(0, away - ticked);
    if (_secondsLeft > 0)
    {
        // Tick takes the second off again while its timer runs, and shows the corrected number.
        ++_secondsLeft;
        Tick(nullptr);
        return;
    }
    // The countdown ran out while away, so the ready callback runs at once, without the fade that
    // Finish would start.
    _secondsLeft = 0;
    _tickTimer.Cancel();
    if (_readyCallback != nullptr)
    {
        _QNCallback* ready = _readyCallback;
        // The member is cleared before the call and only the local is used after it, so the
        // callback may destroy this notification without a double delete.
        _readyCallback = nullptr;
        ready->Invoke(nullptr);
        delete ready;
    }
}
