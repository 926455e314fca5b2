/*
 * Draws a check box as two stacked images and shows the upper one, the marker, only while checked.
 * A tap runs through OnTap, which asks the veto, plays the sound, flips the state with SetChecked
 * and then tells the changed callback.
 */
#include "QNCheckBox.h"

#include "QNCallback.h"
#include "QNCheckCallback.h"
#include "QNDevicePair.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNSoundManager.h"

#include <algorithm>
#include <cmath>

_QNCheckBox::_QNCheckBox()
{
    _enabled = true;
    _touchable = true;
    const float width = TabletOrPhone(36.0f, 30.0f), height = TabletOrPhone(33.0f, 28.0f);
    SetSize(width, height);
    _box = new _QNGUIImage();
    _box->SetImage("button_checkbox.png");
    _box->SetSize(width, height);
    AddSubview(_box);
    _marker = new _QNGUIImage();
    _marker->SetImage("button_checkbox_marker.png");
    _marker->SetSize(width, height);
    _marker->_visible = false;
    AddSubview(_marker);
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNCheckBox>(this, &_QNCheckBox::OnTap));
}

_QNCheckBox::~_QNCheckBox()
{
    delete _changed;
    delete _veto;
}

void _QNCheckBox::SetEnabled(bool on)
{
    // Saturation -1 greys the two images and 0 restores them; a label keeps its colours.
    const float saturation = on ? 0.0f : -1.0f;
    _box->SetSaturation(saturation);
    _marker->SetSaturation(saturation);
    _enabled = on;
}

void _QNCheckBox::SetChecked(bool checked)
{
    _checked = checked;
    _marker->_visible = checked;
    // The cast yields null for a missing label and for one that is not a text box, so both are
    // skipped.
    if (auto* text = dynamic_cast<_QNGUITextBox*>(_label); text && _labelFontSwitching)
        text->SetFont(checked ? "2" : "1", text->GetFontSize());
}

void _QNCheckBox::SetCallbacks(_QNCallback* changed, _QNCheckCallback* veto)
{
    ReplaceOwned(_changed, changed);
    ReplaceOwned(_veto, veto);
}

void _QNCheckBox::SetLabel(_QNGUIComponent* label, bool fontSwitching)
{
    _label = label;
    _labelFontSwitching = fontSwitching;
    if (!label)
        return;
    // On a phone a fresh box is 30 by 28, so a label 14 high goes to x 32 and y 3: (28 - 7 - 14) *
    // 0.5 is 3.5, cut to a whole number.
    label->SetPosition(_size[0] + 2.0f, std::trunc((_size[1] - 7.0f - label->GetHeight()) * 0.5f));
    AddSubview(label);
    FitToLabel();
}

void _QNCheckBox::FitToLabel()
{
    if (!_label)
        return;
    // The size only grows: a label at x 32 that is 50 wide needs 82, and a shorter one later does
    // not shrink it back.
    SetSize(std::max(_size[0], _label->GetMarginX() + _label->GetWidth()),
            std::max(_size[1], _label->GetMarginY() + _label->GetHeight()));
}

bool _QNCheckBox::OnTap(_QNGUIComponent*)
{
    // A refusal ends the tap before the sound and the toggle. No veto means the toggle is allowed.
    if (_veto && !_veto->Invoke(this))
        return true;
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound("button_sound", 1.0f, 1.0f);
    // Toggled before the callback runs, so IsChecked already gives the new state there.
    SetChecked(!_checked);
    if (_changed)
        _changed->Invoke(this);
    return true;
}
