/*
 * Counts down a move's time and then its reserve, and shows both as glass rings, a number and
 * sparks. Setup loads the amounts and picks the mode, and Start takes the clock reading from which
 * the next Update measures, so it follows Setup. Update charges the time passed to the move first
 * and to the reserve after it, then Redraw turns what is left into ring progress, alpha and text.
 * The text's tag holds the number last shown, so the text, sound and pop change only when that
 * number does.
 */
#include "QNTurnTimer.h"

#include "QNClock.h"
#include "QNDevicePair.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIImage.h"
#include "QNGUIRadialProgress.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNTimerEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The values index _rings and the constructor's looks table alike, and GetRing hands the same
// numbers to callers, so the order is fixed in all three places.
enum Ring { kReserveRing = 0, kReserveTrack = 1, kMoveRing = 2, kMoveTrack = 3 };

// Needed because Setup does not cut the move's time to its total: 35 s left of 30 gives 1 - 1.17 =
// -0.17, which becomes 0.
float Clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

// The progress is written straight to the field, so the dirty flag has to be raised along with it.
void SetProgress(_QNGUIRadialProgress* ring, float progress)
{
    ring->_progress = progress;
    ring->_dirty = true;
}

}  // namespace

_QNTurnTimer::_QNTurnTimer(bool withBackground)
{
    const float size = TabletOrPhone(157.0f, 81.0f);
    // The glass ring's centre sits a little above the box's.
    const float d = TabletOrPhone(-3.0f, -1.0f);
    SetSize(size, size);

    if (withBackground)
    {
        _back = new _QNGUIImage;
        _back->SetImage("glass_torus_back.png");
        _back->SizeToImage();
        // Truncation gives whole coordinates, and d is whole too, so the shift keeps them so.
        _back->SetPosition(std::trunc((size - _back->GetWidth()) * 0.5f),
                           std::trunc((size - _back->GetHeight()) * 0.5f) + d);
        AddSubview(_back);
    }

    // Rows follow the Ring order. A ring and its track get the same progress in Redraw and differ
    // in the inverted flag.
    struct Look {
        bool inverted;
        const char* texture;
        float saturation;
        float brightness;
    } looks[4] = {
        {true, "glass_torus_red.png", 0.0f, 0.0f},
        {false, "glass_torus_red.png", -1.0f, 1.0f},
        {true, "glass_torus_green.png", 0.0f, 0.4f},
        {false, "glass_torus_red.png", -1.0f, 1.0f},
    };
    for (int i = 0; i < 4; ++i)
    {
        auto* ring = new _QNGUIRadialProgress;
        ring->SetSize(size, size);
        ring->SetTexture(looks[i].texture);
        ring->SetInverted(looks[i].inverted);
        ring->SetSaturation(looks[i].saturation);
        ring->SetBrightness(looks[i].brightness);
        // The centre is a fraction of the size: 0.5 - 3/157 is about 0.481 on a tablet, 0.5 - 1/81
        // about 0.488 on a phone.
        ring->_center[1] = 0.5f + d / size;
        AddSubview(ring);
        _rings[i] = ring;
    }

    _text = new _QNGUITextBox;
    _text->SetSize(size, size);
    _text->SetHorizontalAlignment(1);
    _text->SetVerticalAlignment(1);
    _text->SetOutline(true);
    // No count from zero up equals -1, so the first Redraw writes the number.
    _text->_tag = -1;
    AddSubview(_text);

    for (int i = 0; i < 2; ++i)
    {
        _sparks[i] = new _QNTimerEffect(i == 0, TabletOrPhone(48.0f, 26.0f), TabletOrPhone(66.0f, 33.0f));
        _sparks[i]->SetPosition(size * 0.5f, size * 0.5f + d);
        // Silent until Start calls Restart.
        _sparks[i]->StopEmitting();
        AddSubview(_sparks[i]);
    }
}

_QNTurnTimer::~_QNTurnTimer() = default;

float _QNTurnTimer::Now()
{
    return g_QNGameTime ? g_QNGameTime->clock : _QNClock::Now();
}

