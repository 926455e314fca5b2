/*
 * Turns touches on a horizontal track into a stepped value and places the knob to match. Touch
 * down and move events go through Drag, both touch up events through Release; each converts x with
 * SetValueFromX, may call the owner's callback and then runs UpdateKnob. Fields written from
 * outside move nothing until UpdateKnob is called.
 */
#include "QNGUISlider.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"

#include <cmath>

_QNGUISlider::_QNGUISlider()
    : _leftInset(TabletOrPhone(5.0f, 4.0f)), _knobY(TabletOrPhone(-1.0f, 1.0f)), _rightInset(TabletOrPhone(5.0f, 4.0f)),
      _knobSize{TabletOrPhone(31.0f, 22.0f), TabletOrPhone(44.0f, 29.0f)}
{
    _enabled = true;
    _touchable = true;
    SetSize(0.0f, TabletOrPhone(44.0f, 29.0f));
    auto* track = new _QNGUIStretchedImage();
    _QNStretchedImageDescription frame;
    frame.kind = _QNStretchedImageDescription::kHorizontal;
    frame.openSide = 15;
    frame.SetImage("frame_checkbox_cube.png");
    frame.hue = 0.0f;
    frame.leftWidth = frame.middleWidth = frame.rightWidth = TabletOrPhone(9.0f, 7.0f);
    frame.height = TabletOrPhone(29.0f, 23.0f);
    track->Apply(frame);
    track->SetSize(0.0f, frame.height);
    track->SetAlignment(kLayoutLeft | kLayoutRight | kLayoutCenterY, 0.0f, 1.0f);
    AddSubview(track);
    _knob = new _QNGUIImage();
    _knob->SetImage("button_slider.png");
    _knob->SetSize(_knobSize[0], _knobSize[1]);
    _knob->_enabled = false;
    AddSubview(_knob);
}

_QNGUISlider::~_QNGUISlider()
{
    delete _changeCallback;
}

void _QNGUISlider::AddLimiterMark(float value)
{
    // The negated test turns NaN away too, and passing it proves the maximum is above 0, which the
    // division below needs.
    if (!(value >= 0.0f && value < _maximum))
        return;
    auto* mark = new _QNGUIImage();
    mark->SetImage("menu_limiter_dot_gold.png");
    mark->SizeToImage();
    InsertSubviewBefore(mark, _knob);
    // Worked out once from the present width and maximum, so both must be set before the mark is
    // added.
    mark->SetAlignment(kLayoutLeft | kLayoutCenterY,
                       _leftInset + (_size[0] - _leftInset - _rightInset) * value / _maximum -
                           std::trunc(mark->GetWidth() * 0.5f),
                       0.0f);
}

void _QNGUISlider::UpdateKnob()
{
    if (!_knob || _locked)
        return;
    const float half = std::trunc(_knob->GetWidth() / 2.0f);
    // The knob is placed by its left edge. With the phone sizes and a width of 200 the track is
    // 185 - 15 = 170, so that edge runs from 4 to 174 and the right edge ends at 196.
    const float track = (_size[0] - _rightInset - half) - (_leftInset + half);
    // No maximum, no track: the knob rests at the start.
    const float x = _maximum > 0.0f ? _leftInset + _value * track / _maximum : _leftInset;
    _knob->SetAlignment(kLayoutLeft | kLayoutCenterY, x, _knobY);
    _knob->SetSaturation(_value == 0.0f ? -1.0f : 0.0f);
}

bool _QNGUISlider::SetValueFromX(float x)
{
    const float half = std::trunc(_knobSize[0] / 2.0f);
    const float left = _leftInset + half, right = _size[0] - _rightInset - half;
    float value = 0.0f;
    // A degenerate track or range gives 0, never a NaN (the value ends up in saved volumes).
    if (right > left && _maximum > 0.0f && _step > 0.0f && std::isfinite(x))
    {
        // With the same sizes x = 100 gives t = 85 / 170 = 0.5. Steps count from 0, so a maximum
        // of 1 with a step of 0.3 tops out at 0.9.
        float t = (x - left) / (right - left);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        // The small lift keeps a value on a step boundary from flooring one step low.
        value = std::floor(_maximum * t / _step + 1e-4f) * _step;
    }
    if (value == _value)
        return false;
    _value = value;
    return true;
}

bool _QNGUISlider::Drag(_QNInputManager::Touch* touch)
{
    if (!_knob)
        return false;
    _released = false;
    // SetValueFromX stands first so that the value is stored even without a callback.
    if (SetValueFromX(touch->x - _bounds[0]) && _changeCallback)
        _changeCallback->Invoke(this);
    UpdateKnob();
    _knob->SetBrightness(0.3f);
    return true;
}

bool _QNGUISlider::Release(_QNInputManager::Touch* touch)
{
    if (!_knob)
        return false;
    SetValueFromX(touch->x - _bounds[0]);
    _released = true;
    // Called even when the value stayed the same, with _released already true, so the callback can
    // tell a final value from one during a drag.
    if (_changeCallback)
        _changeCallback->Invoke(this);
    UpdateKnob();
    _knob->SetBrightness(0.0f);
    return true;
}

bool _QNGUISlider::OnTouchDown(_QNInputManager::Touch* touch)
{
    return Drag(touch);
}

bool _QNGUISlider::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    return Drag(touch);
}

bool _QNGUISlider::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    return Drag(touch);
}

bool _QNGUISlider::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    return Release(touch);
}

bool _QNGUISlider::OnTouchUpOutside(_QNInputManager::Touch* touch)
{
    return Release(touch);
}
