#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

class _QNGUIButton;
class _QNGUISkeletalAnimation;
class _QNTouchCallback;

// The menu's large play button: a shining button with drifting flakes under an animated title
// that plays in groups (frozen 5 s at first, then four plays 1 s apart, then three plays 1 s apart
// and a 5 s pause, over and over).
class _QNPlayButton : public _QNGUIComponent
{
public:
    static constexpr float kFirstPause = 5.0f;
    static constexpr float kGap = 1.0f;
    static constexpr float kPause = 5.0f;

    // Takes the tap callback; without one the component stays empty.
    explicit _QNPlayButton(_QNTouchCallback* tap);
    ~_QNPlayButton() override;

    _QNGUIButton* GetButton() const { return _button; }
    _QNGUISkeletalAnimation* GetAnimation() const { return _animation; }
    int GetCounter() const { return _counter; }

private:
    void PlayNext();
    void OnRepeat(void* argument);
    void OnPlayed(void* argument);

    _QNGUIButton* _button = nullptr;
    _QNGUISkeletalAnimation* _animation = nullptr;
    int _counter = -1;
    _QNTimer _timer;
};
