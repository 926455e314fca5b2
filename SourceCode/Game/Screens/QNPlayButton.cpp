/*
 * Builds the menu's play button and runs its title in a loop driven by callbacks. The constructor
 * stacks the parts, with picture, shine and flakes inside the button and the title above it, then
 * starts the loop. PlayNext plays the title, OnPlayed chooses the wait once a play has ended, and
 * OnRepeat counts up and calls PlayNext again. _counter tells these three where in the cycle they
 * are, and _timer holds the one pending step.
 */
#include "QNPlayButton.h"

#include "QNCallback.h"
#include "QNFlakesEffect.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUISkeletalAnimation.h"
#include "QNScreensCommon.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

using screens::ByDevice;

_QNPlayButton::_QNPlayButton(_QNTouchCallback* tap)
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
    if (!tap)
        return;

    _button = new _QNGUIButton();
    _button->SetTapThrottle(true);
    _button->SetTouchUpInsideCallback(tap);
    _button->_enabled = true;
    _button->_touchable = true;
    _button->SetSize(ByDevice(161.0f, 313.0f), ByDevice(49.0f, 96.0f));
    AddSubview(_button);
    _button->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);

    _QNButtonStateDescription picture;
    picture.SetName("button_menu_play.png", _QNGUIButton::kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    picture.brightness[0] = 0.0f;
    picture.brightness[1] = 0.3f;
    _button->AddImageState(picture);

    auto* shine = new _QNGUIImage();
    shine->SetImage("button_new_game_shine.png");
    shine->SetSize(_button->GetWidth(), _button->GetHeight());
    _button->AddSubview(shine);
    shine->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, ByDevice(2.0f, 3.0f));
    _QNGUIPulseAnimation* pulse = shine->Pulse();
    pulse->_period = 3.0f;
    pulse->_colorAmplitude = -1.0f;
    pulse->_pulseAlpha = true;

    auto* flakes = new _QNFlakesEffect();
    // The strip stops 20 short of the button on either side: 121 wide on a phone's 161 button, 273
    // on a tablet's 313.
    flakes->SetSize(_button->GetWidth() - 40.0f, 10.0f);
    flakes->AddFrameGlow(185, 183, 88, 150);
    _button->AddSubview(flakes);
    flakes->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, ByDevice(20.0f, 40.0f));

    _animation = new _QNGUISkeletalAnimation();
    _animation->_scaleFactor = ByDevice(0.5f, 1.0f);
    _animation->Load("anim_button_play", "atlas_ui_menu_anim");
    _animation->SetTimeScale(0.6f);
    _animation->SetAnchor(0.0f, 0.0f);
    // The button takes the title's size; a title that could not be loaded leaves the button's.
    if (_animation->GetWidth() > 0.0f && _animation->GetHeight() > 0.0f)
        SetSize(_animation->GetWidth(), _animation->GetHeight());
    else
        SetSize(_button->GetWidth(), _button->GetHeight());
    PlayNext();
    AddSubview(_animation);
    _animation->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, 0.0f);
}

_QNPlayButton::~_QNPlayButton()
{
    // The pending step is bound to this object and must not run once it is gone.
    _timer.Cancel();
}

void _QNPlayButton::PlayNext()
{
    _animation->StopCurrentAnimation();
    _timer.Cancel();
    _QNSkeletalAnimationDescription play(screens::Text("PlayButton"));
    // Below zero is the constructor's call: the title is held at time 0 and gets no completion
    // callback, so the timer alone moves the loop on. Without a timer manager the title stays in
    // this pose.
    if (_counter < 0)
    {
        play.fixedTime = 0.0f;
        _animation->Play(play);
        if (g_QNTimerManager)
            _timer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNPlayButton>(this, &_QNPlayButton::OnRepeat),
                                                nullptr, false, kFirstPause);
        return;
    }
    play.completionCallback = std::make_shared<_QNDefaultCallback<_QNPlayButton>>(this, &_QNPlayButton::OnPlayed);
    _animation->Play(play);
}

void _QNPlayButton::OnRepeat(void*)
{
    ++_counter;
    PlayNext();
}

void _QNPlayButton::OnPlayed(void*)
{
    // Plays counted 0, 1 and 2 are followed by the gap, play 3 by the long pause. OnRepeat raises
    // the reset 0 to 1 before playing, so later groups run 1, 2, 3.
    const float wait = _counter <= 2 ? kGap : kPause;
    if (_counter >= 3)
        _counter = 0;
    _timer.Cancel();
    if (g_QNTimerManager)
        _timer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNPlayButton>(this, &_QNPlayButton::OnRepeat), nullptr,
                                            false, wait);
}
