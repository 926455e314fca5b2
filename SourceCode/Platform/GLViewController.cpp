#include "GLViewController.h"

#include "DeviceClass.h"
#include "DeviceIdentity.h"
#include "GLContextAttributes.h"
#include "HTTPClient.h"
#include "TCPClient.h"
#include "ImageCodec.h"
#include "QNLog.h"
#include "WindowIcon.h"
#include "X11WindowWatch.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

GLViewController* MainViewController = nullptr;
float TouchScale = 1.0f;
void* SharedGLContext = nullptr;

namespace {

// Touches that began inside the drawing view; only they are passed on as moved.
std::set<const void*> s_viewTouches;

constexpr double kFrameInterval = 1.0 / 60.0;

}  // namespace

GLViewController::GLViewController(MainLoop& loop, EngineFactory factory)
    : _loop(loop), _factory(std::move(factory)), _wheel(loop, [this](int state, float x, float y, float tx, float ty) {
          if (_core && _core->HasInput())
              _core->OnGesture(state, x, y, tx, ty);
      })
{
    MainViewController = this;
}

GLViewController::~GLViewController()
{
    _loop.SetFrameTick(nullptr, 0.0);
    if (_restartTimer)
        _loop.CancelTimer(_restartTimer);
    _core.reset();
    s_viewTouches.clear();
    _surface.Destroy();
    X11WindowWatch::Unwatch();
    if (_window)
    {
        SDL_GL_MakeCurrent(_window, nullptr);
        // SDL ends the GL driver, and every context with it, when its last GL window goes: the
        // context (and what the overlay made in it) goes first, so a later window of this
        // process makes a live one.
        if (SharedGLContext)
            SDL_GL_DeleteContext(static_cast<SDL_GLContext>(SharedGLContext));
        SharedGLContext = nullptr;
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (MainViewController == this)
        MainViewController = nullptr;
}

bool GLViewController::viewDidLoad(bool headless, std::string& error)
{
    _headless = headless;
    ClassifyDevice();
    const DeviceProfile& profile = GetDeviceProfile();
    ScreenSize screen = GetScreenSize();
    float nativeScale = profile.nativeScale;
    _pixelWidth = static_cast<int>(std::lround(profile.width * nativeScale));
    _pixelHeight = static_cast<int>(std::lround(profile.height * nativeScale));
    // The view is centred across the window and leaves the outer part of each side inset bare.
    _viewX = (profile.width - screen.longSide) / 2.0f;
    _viewWidth = screen.longSide;
    _viewHeight = screen.shortSide;

    double frameInterval = kFrameInterval;
    if (headless)
    {
        if (!_surface.Create(_pixelWidth, _pixelHeight))
        {
            error = "no headless OpenGL ES 2.0 context: " + _surface.Error();
            return false;
        }
        _QNLog::Instance().Debug("start-up: headless GL context made");
        // Headless frames keep their exact pixel size: the frame is the whole surface.
        const FramePlacement::Size frame{_pixelWidth, _pixelHeight};
        _placement = FramePlacement(frame, frame, frame);
    }
    else
    {
        // The splash decodes on a worker while video, window and context start.
        _overlay.DecodeAhead(SplashOverlay::kSplash);
        if (!OpenWindow(error))
            return false;
        // With vsync the swap paces the loop; the loop's own limit, a little above the display
        // rate, only matters where vsync is missing (Xvfb).
        SDL_GL_SetSwapInterval(1);
        SDL_DisplayMode mode;
        int rate = SDL_GetWindowDisplayMode(_window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        frameInterval = 0.9 / rate;
    }
    _loop.SetFrameTick([this](double) { render(); }, frameInterval);
    _paused = false;
    initCore();
    return true;
}

bool GLViewController::StartVideo(std::string& error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    // Without a desktop session SDL may still find a console or dummy driver; the window build
    // wants a real display unless a driver was chosen on purpose.
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (!chosen && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
    {
        error = "no display available";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("no display available (") + SDL_GetError() + ")";
        return false;
    }
    _QNLog::Instance().Debug("start-up: video started");
    return true;
}

bool GLViewController::OpenWindow(std::string& error)
{
    if (!StartVideo(error))
        return false;
    RequestGLContextAttributes();

    // The first size is the profile's when it fits the display's usable area (without panels),
    // else the largest uniform scale of it that does. Sizes are in window coordinates; on a
    // high-density display the drawable has more pixels and the frame is drawn at that density.
    const FramePlacement::Size frame{_pixelWidth, _pixelHeight};
    SDL_Rect usable{0, 0, 0, 0};
    const bool knowsArea = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    FramePlacement::Size size = knowsArea ? FramePlacement::FirstWindowSize(frame, {usable.w, usable.h}) : frame;
    // Hidden until its first picture is ready (ShowWithCover): the desktop never shows it empty.
    _window = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window)
    {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    _QNLog::Instance().Debug("start-up: window made");
    SetWindowIcon(_window, WindowIconPath());
    if (!SharedGLContext)
        SharedGLContext = SDL_GL_CreateContext(_window);
    if (!SharedGLContext || SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(SharedGLContext)) != 0)
    {
        error = std::string("no OpenGL ES 2.0 context (") + SDL_GetError() + ")";
        return false;
    }
    _QNLog::Instance().Debug("start-up: GL context made");
    // Closed by another program, the window ends the game as a close does; a lost display saves.
    X11WindowWatch::Watch(
        _window, [this] { _loop.Quit(); },
        [this] {
            if (_core)
                _core->SaveState();
        });
    ShowWithCover();
    return true;
}

void GLViewController::BringForward()
{
    if (_window == nullptr)
        return;
    // Iconified, the window is unmapped (hidden): mapping it again brings it back; only a window
    // still shown but minimised is restored, which would also undo a maximised size.
    const Uint32 flags = SDL_GetWindowFlags(_window);
    if (flags & SDL_WINDOW_HIDDEN)
        SDL_ShowWindow(_window);
    else if (flags & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(_window);
    SDL_RaiseWindow(_window);
}

void GLViewController::ShowWithCover()
{
    // The splash is decoded first, so the window maps and gets it at once, before the engine starts.
    _overlay.Show(SplashOverlay::kSplash);
    _overlay.Prepare();
    SDL_ShowWindow(_window);
    // The title bar and borders are known only once the window is shown; when they push it past
    // the usable area, it shrinks (uniformly) to fit with them.
    SDL_Rect usable{0, 0, 0, 0};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        SDL_GetWindowBordersSize(_window, &top, &left, &bottom, &right) == 0)
    {
        FramePlacement::Size size;
        SDL_GetWindowSize(_window, &size.width, &size.height);
        const FramePlacement::Size room{usable.w - left - right, usable.h - top - bottom};
        if (size.width > room.width || size.height > room.height)
        {
            size = FramePlacement::FirstWindowSize({_pixelWidth, _pixelHeight}, room);
            SDL_SetWindowSize(_window, size.width, size.height);
            SDL_SetWindowPosition(_window, usable.x + left + (room.width - size.width) / 2,
                                  usable.y + top + (room.height - size.height) / 2);
        }
    }
    windowDidResize();
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(SharedGLContext));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, _placement.Drawable().width, _placement.Drawable().height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(_placement.X(), _placement.GLY(), _placement.Width(), _placement.Height());
    _overlay.Draw(_loop.Now(), _placement.Width(), _placement.Height());
    X11WindowWatch::CheckConnection();
    SDL_GL_SwapWindow(_window);
    _QNLog::Instance().Debug("start-up: window shown with its cover");
}

void GLViewController::windowDidResize()
{
    if (!_window)
        return;
    FramePlacement::Size window, drawable;
    SDL_GetWindowSize(_window, &window.width, &window.height);
    SDL_GL_GetDrawableSize(_window, &drawable.width, &drawable.height);
    _placement = FramePlacement({_pixelWidth, _pixelHeight}, window, drawable);
    _viewportDirty = true;
}

bool GLViewController::WindowToPoints(float x, float y, float& pointX, float& pointY) const
{
    float frameX = 0.0f, frameY = 0.0f;
    const bool inside = _placement.WindowToFrame(x, y, frameX, frameY);
    const float scale = GetDeviceProfile().nativeScale;
    pointX = frameX / scale;
    pointY = frameY / scale;
    return inside;
}

bool GLViewController::WindowToLogical(float x, float y, float& logicalX, float& logicalY) const
{
    float pointX = 0.0f, pointY = 0.0f;
    const bool inside = WindowToPoints(x, y, pointX, pointY) && InsideView(pointX, pointY);
    logicalX = (pointX - _viewX) * TouchScale;
    logicalY = pointY * TouchScale;
    return inside;
}

void GLViewController::initCore()
{
    if (_core)
        return;
    // The splash covers the start; a restart keeps its cover instead.
    if (_overlay.GetKind() != SplashOverlay::kPleaseWait)
        _overlay.Show(SplashOverlay::kSplash);
    ScreenSize logical = GetLogicalScreenSize();
    EngineSetup setup;
    setup.logicalWidth = logical.longSide;
    setup.logicalHeight = logical.shortSide;
    setup.contentScale = GetUIScale();
    setup.appName = "Velmora";
    setup.version = GetBundleShortVersion();
    TouchScale = static_cast<float>(static_cast<double>(logical.shortSide) / static_cast<double>(_viewHeight));
    if (_headless)
        _surface.MakeCurrent();
    _core = _factory ? _factory(setup) : nullptr;
    if (!_core)
        return;
    _QNLog::Instance().Debug("start-up: engine root made");
    _core->Init();
    _QNLog::Instance().Debug("start-up: engine started");
    _viewportDirty = true;
    // The first frame's step is about 0.1 s.
    _lastUpdateTime = _loop.Now() - 0.1;
    DrawFrame();
    _QNLog::Instance().Debug("start-up: first frame drawn");
    if (_overlay.GetKind() == SplashOverlay::kSplash)
        _overlay.FadeOut(_loop.Now(), SplashOverlay::kFadeSeconds);
}

void GLViewController::resetCore()
{
    if (_restartTimer)
        return;  // a restart is already under way
    // Drawn at once: drawing pauses while the engine is rebuilt.
    _overlay.Show(SplashOverlay::kPleaseWait);
    DrawFrame();
    // The open HTTP requests and the server connection end with the old engine.
    HTTPClient::dispose();
    TCPClient::dispose();
    _restartTimer = _loop.AddTimer(0.01, false, [this] { onTerminate(); });
}

void GLViewController::onTerminate()
{
    stopAnimation();
    TerminateCore();
    _restartTimer = _loop.AddTimer(0.5, false, [this] { onRestart(); });
}

void GLViewController::onRestart()
{
    _restartTimer = 0;
    initCore();
    startAnimation();
    _overlay.FadeOut(_loop.Now(), SplashOverlay::kFadeSeconds);
}

void GLViewController::TerminateCore()
{
    if (!_core)
        return;
    _core->SaveState();
    _core.reset();
    s_viewTouches.clear();
    _wheel.Cancel();
}

void GLViewController::render()
{
    if (!_paused)
        DrawFrame();
}

void GLViewController::DrawFrame()
{
    if (_headless)
    {
        _surface.MakeCurrent();
        _surface.Bind();
    }
    else if (_window)
    {
        // A window another program destroyed takes no more drawing; the loop is ending.
        if (X11WindowWatch::WindowGone())
            return;
        SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(SharedGLContext));
    }
    double now = _loop.Now();
    double step = now - _lastUpdateTime;
    _lastUpdateTime = _loop.Now();
    if (_core)
    {
        // A window collapsed to nothing keeps the last placement until it has room again.
        if (_viewportDirty && _placement.Width() > 0 && _placement.Height() > 0)
        {
            _core->SetViewport(_placement.X(), _placement.GLY(), _placement.Width(), _placement.Height());
            _viewportDirty = false;
        }
        _core->Update(static_cast<float>(step));
        if (!_skipDraw)
            _core->Draw();
    }
    if (_skipDraw)
    {
        _skipDraw = false;
        ++_frames;
        return;
    }
    DrawSheets();
    if (_placement.Width() > 0 && _placement.Height() > 0)
        _overlay.Draw(_loop.Now(), _placement.Width(), _placement.Height());
    if (_window)
    {
        X11WindowWatch::CheckConnection();
        SDL_GL_SwapWindow(_window);
    }
    else if (_headless)
        glFinish();  // as a swap waits for its frame: no frames of queued work (and their memory) pile up
    ++_frames;
    if (!_screenShownLogged && _core && _core->ShownScreen() >= 0)
    {
        _screenShownLogged = true;
        _QNLog::Instance().Debug("start-up: first frame of screen %d drawn (frame %llu)", _core->ShownScreen(),
                                 static_cast<unsigned long long>(_frames));
    }
}

