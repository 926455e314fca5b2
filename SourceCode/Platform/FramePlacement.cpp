#include "FramePlacement.h"

#include <cstdint>

FramePlacement::Size FramePlacement::FitInside(Size frame, Size bounds)
{
    if (frame.width <= 0 || frame.height <= 0 || bounds.width <= 0 || bounds.height <= 0)
        return {};
    const std::int64_t fw = frame.width, fh = frame.height, bw = bounds.width, bh = bounds.height;
    // The side that limits is the one with less room per frame pixel; the other follows, rounded down.
    if (fw * bh >= fh * bw)
        return {bounds.width, static_cast<int>(fh * bw / fw)};
    return {static_cast<int>(fw * bh / fh), bounds.height};
}

FramePlacement::Size FramePlacement::FirstWindowSize(Size frame, Size usable)
{
    if (frame.width <= usable.width && frame.height <= usable.height)
        return frame;
    return FitInside(frame, usable);
}

FramePlacement::FramePlacement(Size frame, Size window, Size drawable)
    : _frame(frame), _window(window), _drawable(drawable), _rect(FitInside(frame, drawable))
{
    _x = (drawable.width - _rect.width) / 2;
    _y = (drawable.height - _rect.height) / 2;
}

bool FramePlacement::WindowToFrame(float x, float y, float& frameX, float& frameY) const
{
    if (_rect.width <= 0 || _rect.height <= 0 || _window.width <= 0 || _window.height <= 0)
    {
        frameX = frameY = 0.0f;
        return false;
    }
    // Window coordinates to drawable pixels (a high-density display has more of them), then into
    // the frame's rectangle and back to the frame's own pixels.
    const float drawableX = x * static_cast<float>(_drawable.width) / static_cast<float>(_window.width);
    const float drawableY = y * static_cast<float>(_drawable.height) / static_cast<float>(_window.height);
    frameX = (drawableX - static_cast<float>(_x)) * static_cast<float>(_frame.width) / static_cast<float>(_rect.width);
    frameY = (drawableY - static_cast<float>(_y)) * static_cast<float>(_frame.height) / static_cast<float>(_rect.height);
    return frameX >= 0.0f && frameY >= 0.0f && frameX < static_cast<float>(_frame.width) &&
           frameY < static_cast<float>(_frame.height);
}
