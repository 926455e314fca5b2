#pragma once

// Where the frame sits in the window. The device profile fixes the frame (its pixel size and the
// engine's logical layout) for the whole run; the window may have any size, so the frame is drawn
// uniformly scaled into the largest centred rectangle of the drawable, with bars on the spare sides.
// Window coordinates (what mouse events report) and drawable pixels differ on high-density
// displays; both are known here, so input maps through the very transform the frame is drawn with.
class FramePlacement
{
public:
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    // The largest width x height of the shape frame that fits into bounds (integer arithmetic, so
    // the result never exceeds bounds by rounding); zero when either is empty.
    static Size FitInside(Size frame, Size bounds);
    // The first window size: the frame's own size when it fits, else the largest uniform scale of it
    // that does. Never enlarged.
    static Size FirstWindowSize(Size frame, Size usable);

    FramePlacement() = default;
    FramePlacement(Size frame, Size window, Size drawable);

    Size Frame() const { return _frame; }
    Size Window() const { return _window; }
    Size Drawable() const { return _drawable; }
    // The frame's rectangle in drawable pixels: origin at the top left, and at the bottom left as GL
    // counts rows (viewport and scissor).
    int X() const { return _x; }
    int Y() const { return _y; }
    int GLY() const { return _drawable.height - _y - _rect.height; }
    int Width() const { return _rect.width; }
    int Height() const { return _rect.height; }

    // Window coordinates to frame pixels (the headless frame's pixels); false on the bars, with the
    // position still mapped (a drag leaving the frame goes on outside it).
    bool WindowToFrame(float x, float y, float& frameX, float& frameY) const;

private:
    Size _frame;
    Size _window;
    Size _drawable;
    Size _rect;
    int _x = 0;
    int _y = 0;
};
