#pragma once

#include "EngineRoot.h"
#include "FramePlacement.h"
#include "HeadlessSurface.h"
#include "MainLoop.h"
#include "PlatformOverlay.h"
#include "SplashOverlay.h"
#include "WheelPanGesture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

// The one full-screen drawing view: owns the GLES 2.0 context (an SDL window, or a headless EGL
// surface), the engine root, the frame clock and the touch mapping. Frames are ticked by the main
// loop; in the headless view the loop's virtual clock makes every step exact.
class GLViewController
{
public:
    struct Touch
    {
        const void* identity;  // stable for the touch's life (mouse: one token; fingers: their id)
        float x, y;            // position in window points
    };

    GLViewController(MainLoop& loop, EngineFactory factory);
    ~GLViewController();

    // Builds the context and view, then initCore. False with a one-line reason when no context can
    // be made (for the window: no display).
    bool viewDidLoad(bool headless, std::string& error);

    void initCore();
    void resetCore();
    void onTerminate();
    void onRestart();

    // Display-link target: one frame unless paused.
    void render();
    // The next frame updates the game but draws nothing (a scripted run catching up with real time).
    void SkipNextDraw() { _skipDraw = true; }
    void startAnimation() { _paused = false; }
    void stopAnimation() { _paused = true; }
    bool paused() const { return _paused; }
    double lastUpdateTime() const { return _lastUpdateTime; }

    void touchesBegan(const std::vector<Touch>& touches);
    void touchesMoved(const std::vector<Touch>& touches);
    void touchesEnded(const std::vector<Touch>& touches);
    void touchesCancelled();
    void motionEnded();  // the shake key
    // Wheel or touchpad scrolling with the pointer at (x, y) in points, as the touches: a pan gesture.
    void scrolled(float x, float y, float notchesX, float notchesY);
    // A key the engine knows (33 close).
    void keyPressed(int code);

    EngineRoot* Core() const { return _core.get(); }
    // Destroys the root after saving it (termination).
    void TerminateCore();

    // The view's rectangle inside the profile's screen, in points.
    float ViewX() const { return _viewX; }
    float ViewWidth() const { return _viewWidth; }
    float ViewHeight() const { return _viewHeight; }
    bool IsHeadless() const { return _headless; }
    // The frame's pixel size, fixed by the profile (headless: the surface's exact size).
    int PixelWidth() const { return _pixelWidth; }
    int PixelHeight() const { return _pixelHeight; }
    std::uint64_t FrameCount() const { return _frames; }
    // The splash at start and the "Please wait..." cover of a restart.
    const SplashOverlay& Overlay() const { return _overlay; }

    // Where the frame sits in the window; the window build calls windowDidResize when the window's
    // size or display changes (the frame is placed anew before the next draw).
    const FramePlacement& Placement() const { return _placement; }
    void windowDidResize();
    // Window coordinates (mouse and finger positions) to the profile screen's points, which the
    // touch handlers take; false on the bars, the point still mapped.
    bool WindowToPoints(float x, float y, float& pointX, float& pointY) const;
    // Window coordinates to the engine's logical units; false on the bars and outside the drawing view.
    bool WindowToLogical(float x, float y, float& logicalX, float& logicalY) const;

    // The drawable as straight RGBA rows, top first (headless: the frame), and as a PNG file.
    std::vector<std::uint8_t> ReadFrame();
    bool Screenshot(const std::string& path);

    SDL_Window* Window() const { return _window; }
    // The window shown, restored and raised when it was hidden or minimised; nothing headless.
    void BringForward();

    // SDL's video, once per process; false with the reason when no display can be used.
    static bool StartVideo(std::string& error);

private:
    bool OpenWindow(std::string& error);
    // Maps the window made hidden and draws the splash into it at once.
    void ShowWithCover();
    void DrawFrame();
    bool InsideView(float x, float y) const;
    // A platform sheet is shown: it takes the touches and keys. Points to frame pixels.
    bool RoutesToSheet() const { return PlatformOverlay::Top() != nullptr; }
    float PointsToPixels(float points) const;
    void DrawSheets();

    MainLoop& _loop;
    EngineFactory _factory;
    std::unique_ptr<EngineRoot> _core;
    bool _headless = false;
    bool _paused = true;
    double _lastUpdateTime = 0.0;
    bool _skipDraw = false;
    std::uint64_t _frames = 0;
    MainLoop::Id _restartTimer = 0;
    WheelPanGesture _wheel;

    SDL_Window* _window = nullptr;
    HeadlessSurface _surface;
    int _pixelWidth = 0;
    int _pixelHeight = 0;
    float _viewX = 0.0f;
    float _viewWidth = 0.0f;
    float _viewHeight = 0.0f;
    FramePlacement _placement;
    bool _viewportDirty = true;  // the root has not been told the current placement
    SplashOverlay _overlay;
    bool _screenShownLogged = false;
    PlatformOverlayDrawer _sheets;
};

// The one view controller, set while it exists.
extern GLViewController* MainViewController;
// Logical engine units per view point (engine height / view height).
extern float TouchScale;
// The one GL context of the window build, created with the window and kept for restarts.
extern void* SharedGLContext;
