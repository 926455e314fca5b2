/*
 * Builds a quit button from two image layers, a picture that brightens while pressed and a frame
 * that keeps its look.
 */
#include "QNBackButton.h"

#include "QNDevicePair.h"

_QNBackButton::_QNBackButton()
{
    SetSize(TabletOrPhone(78.0f, 39.0f), TabletOrPhone(114.0f, 57.0f));
    SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, TabletOrPhone(28.0f, 10.0f));
    SetTapThrottle(true);

    _QNButtonStateDescription picture;
    picture.SetName("button_quit.png", kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    AddImageState(picture);

    _QNButtonStateDescription frame;
    frame.SetName("button_quit_frame.png", kNormal);
    frame.colorMode = _QNButtonStateDescription::kNoColor;
    AddImageState(frame);
}

void _QNBackButton::SetEnabled(bool on)
{
    // The picture is the front layer because the constructor adds it first; swapping the two
    // AddImageState calls would grey the frame instead.
    _layers.front().component->SetSaturation(on ? 0.0f : -1.0f);
    _enabled = on;
}