void _QNTurnTimer::Setup(bool ticking, float moveLeft, float moveTotal, float reserveLeft, float reserveTotal)
{
    _ticking = ticking;
    _moveLeft = moveLeft;
    _moveTotal = moveTotal;
    _reserveTotal = reserveTotal;
    // With the reserve cut, its share in Redraw cannot pass 1: 70 s of a 60 s reserve counts as
    // 60.
    _reserveLeft = std::min(reserveLeft, reserveTotal);
    _text->_tag = -1;
    // Reserve mode needs reserve left and no move time; with both at zero the clock stays in move
    // mode and shows 0.
    SetMode(_reserveLeft > 0.0f && _moveLeft == 0.0f, false);
}

void _QNTurnTimer::SetMode(bool reserve, bool sound)
{
    _reserveMode = reserve;
    if (reserve)
    {
        _rings[kMoveRing]->_visible = false;
        _rings[kMoveTrack]->_visible = false;
        for (int i : {kReserveRing, kReserveTrack})
        {
            _rings[i]->_visible = true;
            // Move mode may have left these two at any stage of their fade.
            _rings[i]->SetAlpha(255.0f);
        }
        if (sound)
            GameServices().PlaySound("timer_tick");
        return;
    }
    _rings[kMoveRing]->_visible = true;
    _rings[kMoveTrack]->_visible = true;
    for (int i : {kReserveRing, kReserveTrack})
    {
        // Faded in by the redraw as the move's time runs out.
        _rings[i]->_visible = _reserveLeft > 0.0f;
        _rings[i]->SetAlpha(0.0f);
    }
}

void _QNTurnTimer::Start()
{
    // A fresh reading keeps the time spent stopped out of the count: paused at 100 and started at
    // 130, the 30 s are not charged.
    _lastClock = Now();
    _running = true;
    for (_QNTimerEffect* sparks : _sparks)
        sparks->Restart();
}

// The refresh flag buys one more Update, which still charges the time since the last reading and
// draws the final state.
void _QNTurnTimer::Stop()
{
    _running = false;
    _needsRefresh = true;
    for (_QNTimerEffect* sparks : _sparks)
        sparks->StopEmitting();
}

// Unlike Stop, leaves the sparks as they are.
void _QNTurnTimer::Pause()
{
    _running = false;
    _needsRefresh = true;
}

void _QNTurnTimer::Restore()
{
    if (g_QNGameTime && !g_QNGameTime->IsFastForwarding())
        GameServices().PlaySound("restore_timer");
    Start();
}

void _QNTurnTimer::Reset()
{
    _running = false;
    _needsRefresh = true;
    for (_QNTimerEffect* sparks : _sparks)
        sparks->StopEmitting();
    _moveLeft = 0.0f;
    _reserveLeft = 0.0f;
    _moveTotal = 0.0f;
    // Comes after the amounts are cleared, because SetMode shows the reserve rings by
    // _reserveLeft.
    SetMode(false, false);
    _text->_tag = -1;
    if (g_QNGUIAnimationManager)
        g_QNGUIAnimationManager->StopAnimation(_text, kAnimationScale, false);
    _text->SetScale(1.0f);
}

void _QNTurnTimer::Update(float seconds)
{
    if (_running || _needsRefresh)
    {
        _needsRefresh = false;
        // The count follows the clock, not the seconds argument, which only goes on to the base
        // class.
        const float now = Now();
        const float elapsed = now - _lastClock;
        _lastClock = now;
        if (_moveLeft > 0.0f)
        {
            _moveLeft -= elapsed;
            // With 0.3 s of move, 20 s of reserve and 0.5 s elapsed, the move reaches -0.2 and the
            // reserve drops to 19.8.
            if (_moveLeft <= 0.0f)
            {
                if (_reserveLeft > 0.0f)
                {
                    // The overrun comes out of the reserve.
                    _reserveLeft -= std::fabs(_moveLeft);
                    if (_reserveLeft <= 0.0f)
                    {
                        _reserveLeft = 0.0f;
                        _running = false;
                    }
                    else
                    {
                        SetMode(true, _ticking);
                    }
                }
                // Exactly zero sends the next Update to the reserve branch.
                _moveLeft = 0.0f;
            }
        }
        else if (_reserveLeft > 0.0f)
        {
            _reserveLeft -= elapsed;
            if (_reserveLeft <= 0.0f)
            {
                _reserveLeft = 0.0f;
                _running = false;
            }
        }
        Redraw();
    }
    _QNGUIComponent::Update(seconds);
}

