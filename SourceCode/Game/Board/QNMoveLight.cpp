/*
 * Builds a column of light from two halos and three rays and switches it by fading. Show turns the
 * parts toward the bottom or top row and, on a hidden light, resets their look and starts the
 * pulses. Hide fades the whole out and leaves the rest to OnHidden, which runs when that fade
 * ends. The inherited _visible and _pulsing carry the state between these calls.
 */
#include "QNMoveLight.h"

#include "QNBoardGeometry.h"
#include "QNCallback.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNRandom.h"

namespace {

constexpr float kFade = 0.3f;

} // namespace

_QNMoveLight::_QNMoveLight()
{
    const bool tablet = IsBoardTablet();
    const float width = tablet ? 93.0f : 48.0f;
    const float height = tablet ? 327.0f : 168.0f;
    SetSize(width, height);
    // Runs over the addresses of the two fields, so the loop can fill them and tell by address
    // which picture belongs to which.
    for (_QNGUIImage** halo : {&_haloBottom, &_halo}) {
        *halo = new _QNGUIImage();
        (*halo)->SetImage(halo == &_haloBottom ? "halo_bottom.png" : "halo.png");
        (*halo)->SetSize(width, tablet ? 70.0f : 36.0f);
        AddSubview(*halo);
    }
    _rays = new _QNGUIComponent();
    _rays->SetSize(width, height);
    _rays->SetAlpha(169.0f);
    AddSubview(_rays);
    const char* names[3] = {"rays_1.png", "rays_2.png", "rays_3.png"};
    for (int i = 0; i < 3; ++i) {
        _ray[i] = new _QNGUIImage();
        _ray[i]->SetImage(names[i]);
        _ray[i]->SetSize(tablet ? 91.0f : 47.0f, tablet ? 251.0f : 129.0f);
        _ray[i]->SetPosition(tablet ? 1.0f : 0.0f, 0.0f);
        _rays->AddSubview(_ray[i]);
    }
    // Starts hidden as well as transparent, so the first Show goes through the full setup.
    SetAlpha(0.0f);
    _visible = false;
}

void _QNMoveLight::Show(bool bottom, int /*side*/)
{
    const int flags = kLayoutLeft | (bottom ? kLayoutBottom : kLayoutTop);
    for (_QNGUIImage* halo : {_haloBottom, _halo}) {
        halo->SetRotation(bottom ? 180.0f : 0.0f);
        halo->SetAlignment(flags, 0.0f, 0.0f);
    }
    for (_QNGUIImage* ray : _ray) {
        ray->SetAlignment(flags, ray->GetMarginX(), 0.0f);
        // The anchor sits on the row's edge, so the y scales of 0.9 to 1.2 and the scale pulse
        // stretch a ray away from the row and not about its middle.
        ray->SetAnchor(0.5f, bottom ? 1.0f : 0.0f);
        ray->SetFlipY(bottom);
    }
    // _visible stays true until OnHidden, so a light that is still fading out is only turned and
    // faded in again, with its pulses left running.
    if (!_visible) {
        _visible = true;
        for (_QNGUIComponent* part : {static_cast<_QNGUIComponent*>(_haloBottom), static_cast<_QNGUIComponent*>(_halo),
                                      _rays, static_cast<_QNGUIComponent*>(_ray[0]),
                                      static_cast<_QNGUIComponent*>(_ray[1]), static_cast<_QNGUIComponent*>(_ray[2])})
            part->SetAlpha(255.0f);
        const float scales[3] = {0.9f, 1.0f, 1.2f};
        for (int i = 0; i < 3; ++i)
            _ray[i]->SetScaleXY(1.0f, scales[i]);
        _ray[1]->SetBrightness(0.5f);
        if (!_pulsing) {
            _pulsing = true;
            auto colour = [](_QNGUIComponent* part, float amplitude, float period) {
                _QNGUIPulseAnimation* pulse = part->Pulse();
                pulse->_period = period;
                pulse->_pulseAlpha = true;
                pulse->_colorAmplitude = amplitude;
                return pulse;
            };
            colour(_haloBottom, -1.0f, 3.0f);
            colour(_halo, -0.5f, 6.0f);
            _QNGUIPulseAnimation* first = colour(_ray[0], -1.0f, 3.0f);
            first->_pulseScale = true;
            first->_scaleAmplitude[1] = 0.3f;
            first->_phase = 0.99f;
            _QNGUIPulseAnimation* second = colour(_ray[1], -0.5f, 3.0f);
            second->_pulseBrightness = true;
            second->_brightnessAmplitude = -1.0f;
            second->_phase = 1.98f;
            // The period falls between 2.25 and 3.75, so the third ray drifts against the other
            // two, and several lights do not beat in step.
            colour(_ray[2], -1.0f, 3.0f * SystemRandomRange(0.75f, 1.25f));
        }
    }
    FadeIn(nullptr, false, kFade);
}

void _QNMoveLight::Hide()
{
    if (!_visible)
        return;
    FadeOut(new _QNDefaultCallback<_QNMoveLight>(this, &_QNMoveLight::OnHidden), false, kFade);
}

void _QNMoveLight::OnHidden(void* /*animation*/)
{
    // Cleared so that the next Show starts the pulses anew. _rays is missing from the list below
    // because no pulse was started on it.
    _pulsing = false;
    for (_QNGUIComponent* part : {static_cast<_QNGUIComponent*>(_haloBottom), static_cast<_QNGUIComponent*>(_halo),
                                  static_cast<_QNGUIComponent*>(_ray[0]), static_cast<_QNGUIComponent*>(_ray[1]),
                                  static_cast<_QNGUIComponent*>(_ray[2])})
        part->StopAllAnimations();
    _visible = false;
}
