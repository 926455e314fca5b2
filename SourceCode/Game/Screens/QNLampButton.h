#pragma once

#include "QNGUIButton.h"

class _QNGUISkeletalAnimation;

// The holiday lamp of the menu buttons: it glows while a gift can be collected (and only then
// takes taps) and swings when tapped.
class _QNLampButton : public _QNGUIButton
{
public:
    _QNLampButton();

    void SetActive(bool active);
    void PlayAction();
    void StopAnimations();

    _QNGUISkeletalAnimation* GetAnimation() const { return _animation; }

private:
    _QNGUISkeletalAnimation* _animation;  // the button's component layer
};
