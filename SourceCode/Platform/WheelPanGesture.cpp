#include "WheelPanGesture.h"

WheelPanGesture::WheelPanGesture(MainLoop& loop, Sink sink) : _loop(loop), _sink(std::move(sink)) {}

WheelPanGesture::~WheelPanGesture()
{
    Cancel();
}

void WheelPanGesture::Scroll(float x, float y, float notchesX, float notchesY)
{
    int state = kChanged;
    if (_timer)
        _loop.CancelTimer(_timer);
    else
        state = kBegan;
    _timer = _loop.AddTimer(kQuietTime, false, [this] { End(); });
    _x = x;
    _y = y;
    // Turning the wheel up shows what is above, as dragging the content down does; scrolling to
    // the right is a drag to the left.
    float translationX = notchesX == 0.0f ? 0.0f : -notchesX * kStep;
    if (_sink)
        _sink(state, x, y, translationX, notchesY * kStep);
}

void WheelPanGesture::End()
{
    _timer = 0;
    if (_sink)
        _sink(kEnded, _x, _y, 0.0f, 0.0f);
}

void WheelPanGesture::Cancel()
{
    if (_timer)
        _loop.CancelTimer(_timer);
    _timer = 0;
}
