#pragma once

#include "QNGUIComponent.h"

class _QNCallback;
class _QNGUIImage;

// A value from 0 to the maximum on a track, in steps (volumes). The owner sets the maximum, the
// value and the change callback directly, then calls UpdateKnob.
class _QNGUISlider : public _QNGUIComponent
{
public:
    _QNGUISlider();
    ~_QNGUISlider() override;

    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchUpOutside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;

    // A gold dot under the knob where the value lies; only for 0 <= value < maximum.
    void AddLimiterMark(float value);
    void UpdateKnob();
    // x from the slider's left edge; true when the value changed.
    bool SetValueFromX(float x);

    _QNGUIImage* GetKnob() const { return _knob; }

    _QNCallback* _changeCallback = nullptr;  // owned; called with the slider
    float _value = 0.0f;
    float _leftInset;
    float _knobY;
    float _rightInset;
    float _step = 0.01f;
    bool _locked = false;
    float _knobSize[2];
    float _maximum = 1.0f;
    bool _released = false;

private:
    bool Drag(_QNInputManager::Touch* touch);
    bool Release(_QNInputManager::Touch* touch);

    _QNGUIImage* _knob = nullptr;  // a child
};
