/*
 * Draws a chest's card and moves it along a curve, turning it over on the way. Fly stores the path
 * and starts the flight, Update advances it frame by frame, Place turns the progress into
 * position, angle, scale and particles, and Land ends it. The parts are subviews made once in the
 * constructor; the later steps show, hide or restart them. PutAside and ShowLaidOut serve a card
 * that has landed and work with fades instead of flights.
 */
#include "QNChestCard.h"

#include "DeviceClass.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUITextBox.h"
#include "QNSmokeEffect.h"
#include "QNSpeckEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kFadeSeconds = 0.15f;
// Above 1, so the flight starts slowly and speeds up: after half the time the progress is about
// 0.29 (0.5 to the power 1.8).
constexpr float kFlightExponent = 1.8f;
// Bezier takes these as its three points, so the middle one is approached but not reached: at half
// progress the angle is 0.25 * 15 + 0.5 * -50 + 0.25 * 0 = -21.25 degrees.
constexpr float kRotation[3] = {15.0f, -50.0f, 0.0f};  // degrees along the flight
constexpr float kParticlesFrom = 0.2f;

bool Tablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}

float Bezier(float a, float b, float c, float t)
{
    const float u = 1.0f - t;
    return u * u * a + 2.0f * u * t * b + t * t * c;
}

void PulseCard(_QNGUIComponent* component)
{
    if (g_QNGUIAnimationManager == nullptr)
        return;
    _QNGUIPulseAnimation* pulse = component->Pulse();
    pulse->_period = 1.6f;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.03f;
}

}  // namespace

// A kind outside 0 to 3 takes the grey of kind 0, so no value reads past the table.
void _QNChestCard::KindColor(std::int64_t kind, float rgb[3])
{
    static const float kColors[4][3] = {{127, 127, 127}, {14, 103, 12}, {80, 26, 117}, {127, 64, 0}};
    const float* c = kColors[kind >= 0 && kind <= 3 ? kind : 0];
    std::copy(c, c + 3, rgb);
}

_QNChestCard::_QNChestCard(std::int64_t id, std::int64_t kind) : _itemId(id), _cardKind(kind)
{
    const bool tablet = Tablet();
    SetSize(tablet ? 120.0f : 62.0f, tablet ? 150.0f : 77.0f);
    _touchable = false;

    if (kind == 2)
    {
        // The rarest kind: a slowly turning rainbow behind the card and specks around it.
        _rainbow = new _QNGUIImage();
        _rainbow->_smooth = true;
        _rainbow->SetImage("art_winner_rainbow.png");
        _rainbow->SetSize(500, 500);
        _rainbow->SetColor(132, 0, 255, 45);
        AddSubview(_rainbow);
        _rainbow->SetCenter(GetWidth() / 2, GetHeight() / 2);
        if (g_QNGUIAnimationManager != nullptr)
        {
            _QNGUIRotateAnimation* turn = _rainbow->RotateTo(nullptr, -1.0f);
            turn->_speed = 10.0f;
            _QNGUIPulseAnimation* pulse = _rainbow->Pulse();
            pulse->_period = 2.0f;
            pulse->_pulseAlpha = true;
            pulse->_colorAmplitude = -0.5f;
        }
        _speck = new _QNSpeckEffect();
        _speck->SetSize(GetWidth(), GetHeight());
        _speck->SetEmitting(false);
        AddSubview(_speck);
    }
    // The order of the AddSubview calls matters: the rainbow goes in first to lie behind the card,
    // the picture last.
    _smoke = new _QNSmokeEffect();
    _smoke->SetSize(GetWidth(), GetHeight());
    _smoke->SetEmitting(false);
    AddSubview(_smoke);

    _shine = new _QNGUIImage();
    _shine->SetImage("frame_shine_sticker.png");
    // Centred on the card, the larger frame sticks out evenly: 4 units on each side on a phone, 8
    // on a tablet.
    _shine->SetSize(GetWidth() + (tablet ? 16.0f : 8.0f), GetHeight() + (tablet ? 16.0f : 8.0f));
    AddSubview(_shine);
    _shine->SetCenter(GetWidth() / 2, GetHeight() / 2);
    _shine->_visible = false;

    _picture = new _QNGUIImage();
    _picture->_smooth = true;
    _picture->SetMaskImage("mask_sticker.png");
    _picture->SetSize(GetWidth(), GetHeight());
    AddSubview(_picture);

    if (IsGold())
    {
        _amount = new _QNGUITextBox();
        _amount->SetFont("4", tablet ? 34 : 25);
        _amount->SetColor(255, 255, 255, 255);
        _amount->SetOutline(true);
        _amount->SetOutlineColor(90, 50, 0, 220);
        _amount->SetHorizontalAlignment(1);
        // The id -500 shows as "500". The text stays hidden until ShowFace turns the front up.
        _amount->SetText(std::to_string(GetGoldAmount()).c_str());
        _amount->_autoShrink = true;
        _amount->SetSize(GetWidth() - (tablet ? 12.0f : 6.0f), tablet ? 40.0f : 29.0f);
        _amount->SetPosition(tablet ? 6.0f : 3.0f, tablet ? 10.0f : 5.0f);
        _amount->_visible = false;
        _picture->AddSubview(_amount);
    }
}

_QNChestCard::~_QNChestCard() = default;

