#pragma once

#include "MainLoop.h"

#include <functional>

// Mouse-wheel and touchpad scrolling as pan gestures, the desktop's stand-in for a two-finger pan:
// the first scroll event begins a gesture (state 0), each further one changes it (state 1), and
// kQuietTime seconds without one end it (state 2, no translation). Each event carries its own
// translation, a fixed step per notch signed like a finger drag: the wheel turned down drags up.
class WheelPanGesture
{
public:
    // state, logical point, translation of this event
    using Sink = std::function<void(int state, float x, float y, float translationX, float translationY)>;

    enum State : int
    {
        kBegan = 0,
        kChanged = 1,
        kEnded = 2,
    };
    static constexpr double kQuietTime = 0.15;
    static constexpr float kStep = 40.0f;  // logical units per notch

    WheelPanGesture(MainLoop& loop, Sink sink);
    ~WheelPanGesture();
    WheelPanGesture(const WheelPanGesture&) = delete;
    WheelPanGesture& operator=(const WheelPanGesture&) = delete;

    // Notches as the wheel reports them: positive up (away from the user) and to the right;
    // fractions from touchpads.
    void Scroll(float x, float y, float notchesX, float notchesY);
    // Drops a gesture in progress without a word (the engine it went to is gone).
    void Cancel();
    bool Active() const { return _timer != 0; }

private:
    void End();

    MainLoop& _loop;
    Sink _sink;
    MainLoop::Id _timer = 0;
    float _x = 0.0f, _y = 0.0f;
};