float GLViewController::PointsToPixels(float points) const
{
    return points * GetDeviceProfile().nativeScale;
}

void GLViewController::DrawSheets()
{
    if (!PlatformOverlay::Top() || _placement.Width() <= 0 || _placement.Height() <= 0)
        return;
    if (PlatformOverlay::Top()->IsOpaque())
    {
        // Nothing of the engine shows: the bars beside the frame are cleared with it.
        glViewport(0, 0, _placement.Drawable().width, _placement.Drawable().height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(_placement.X(), _placement.GLY(), _placement.Width(), _placement.Height());
    const ScreenSize logical = GetLogicalScreenSize();
    _sheets.Draw(_pixelWidth, _pixelHeight, static_cast<float>(_pixelHeight) / logical.shortSide);
}

bool GLViewController::InsideView(float x, float y) const
{
    return x >= _viewX && x < _viewX + _viewWidth && y >= 0.0f && y < _viewHeight;
}

void GLViewController::touchesBegan(const std::vector<Touch>& touches)
{
    if (RoutesToSheet())
    {
        for (const Touch& t : touches)
            PlatformOverlay::Touch(0, PointsToPixels(t.x), PointsToPixels(t.y));
        return;
    }
    if (!_core || !_core->HasInput())
        return;
    bool taken = false;
    for (const Touch& t : touches)
    {
        if (!InsideView(t.x, t.y))
            continue;
        s_viewTouches.insert(t.identity);
        taken |= _core->OnTouch(0, t.identity, (t.x - _viewX) * TouchScale, t.y * TouchScale);
    }
    if (taken)
        _core->DispatchTouches(0);
}

void GLViewController::touchesMoved(const std::vector<Touch>& touches)
{
    if (RoutesToSheet())
        return;
    if (!_core || !_core->HasInput())
        return;
    bool taken = false;
    for (const Touch& t : touches)
    {
        if (!s_viewTouches.count(t.identity))
            continue;
        taken |= _core->OnTouch(1, t.identity, (t.x - _viewX) * TouchScale, t.y * TouchScale);
    }
    if (taken)
        _core->DispatchTouches(1);
}

void GLViewController::touchesEnded(const std::vector<Touch>& touches)
{
    // A touch the engine began ends in the engine; the others belong to the sheet on top.
    if (RoutesToSheet())
    {
        bool engineTouch = false;
        for (const Touch& t : touches)
            engineTouch |= s_viewTouches.count(t.identity) != 0;
        if (!engineTouch)
        {
            for (const Touch& t : touches)
                PlatformOverlay::Touch(2, PointsToPixels(t.x), PointsToPixels(t.y));
            return;
        }
    }
    for (const Touch& t : touches)
        s_viewTouches.erase(t.identity);
    if (!_core || !_core->HasInput())
        return;
    bool taken = false;
    for (const Touch& t : touches)
        taken |= _core->OnTouch(2, t.identity, 0.0f, 0.0f);
    if (taken)
        _core->DispatchTouches(2);
}

void GLViewController::touchesCancelled()
{
    PlatformOverlay::Touch(3, 0.0f, 0.0f);
    s_viewTouches.clear();
    if (!_core || !_core->HasInput())
        return;
    _core->OnTouch(3, nullptr, 0.0f, 0.0f);
    _core->DispatchTouches(2);
}

void GLViewController::motionEnded()
{
    if (RoutesToSheet())
        return;
    if (_core && _core->HasInput())
        _core->OnShake();
}

void GLViewController::scrolled(float x, float y, float notchesX, float notchesY)
{
    // Scrolling that begins outside the view reaches nothing; a gesture under way follows the pointer.
    if (RoutesToSheet() || (!_wheel.Active() && !InsideView(x, y)))
        return;
    _wheel.Scroll((x - _viewX) * TouchScale, y * TouchScale, notchesX, notchesY);
}

void GLViewController::keyPressed(int code)
{
    if (RoutesToSheet())
        return;
    if (_core && _core->HasInput())
        _core->OnKey(code);
}

std::vector<std::uint8_t> GLViewController::ReadFrame()
{
    if (_headless)
    {
        _surface.MakeCurrent();
        return _surface.ReadPixels();
    }
    const int width = _placement.Drawable().width, height = _placement.Drawable().height;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    if (!_window || pixels.empty())
        return {};
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(SharedGLContext));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride,
                         pixels.begin() + (height - 1 - y) * stride);
    return pixels;
}

bool GLViewController::Screenshot(const std::string& path)
{
    std::vector<std::uint8_t> pixels = ReadFrame();
    if (pixels.empty())
        return false;
    // The frame is opaque (cleared to opaque black), so premultiplied and straight agree.
    return ImageCodec::WritePng(path, pixels.data(), _placement.Drawable().width, _placement.Drawable().height);
}