void _QNTurnTimer::Redraw()
{
    float f = 0.0f, e = 0.0f;
    // Without a move total both shares stay 0, which draws as progress 1.
    if (_moveTotal != 0.0f)
    {
        f = _moveLeft / _moveTotal;
        e = _reserveTotal != 0.0f ? _reserveLeft / _reserveTotal : 0.0f;
    }
    const float s = _reserveMode ? _reserveLeft : _moveLeft;

    for (_QNTimerEffect* sparks : _sparks)
        sparks->SetProgress(_reserveMode, 1.0f - (_reserveMode ? e : f), s);

    if (!_reserveMode)
    {
        SetProgress(_rings[kMoveRing], Clamp01(1.0f - f));
        SetProgress(_rings[kMoveTrack], Clamp01(1.0f - f));
        if (_reserveLeft > 0.0f)
        {
            // In the last ten seconds the reserve fades in under the move; the green ring goes in
            // the last second.
            const float c = s < 10.0f ? s / 10.0f * 255.0f : 255.0f;
            _rings[kMoveRing]->SetAlpha(s < 1.0f ? std::sqrt(std::fabs(s)) * 255.0f : 255.0f);
            // At 4 s left c is 102, so the move track has alpha 102 and the reserve pair 153. At
            // 0.25 s the move ring has sqrt(0.25) * 255 = 127.5.
            _rings[kMoveTrack]->SetAlpha(c);
            _rings[kReserveRing]->SetAlpha(255.0f - c);
            _rings[kReserveTrack]->SetAlpha(255.0f - c);
        }
        else
        {
            _rings[kMoveRing]->SetAlpha(255.0f);
            _rings[kMoveTrack]->SetAlpha(255.0f);
            _rings[kReserveRing]->SetAlpha(0.0f);
            _rings[kReserveTrack]->SetAlpha(0.0f);
        }
    }
    // Fully transparent reserve rings need no new progress; in reserve mode SetMode has made them
    // opaque.
    if (_rings[kReserveRing]->GetAlpha() > 0.0f)
    {
        SetProgress(_rings[kReserveRing], Clamp01(1.0f - e));
        SetProgress(_rings[kReserveTrack], Clamp01(1.0f - e));
    }

    // Rounding up shows 1 until the time is really spent: 0.2 s reads 1, and only 0 reads 0.
    const int n = static_cast<int>(std::min(std::ceil(s), 999.0f));
    if (n == _text->_tag)
        return;
    // Past the tag check this sounds once per new number, from 5 down to 0, and only where no
    // reserve was given.
    if (!_reserveMode && s <= 5.0f && _reserveTotal == 0.0f && _ticking)
        GameServices().PlaySound("timer_tick");
    // Odd numbers below ten turn red, so 9, 7, 5, 3 and 1 alternate with white; moves of less than
    // 10 s in total stay white.
    const bool warning = _moveTotal >= 10.0f && n < 10 && n % 2 != 0;
    if (warning)
        _text->SetColor(255, 80, 80, 255);
    else
        _text->SetColor(255, 255, 255, 230);
    _text->SetFont("2", TabletOrPhone(42, n < 10 ? 23 : 21));
    _text->SetText(std::to_string(n).c_str());
    _text->_tag = n;
    // A pop still under way is stopped first, so that the scale set next holds and the new pop
    // starts from 1.
    if (g_QNGUIAnimationManager)
        g_QNGUIAnimationManager->StopAnimation(_text, kAnimationScale, false);
    _text->SetScale(1.0f);
    if (n <= 9 && _running && g_QNGUIAnimationManager)
    {
        // Each of the last nine seconds gives the number a small pop.
        _QNGUIScaleAnimation* pop = _text->ScaleTo(nullptr, 1.3f, 0.8f);
        pop->_easing = kEasingSpring;
    }
}
