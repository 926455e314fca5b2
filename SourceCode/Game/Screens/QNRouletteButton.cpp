/*
 * Runs a square button whose wheel picture rests grey while inactive and alternates between two
 * single-run animations while active. SetActive starts the first phase itself. From then on an
 * animation's finish callback only notes the following phase in _nextPhase, and the next Update
 * starts it. The blink effect is attached for the whole active time, hidden during the wind-up and
 * shown during the spin.
 */
#include "QNRouletteButton.h"

#include "QNBlinkEffect.h"
#include "QNCallback.h"
#include "QNGUIDynamicImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNScreensCommon.h"

using screens::ByDevice;

_QNRouletteButton::_QNRouletteButton()
{
    _visible = true;
    _enabled = true;
    _touchable = true;
    const float side = ByDevice(56.0f, 96.0f);
    SetSize(side, side);
    _innerImage = new _QNGUIDynamicImage();
    _innerImage->SetModel(kModel, false);
    _innerImage->_animationIndex = kIdle;
    _innerImage->BuildObjects();
    AddSubview(_innerImage);
    _innerImage->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    _innerImage->SetSaturation(-1.0f);
}

void _QNRouletteButton::SetActive(bool active)
{
    // Set before the early return, so the colour is right even when the state is unchanged. Since
    // _active starts at -1, the first call runs in full for either value.
    _innerImage->SetSaturation(active ? 0.0f : -1.0f);
    if (_active == int(active))
        return;
    _active = int(active);
    _nextPhase = kNone;
    if (active)
    {
        _QNBlinkEffect::AttachTo(this, 2, 0.0f, 0.0f, GetWidth(), GetHeight());
        PhaseA();
        return;
    }
    _QNBlinkEffect::DetachFrom(this);
    _innerImage->StopPulse();
    _innerImage->SetAnimation(0, kIdle);
    _innerImage->_speed = 1.0f;
    _innerImage->Play(nullptr);
}

void _QNRouletteButton::PhaseA()
{
    _QNBlinkEffect::SetVisibleOn(this, false);
    _innerImage->StopPulse();
    _innerImage->SetAnimation(0, kWindUp);
    _innerImage->_speed = 1.0f;
    _innerImage->_loopCount = 1;
    _innerImage->Play(new _QNDefaultCallback<_QNRouletteButton>(this, &_QNRouletteButton::OnWindUpEnd));
}

void _QNRouletteButton::PhaseB()
{
    _QNBlinkEffect::SetVisibleOn(this, true);
    _innerImage->SetAnimation(0, kSpin);
    _innerImage->_speed = kSpinSpeed;
    _innerImage->_loopCount = 1;
    _innerImage->Play(new _QNDefaultCallback<_QNRouletteButton>(this, &_QNRouletteButton::OnSpinEnd));
    // The pulse lasts as long as the sped-up spin: an animation of 3 seconds at speed 2 gives a
    // period of 1.5.
    if (_innerImage->GetLength() > 0.0f)
        _innerImage->Pulse()->_period = _innerImage->GetLength() / kSpinSpeed;
}

void _QNRouletteButton::OnWindUpEnd(void*)
{
    if (_active == 1)
        _nextPhase = kPhaseB;
}

void _QNRouletteButton::OnSpinEnd(void*)
{
    if (_active == 1)
        _nextPhase = kPhaseA;
}

void _QNRouletteButton::Update(float seconds)
{
    _QNGUIComponent::Update(seconds);
    const int phase = _nextPhase;
    _nextPhase = kNone;
    if (phase == kPhaseA)
        PhaseA();
    else if (phase == kPhaseB)
        PhaseB();
}
