#pragma once

#include "OverlayCanvas.h"

#include <string>
#include <vector>

// A sheet the platform itself shows over the engine's frame, as a phone shows its system sheets
// over the application: drawn after the engine in every frame and modal while shown (touches and
// keys reach it, not the engine). Its owner keeps it and shows or hides it; the newest shown one
// is on top. The picture is painted on a canvas of the frame's pixels, anew only when the sheet
// says its content changed.
class PlatformOverlay
{
public:
    struct Button
    {
        std::string caption;
        float x = 0, y = 0, width = 0, height = 0;  // frame pixels
        bool primary = false;
    };

    PlatformOverlay() = default;
    PlatformOverlay(const PlatformOverlay&) = delete;
    PlatformOverlay& operator=(const PlatformOverlay&) = delete;
    virtual ~PlatformOverlay();

    void Show();
    void Hide();
    bool IsShown() const;
    // The content changed: painted again before the next frame shows it.
    void Invalidate() { _valid = false; }

    // The frame's size in pixels and pixels per logical unit of the engine's screen.
    virtual void Compose(OverlayCanvas& canvas, float unit) = 0;
    // The buttons as composed last, in frame pixels.
    const std::vector<Button>& GetButtons() const { return _buttons; }
    // A button pressed and released inside it (frame pixels) is pressed.
    virtual void OnButton(const std::string& caption) = 0;
    // Hides the whole frame (the engine's picture need not show through).
    virtual bool IsOpaque() const { return false; }

    // The top sheet, or null.
    static PlatformOverlay* Top();
    // Touch phases at frame pixels: 0 began, 1 moved, 2 ended, 3 cancelled.
    static void Touch(int phase, float x, float y);
    // The canvas of the top sheet for a frame of width x height pixels with `unit` pixels per
    // logical unit, painted again when needed; null without a sheet. `composition` counts the
    // paintings, so a drawer knows when to upload it again.
    static const OverlayCanvas* ComposeTop(int width, int height, float unit, unsigned long long* composition = nullptr);

protected:
    // Buttons are laid out by Compose; the sheet draws them with this look.
    void DrawButton(OverlayCanvas& canvas, const Button& button, float unit);
    std::vector<Button> _buttons;

private:
    friend class PlatformOverlayStack;
    bool _valid = false;
    std::string _pressed;  // the caption under the touch that began
};

// Draws the top sheet with the GL context of the view that owns it (one per drawing view: GL
// names do not outlive their context).
class PlatformOverlayDrawer
{
public:
    PlatformOverlayDrawer() = default;
    PlatformOverlayDrawer(const PlatformOverlayDrawer&) = delete;
    PlatformOverlayDrawer& operator=(const PlatformOverlayDrawer&) = delete;

    // Over the current viewport, which shows the whole frame of width x height pixels.
    void Draw(int width, int height, float unit);

private:
    bool Prepare();

    unsigned _program = 0;
    int _position = -1, _uv = -1, _sampler = -1;
    unsigned _texture = 0;
    unsigned long long _uploaded = 0;  // the composition the texture holds
};
