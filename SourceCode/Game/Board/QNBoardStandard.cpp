/*
 * Centres a hidden timer ring on the photo, and marks the active plate with a springing scale and
 * a glow. The glow depends on the ring, so AddTurnTimer has to come before SetActive to have its
 * effect.
 */
#include "QNBoardStandard.h"

#include "QNDevicePair.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNSelectPhoto.h"
#include "QNTurnTimer.h"

#include <cmath>

void _QNBoardStandard::AddTurnTimer()
{
    if (_turnTimer)
        return;
    _turnTimer = new _QNTurnTimer(false);
    _turnTimer->SetScale(1.3f);
    // Truncation keeps the centre on whole coordinates before the device's offset is added.
    const float x = std::trunc(_photo->GetX() + _photo->GetWidth() * 0.5f) + TabletOrPhone(-1.0f, 0.0f);
    const float y = std::trunc(_photo->GetY() + _photo->GetHeight() * 0.5f) + TabletOrPhone(4.0f, 3.0f);
    _turnTimer->SetCenter(x, y);
    _turnTimer->_visible = false;
    AddSubview(_turnTimer);
}

void _QNBoardStandard::SetActive(bool active)
{
    if (_active == active)
        return;
    _active = active;
    if (!active)
    {
        StopPulse();
        // Zero means that no base scale was ever taken, so there is nothing to restore.
        if (_baseScale != 0.0f)
            SetScale(_baseScale);
        _photo->SetBrightness(0.0f);
        _photo->SetSaturation(0.0f);
        return;
    }
    // Taken once, so repeated activations do not build on an enlarged scale.
    if (_baseScale == 0.0f)
        _baseScale = GetScaleX();
    SetScale(_baseScale * 1.05f);
    if (!g_QNGUIAnimationManager)
    {
        // Without animations nothing would bring the enlarged plate back.
        SetScale(_baseScale);
        return;
    }
    _QNGUIScaleAnimation* settle = ScaleTo(nullptr, _baseScale, 0.5f);
    settle->_easing = kEasingSpring;
    settle->_p1 = 0.25f;
    settle->_p2 = 10.0f;
    _QNGUIPulseAnimation* glow = Pulse();
    glow->_pulseBrightness = true;
    if (_turnTimer)
    {
        // The ring is what shows whose turn it is: the photo dims under it and the plate flashes once.
        _photo->SetBrightness(-0.5f);
        _photo->SetSaturation(-0.5f);
        glow->_period = 0.35f;
        glow->_brightnessAmplitude = 0.75f;
        // One period long, hence a single flash.
        glow->SetDuration(0.35f);
    }
    else
    {
        glow->_period = 1.0f;
        glow->_brightnessAmplitude = 0.35f;
        glow->SetDelay(0.1f);
    }
}