// Faces 0 and 1 load the front, 2 and 3 the back; any other value is only recorded and leaves the
// picture as it is.
void _QNChestCard::ShowFace(int face)
{
    _face = face;
    if (face >= 0 && face < kFrontFaces)
    {
        if (IsGold())
            _picture->SetImage(GoldPicture());
        else if (_itemId <= kLastPictureId)
        {
            const std::string name = "card_" + std::to_string(_itemId) + ".jpg";
            _picture->SetImage(name.c_str());
            // A content id the packs have no card for shows the back rather than nothing.
            if (_picture->GetTexture() == nullptr)
                _picture->SetImage(BackPicture());
        }
        if (_amount != nullptr)
            _amount->_visible = true;
    }
    else if (face >= kFrontFaces && face < kFinalFace)
    {
        _picture->SetImage(BackPicture());
        if (_amount != nullptr)
            _amount->_visible = false;
    }
}

void _QNChestCard::Fly(const float start[2], const float control[2], const float end[2], float duration, float delay,
                       int face)
{
    std::copy(start, start + 2, _start);
    std::copy(control, control + 2, _control);
    std::copy(end, end + 2, _end);
    // Update divides by the duration, so it must stay above zero.
    _duration = std::max(duration, 0.001f);
    _delay = std::max(delay, 0.0f);
    _elapsed = 0.0f;
    _flipTimer = 0.0f;
    _flying = true;
    if (face == kFinalFace)
        ShowFace(0);
    // ShowFace(0) has just set the face to 0; the final face is put back here, because Update and
    // Land tell the last flight by it.
    _face = face;
    SetCenter(start[0], start[1]);
    if (face != kFinalFace)
    {
        // Place first runs when the delay is over, so until then the card has to be hidden here.
        SetScaleXY(0.0f, 0.0f);
        SetAlpha(0);
    }
}

// Takes the eased progress `e` (0 to 1) and the width factor `turn` of the turning card. The card
// is fully opaque from a third of the way; smoke and specks start above 0.2 and stay off on the
// final flight.
void _QNChestCard::Place(float e, float turn)
{
    SetCenter(Bezier(_start[0], _control[0], _end[0], e), Bezier(_start[1], _control[1], _end[1], e));
    SetRotation(Bezier(kRotation[0], kRotation[1], kRotation[2], e));
    SetScaleXY(e * turn, e);
    SetAlpha(std::min(3.0f * e, 1.0f) * 255.0f);
    const bool particles = e > kParticlesFrom && _face != kFinalFace;
    _smoke->SetEmitting(particles);
    if (particles)
        _smoke->SetScale(e);
    if (_speck != nullptr)
        _speck->SetEmitting(particles);
}

void _QNChestCard::Update(float seconds)
{
    if (_flying)
    {
        // The frame that uses up the delay does not move the card yet; the flight begins with the
        // next one.
        if (_delay > 0.0f)
            _delay = std::max(0.0f, _delay - seconds);
        else
        {
            if (_face != kFinalFace)
            {
                _flipTimer -= seconds;
                if (_flipTimer <= 0.0f)
                {
                    // From face -1 the first step gives face 0, then 1, 2, 3 and 0 again. At 1/15
                    // second a face, a full turn takes about 0.27 seconds.
                    ShowFace((_face + 1) % kFinalFace);
                    _flipTimer = _flipPeriod;
                }
            }
            _elapsed = std::min(_elapsed + seconds, _duration);
            const float e = std::pow(_elapsed / _duration, kFlightExponent);
            float turn = 1.0f;
            if (_face >= 0 && _face < kFinalFace)
            {
                // The share of the face's time still left. The width reaches zero as face 1 gives
                // way to 2 and 3 to 0, which hides the change of picture.
                const float left = std::clamp(_flipTimer / _flipPeriod, 0.0f, 1.0f);
                turn = _face % 2 == 0 ? 1.0f - left : left;  // growing on faces 0 and 2, shrinking on 1 and 3
            }
            Place(e, turn);
            if (_elapsed >= _duration)
                Land();
        }
    }
    _QNGUIComponent::Update(seconds);
}

void _QNChestCard::Land()
{
    _flying = false;
    SetScaleXY(1.0f, 1.0f);
    SetAlpha(255);
    SetRotation(0);
    SetCenter(_end[0], _end[1]);
    _smoke->SetEmitting(false);
    if (_speck != nullptr)
        _speck->SetEmitting(false);
    // After the final flight the card keeps its front; the pulse and the coloured shine belong to
    // the landing after the turning flight.
    if (_face == kFinalFace)
        return;
    ShowFace(0);
    PulseCard(_picture);
    float rgb[3];
    KindColor(_cardKind, rgb);
    _shine->SetColor(rgb[0], rgb[1], rgb[2], 255);
    _shine->_visible = true;
    _shine->FadeIn(nullptr, true, kFadeSeconds);
    _shineShown = true;
}

void _QNChestCard::PutAside()
{
    _picture->StopPulse();
    if (_rainbow != nullptr)
        _rainbow->_visible = false;
    _smoke->SetEmitting(false);
    // Stopping the emitter ends new particles only, so those already out are removed as well.
    _smoke->RemoveAllParticles();
    if (_speck != nullptr)
    {
        _speck->SetEmitting(false);
        _speck->RemoveAllParticles();
    }
    FadeOut(nullptr, false, kFadeSeconds);
}

// Brings a card back after PutAside: visible again, faded in and pulsing. The rainbow stays
// hidden, since nothing here shows it again.
void _QNChestCard::ShowLaidOut(float delay)
{
    _visible = true;
    SetAlpha(0);
    FadeIn(nullptr, true, kFadeSeconds)->SetDelay(delay);
    PulseCard(_picture);
}
