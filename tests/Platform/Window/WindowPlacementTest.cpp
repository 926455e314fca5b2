#include "AppDelegate.h"
#include "DeviceClass.h"
#include "GLViewController.h"
#include "ImageCodec.h"
#include "MainLoop.h"
#include "QNConfig.h"
#include "QNCoreRoot.h"
#include "QNGUI.h"
#include "QNGUIComponent.h"
#include "QNFont.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNLog.h"
#include "QNRenderer.h"
#include "WindowIcon.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status, ...) would clash with names above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Every test body runs in an X server of its own whose screen has a known size: the test starts
// this program again under xvfb-run, for itself alone, and that inner run does the work.
bool InsideXvfb()
{
    return std::getenv("VELMORA_XVFB_INNER") != nullptr;
}

void RunOnXvfb(const std::string& screen)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = ::testing::TempDir() + "/velmora_xvfb_" + std::to_string(getpid()) + ".log";
    // The leak checker's tracer can crash on the X and GL client threads of a real window; the
    // headless tests check the same engine code for leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string noLeaks = "ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":detect_leaks=0' ";
    const std::string command = noLeaks + "VELMORA_XVFB_INNER=1 timeout 600 xvfb-run -a -s '-screen 0 " + screen + "' '" + self +
                                "' --gtest_filter='" + info->test_suite_name() + "." + info->name() + "' >'" + log +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream output;
    output << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.str();
    EXPECT_NE(output.str().find("[  PASSED  ] 1 test"), std::string::npos) << output.str();
}

#define ON_XVFB_SCREEN(screen) \
    if (!InsideXvfb())         \
    {                          \
        RunOnXvfb(screen);     \
        return;                \
    }

// A fresh data and cache folder for the engine root, removed at the end.
struct TempHome
{
    std::filesystem::path path;
    TempHome()
    {
        char pattern[] = "/tmp/velmora-window-XXXXXX";
        path = mkdtemp(pattern);
        setenv("VELMORA_DATA_DIR", (path / "data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (path / "cache").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
    ~TempHome()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

struct Rect
{
    float x, y, w, h;
};

// The engine root of the game with a test picture as its frame: a background over the whole logical
// screen, a target component, a clipping box whose child reaches past it, and markers in the two
// corners. Touches are recorded in logical units.
class PictureRoot : public _QNCoreRoot
{
public:
    static constexpr Rect kTarget{300, 120, 80, 60};

    struct Touch
    {
        int phase;
        float x, y;
    };

    PictureRoot(const EngineSetup& setup, std::vector<Touch>& touches) : _QNCoreRoot(setup), _touches(touches) {}
    ~PictureRoot() override { _QNRenderer::SetFrameContent(nullptr, nullptr); }

    void Init() override
    {
        _QNCoreRoot::Init();
        const float w = Core().width, h = Core().height;
        _QNGUIComponent::SetScreen(w, h, Core().contentScale);
        _root = std::make_unique<_QNGUIComponent>();
        _root->SetSize(w, h);
        Add(*_root, {0, 0, w, h}, 30, 60, 110);
        Add(*_root, kTarget, 240, 150, 40);
        _QNGUIComponent& box = Add(*_root, {40, 40, 120, 100}, 200, 200, 200);
        box.SetClipping(true);
        Add(box, {-20, 30, 200, 40}, 40, 180, 90);
        Add(*_root, {0, 0, 12, 12}, 255, 255, 255);
        Add(*_root, {w - 12, h - 12, 12, 12}, 255, 0, 255);
        _QNRenderer::SetFrameContent([](void* self) { static_cast<PictureRoot*>(self)->_root->Draw(); }, this);
    }
    void Update(float seconds) override
    {
        _QNCoreRoot::Update(seconds);
        _root->Update(seconds);
    }
    bool HasInput() const override { return true; }
    bool OnTouch(int phase, const void*, float x, float y) override
    {
        _touches.push_back({phase, x, y});
        return true;
    }

private:
    static _QNGUIComponent& Add(_QNGUIComponent& parent, Rect r, int red, int green, int blue)
    {
        auto* child = new _QNGUIComponent();
        child->SetPosition(r.x, r.y);
        child->SetSize(r.w, r.h);
        child->SetBackgroundColor(red, green, blue, 255);
        parent.AddSubview(child);
        return *child;
    }

    std::vector<Touch>& _touches;
    std::unique_ptr<_QNGUIComponent> _root;
};

struct Image
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

Image ReadImage(const std::string& path)
{
    Image image;
    EXPECT_TRUE(ImageCodec::ReadPngStraight(path, image.width, image.height, image.rgba)) << path;
    return image;
}

// Steps run one after another on the main loop, each polled until it answers true; the loop quits
// after the last one, or after a minute whatever happened.
class Script
{
public:
    explicit Script(std::vector<std::function<bool()>> steps) : _steps(std::move(steps))
    {
        MainLoop& loop = *MainLoop::sharedInstance();
        loop.AddTimer(0.02, true, [this, &loop] {
            while (_next < _steps.size() && _steps[_next]())
                ++_next;
            if (_next == _steps.size())
                loop.Quit();
        });
        loop.AddTimer(60.0, false, [&loop] { loop.Quit(); });
    }
    bool Finished() const { return _next == _steps.size(); }

private:
    std::vector<std::function<bool()>> _steps;
    std::size_t _next = 0;
};

SDL_Event MouseButton(SDL_Window* window, bool down, int x, int y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

TEST(WindowOnXvfb, FirstWindowFitsTheScreenAndIsResizable)
{
    ON_XVFB_SCREEN("1280x720x24");
    TempHome home;
    std::vector<PictureRoot::Touch> touches;
    AppDelegate app;
    FramePlacement::Size window, drawable;
    int x = -1, y = -1;
    Uint32 flags = 0;
    Script script({[&] {
        GLViewController* view = app.Controller();
        if (!view || view->FrameCount() < 2)
            return false;
        window = view->Placement().Window();
        drawable = view->Placement().Drawable();
        SDL_GetWindowPosition(view->Window(), &x, &y);
        flags = SDL_GetWindowFlags(view->Window());
        return true;
    }});
    AppDelegate::Options options;
    EXPECT_EQ(app.Run(options, [&](const EngineSetup& setup) { return std::make_unique<PictureRoot>(setup, touches); }), 0);
    ASSERT_TRUE(script.Finished());
    // 1334 x 750 does not fit 1280 x 720: the width limits, 750 * 1280 / 1334 = 719.6 rounds down.
    EXPECT_EQ(window.width, 1280);
    EXPECT_EQ(window.height, 719);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + window.width, 1280);
    EXPECT_LE(y + window.height, 720);
    EXPECT_EQ(drawable.width, window.width);  // X11 has no separate drawable density
    EXPECT_EQ(drawable.height, window.height);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
}

TEST(WindowOnXvfb, AWiderWindowLetterboxesTheHeadlessFrameAndMapsClicksThroughIt)
{
    ON_XVFB_SCREEN("1280x720x24");
    TempHome home;
    std::vector<PictureRoot::Touch> touches;
    auto factory = [&](const EngineSetup& setup) { return std::make_unique<PictureRoot>(setup, touches); };

    // The headless frame of the same picture, as `--headless --screenshot` writes it.
    const std::string headlessPath = home.path / "headless.png";
    {
        AppDelegate headless;
        AppDelegate::Options options;
        options.headless = true;
        options.frames = 30;  // past the splash's fade
        options.screenshot = headlessPath;
        ASSERT_EQ(headless.Run(options, factory), 0);
    }
    const Image frame = ReadImage(headlessPath);
    ASSERT_EQ(frame.width, 1334);
    ASSERT_EQ(frame.height, 750);
    // The picture is there: background, target, the clipped child and the corner markers.
    auto expectColour = [&](int x, int y, std::vector<int> rgb) {
        const std::uint8_t* p = frame.At(x, y);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), rgb) << "at " << x << "," << y;
    };
    expectColour(600, 700, {30, 60, 110});
    expectColour(797, 352, {240, 150, 40});
    expectColour(95, 200, {40, 180, 90});
    expectColour(60, 200, {30, 60, 110});   // the clipped child, cut off left of its box
    expectColour(400, 200, {30, 60, 110});  // and right of it
    expectColour(5, 5, {255, 255, 255});
    expectColour(1330, 745, {255, 0, 255});

    AppDelegate app;
    FramePlacement placement;
    int windowX = 0, windowY = 0;
    std::uint64_t resizedAt = 0;
    const std::string screenPath = home.path / "screen.png";
    int captured = -1;
    std::size_t touchesBeforeClicks = 0;
    // Window coordinates of a logical point (the default profile has no insets: the view is the frame).
    auto toWindow = [&](float lx, float ly, int& wx, int& wy) {
        const float framePixels = static_cast<float>(GetDeviceProfile().nativeScale) / TouchScale;
        wx = static_cast<int>(placement.X() + lx * framePixels * placement.Width() / 1334.0f);
        wy = static_cast<int>(placement.Y() + ly * framePixels * placement.Height() / 750.0f);
    };
    Script script({
        [&] {
            GLViewController* view = app.Controller();
            if (!view || view->FrameCount() < 2 || view->Overlay().GetKind() != SplashOverlay::kNone)
                return false;
            SDL_SetWindowSize(view->Window(), 1280, 500);
            return true;
        },
        [&] {
            GLViewController* view = app.Controller();
            if (view->Placement().Window().height != 500)
                return false;
            if (!resizedAt)
                resizedAt = view->FrameCount();
            return view->FrameCount() >= resizedAt + 3;  // drawn and shown with the new placement
        },
        [&] {
            GLViewController* view = app.Controller();
            placement = view->Placement();
            SDL_GetWindowPosition(view->Window(), &windowX, &windowY);
            captured = std::system(("import -window root 'png32:" + screenPath + "'").c_str());
            touchesBeforeClicks = touches.size();
            const Rect t = PictureRoot::kTarget;
            int cx = 0, cy = 0;
            toWindow(t.x + t.w / 2, t.y + t.h / 2, cx, cy);
            for (SDL_Event event : {MouseButton(view->Window(), true, cx, cy), MouseButton(view->Window(), false, cx, cy),
                                    MouseButton(view->Window(), true, placement.X() / 2, 250),
                                    MouseButton(view->Window(), false, placement.X() / 2, 250)})
                SDL_PushEvent(&event);
            return true;
        },
        [&] { return app.Controller()->FrameCount() >= resizedAt + 6; },
    });
    AppDelegate::Options options;
    ASSERT_EQ(app.Run(options, factory), 0);
    ASSERT_TRUE(script.Finished());

    // 1334 x 750 into 1280 x 500: the height limits, 1334 * 500 / 750 = 889.3 wide, centred.
    EXPECT_EQ(placement.Width(), 889);
    EXPECT_EQ(placement.Height(), 500);
    EXPECT_EQ(placement.X(), (1280 - 889) / 2);
    EXPECT_EQ(placement.Y(), 0);
    EXPECT_EQ(placement.Drawable().width, 1280);

    // The press on the target's centre reaches it at its centre; the press on the bar reaches nothing.
    ASSERT_EQ(touches.size(), touchesBeforeClicks + 2);
    const PictureRoot::Touch& began = touches[touchesBeforeClicks];
    const Rect t = PictureRoot::kTarget;
    EXPECT_EQ(began.phase, 0);
    EXPECT_NEAR(began.x, t.x + t.w / 2, 1.0f);
    EXPECT_NEAR(began.y, t.y + t.h / 2, 1.0f);
    EXPECT_EQ(touches[touchesBeforeClicks + 1].phase, 2);

    // On screen: black bars, and inside them the headless frame scaled. A scaled edge may fall one
    // frame pixel either way, so each window pixel matches some frame pixel next to where it samples.
    ASSERT_EQ(captured, 0) << "import could not capture the screen";
    const Image screen = ReadImage(screenPath);
    ASSERT_EQ(screen.width, 1280);
    int barPixels = 0, badBars = 0, badFrame = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1280; ++x)
        {
            const std::uint8_t* got = screen.At(windowX + x, windowY + y);
            const int fx = x - placement.X(), fy = y - placement.Y();
            if (fx < 0 || fx >= placement.Width() || fy < 0 || fy >= placement.Height())
            {
                ++barPixels;
                badBars += got[0] + got[1] + got[2] != 0;
                continue;
            }
            const int sx = static_cast<int>((fx + 0.5f) * 1334 / placement.Width());
            const int sy = static_cast<int>((fy + 0.5f) * 750 / placement.Height());
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                {
                    const int px = std::clamp(sx + dx, 0, 1333), py = std::clamp(sy + dy, 0, 749);
                    const std::uint8_t* want = frame.At(px, py);
                    near = std::abs(got[0] - want[0]) <= 8 && std::abs(got[1] - want[1]) <= 8 &&
                           std::abs(got[2] - want[2]) <= 8;
                }
            badFrame += !near;
        }
    EXPECT_EQ(barPixels, 2 * 195 * 500 + (1280 - 889 - 2 * 195) * 500);
    EXPECT_EQ(badBars, 0);
    EXPECT_EQ(badFrame, 0);
}

// A component counting its taps and the presses that ended off it.
struct TapTarget : _QNGUIComponent
{
    int taps = 0, missed = 0;
    TapTarget()
    {
        SetPosition(200, 100);
        SetSize(80, 60);
        SetBackgroundColor(240, 150, 40, 255);
        _enabled = _touchable = true;
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<TapTarget>(this, &TapTarget::Tap));
        SetTouchUpOutsideCallback(new _QNDefaultTouchCallback<TapTarget>(this, &TapTarget::Miss));
    }
    bool Tap(_QNGUIComponent*) { return ++taps > 0; }
    bool Miss(_QNGUIComponent*) { return ++missed > 0; }
};

SDL_Event MouseMotion(SDL_Window* window, int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

TEST(WindowOnXvfb, AMouseClickPushedIntoSDLTapsAComponentOfTheGame)
{
    ON_XVFB_SCREEN("1280x720x24");
    TempHome home;
    AppDelegate app;
    TapTarget* target = nullptr;
    int taps = -1, missed = -1;
    std::uint64_t clickedAt = 0;
    Script script({
        [&] {
            GLViewController* view = app.Controller();
            if (!view || view->FrameCount() < 2 || !g_QNGUI)
                return false;
            target = new TapTarget();
            g_QNGUI->Append(target, kLayerScreen);
            return true;
        },
        [&] {
            GLViewController* view = app.Controller();
            // Window pixels of logical points: the window shows the whole frame, scaled.
            const FramePlacement& placement = view->Placement();
            auto toWindow = [&](float lx, float ly, int& wx, int& wy) {
                const float framePixels = static_cast<float>(GetDeviceProfile().nativeScale) / TouchScale;
                wx = static_cast<int>(placement.X() + lx * framePixels * placement.Width() / view->PixelWidth());
                wy = static_cast<int>(placement.Y() + ly * framePixels * placement.Height() / view->PixelHeight());
            };
            int ix = 0, iy = 0, ox = 0, oy = 0;
            toWindow(240, 130, ix, iy);  // the target's centre
            toWindow(400, 130, ox, oy);  // beside it
            SDL_Window* window = view->Window();
            // A click on it; a press on it released beside it; a click beside it.
            for (SDL_Event event : {MouseButton(window, true, ix, iy), MouseButton(window, false, ix, iy),
                                    MouseButton(window, true, ix, iy), MouseMotion(window, ox, oy),
                                    MouseButton(window, false, ox, oy), MouseButton(window, true, ox, oy),
                                    MouseButton(window, false, ox, oy)})
                SDL_PushEvent(&event);
            clickedAt = view->FrameCount();
            return true;
        },
        [&] {
            if (app.Controller()->FrameCount() < clickedAt + 3)
                return false;
            taps = target->taps;
            missed = target->missed;
            return true;
        },
    });
    AppDelegate::Options options;
    ASSERT_EQ(app.Run(options, [](const EngineSetup& setup) { return std::make_unique<_QNCoreRoot>(setup); }), 0);
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(missed, 1);
}

// Typing reaches a focused edit box: SDL text input through the keyboard controller's field, the
// input manager and the GUI root's focus; Backspace edits the field.
TEST(WindowOnXvfb, TypedTextShowsInAFocusedEditBox)
{
    ON_XVFB_SCREEN("1280x720x24");
    TempHome home;
    AppDelegate app;
    _QNGUIEditBox* box = nullptr;
    std::string shown;
    bool focused = false;
    bool fontsLoaded = false;
    std::uint64_t typedAt = 0;
    auto typed = [](const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        return event;
    };
    Script script({
        [&] {
            GLViewController* view = app.Controller();
            if (!view || view->FrameCount() < 2 || !g_QNGUI)
                return false;
            // The game's own start loaded the fonts from the pack "ui_font" and the glyph document.
            _QNFont* regular = g_QNGUI->GetFont("1");
            fontsLoaded = regular && regular->GetTexture() && regular->CanRender("Ёж 👍") && g_QNGUI->GetFont("3");
            box = new _QNGUIEditBox();
            box->SetFont("1", 18);
            box->SetPosition(20, 20);
            box->SetSize(200, 24);
            g_QNGUI->Append(box, kLayerScreen);
            box->Focus();
            focused = SDL_IsTextInputActive();
            return true;
        },
        [&] {
            SDL_Event backspace{};
            backspace.type = SDL_KEYDOWN;
            backspace.key.keysym.sym = SDLK_BACKSPACE;
            for (SDL_Event event : {typed("Hello"), backspace, typed("p!")})
                SDL_PushEvent(&event);
            typedAt = app.Controller()->FrameCount();
            return true;
        },
        [&] {
            if (app.Controller()->FrameCount() < typedAt + 3)
                return false;
            shown = box->GetText() ? box->GetText() : "(null)";
            return true;
        },
    });
    AppDelegate::Options options;
    ASSERT_EQ(app.Run(options, [](const EngineSetup& setup) { return std::make_unique<_QNCoreRoot>(setup); }), 0);
    ASSERT_TRUE(script.Finished());
    EXPECT_TRUE(focused);
    EXPECT_TRUE(fontsLoaded);
    EXPECT_EQ(shown, "Hellp!");
}

}  // namespace

// The game's root on the window that records, when the engine starts, what the screen shows there.
class ProbeRoot : public PictureRoot
{
public:
    ProbeRoot(const EngineSetup& setup, std::vector<Touch>& touches, std::function<void()> probe)
        : PictureRoot(setup, touches), _probe(std::move(probe))
    {
    }
    void Init() override
    {
        _probe();
        PictureRoot::Init();
    }

private:
    std::function<void()> _probe;
};

// The window is mapped with its first picture in it: before the engine starts, the screen already
// shows the splash where the window is (its felt in the middle, its wooden frame at the edge).
TEST(WindowOnXvfb, TheWindowShowsTheSplashBeforeTheEngineStarts)
{
    ON_XVFB_SCREEN("1920x1080x24");
    TempHome home;
    std::vector<PictureRoot::Touch> touches;
    const std::string screenPath = home.path / "at_start.png";
    int captured = -1, x = -1, y = -1, w = 0, h = 0;
    bool shown = false;
    std::uint64_t framesBefore = 1;
    auto probe = [&] {
        GLViewController* view = MainViewController;
        shown = (SDL_GetWindowFlags(view->Window()) & SDL_WINDOW_SHOWN) != 0;
        framesBefore = view->FrameCount();
        SDL_GetWindowPosition(view->Window(), &x, &y);
        SDL_GetWindowSize(view->Window(), &w, &h);
        captured = std::system(("import -window root 'png32:" + screenPath + "'").c_str());
    };
    AppDelegate app;
    Script script({[&] { return app.Controller() && app.Controller()->FrameCount() >= 2; }});
    AppDelegate::Options options;
    ASSERT_EQ(app.Run(options,
                      [&](const EngineSetup& setup) { return std::make_unique<ProbeRoot>(setup, touches, probe); }),
              0);
    ASSERT_TRUE(script.Finished());
    EXPECT_TRUE(shown);
    EXPECT_EQ(framesBefore, 0u) << "the engine drew before it started";
    ASSERT_EQ(captured, 0) << "import could not capture the screen";
    const Image screen = ReadImage(screenPath);
    ASSERT_GT(w, 0);
    const std::uint8_t* felt = screen.At(x + w / 2, y + h * 85 / 100);
    EXPECT_GT(felt[1], felt[0] + 20) << "felt is green";
    const std::uint8_t* wood = screen.At(x + w / 100, y + h / 2);
    EXPECT_GT(wood[0], wood[2] + 20) << "wood is brown";
}

int ThreadCount()
{
    std::error_code error;
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    return error ? -1 : static_cast<int>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// The debug lines as written, and the process's thread count when video had started.
struct StartupEcho {
    std::string text;
    int threadsAtVideo = -1;
};

// Video starts while the game has no thread of its own: without a session bus SDL forks a bus
// launcher there, and a child forked while another thread held a lock (the sanitizer's allocator,
// say) hung on it, so the window never came.
TEST(WindowOnXvfb, VideoStartsBeforeTheGameStartsAThread)
{
    ON_XVFB_SCREEN("1920x1080x24");
    TempHome home;
    StartupEcho echo;
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        auto* seen = static_cast<StartupEcho*>(cookie);
        seen->text.append(data, size);
        if (seen->threadsAtVideo < 0 && seen->text.find("start-up: video started") != std::string::npos)
            seen->threadsAtVideo = ThreadCount();
        return static_cast<ssize_t>(size);
    };
    FILE* stream = fopencookie(&echo, "w", io);
    ASSERT_NE(stream, nullptr);
    _QNLog::Instance().SetEcho(stream);
    _QNLog::Instance().SetDebug(true);
    const int before = ThreadCount();
    std::vector<PictureRoot::Touch> touches;
    AppDelegate app;
    Script script({[&] { return app.Controller() && app.Controller()->FrameCount() >= 1; }});
    AppDelegate::Options options;
    const int status =
        app.Run(options, [&](const EngineSetup& setup) { return std::make_unique<PictureRoot>(setup, touches); });
    _QNLog::Instance().SetDebug(false);
    _QNLog::Instance().SetEcho(nullptr);
    std::fclose(stream);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(script.Finished());
    ASSERT_GT(before, 0);
    EXPECT_EQ(echo.threadsAtVideo, before) << echo.text;
}

// A window that goes and a later one of the same process: the later one takes over the GL context
// and draws the game as the first did (it failed with EGL_BAD_CONTEXT once the first was gone).
TEST(WindowOnXvfb, ASecondWindowOfTheProcessDrawsAsTheFirstDid)
{
    ON_XVFB_SCREEN("1920x1080x24");
    TempHome home;
    std::vector<PictureRoot::Touch> touches;
    for (int window = 0; window < 2; ++window)
    {
        SCOPED_TRACE(window);
        AppDelegate app;
        std::vector<std::uint8_t> frame;
        int width = 0;
        Script script({[&] {
            GLViewController* view = app.Controller();
            if (!view || view->FrameCount() < 2 || view->Overlay().GetKind() != SplashOverlay::kNone)
                return false;
            frame = view->ReadFrame();
            width = view->Placement().Drawable().width;
            return true;
        }});
        AppDelegate::Options options;
        ASSERT_EQ(app.Run(options, [&](const EngineSetup& setup) { return std::make_unique<PictureRoot>(setup, touches); }),
                  0);
        ASSERT_TRUE(script.Finished());
        // The window is the frame at its size: the target's colour at its centre.
        ASSERT_EQ(width, 1334);
        const std::uint8_t* target = &frame[(static_cast<std::size_t>(352) * 1334 + 797) * 4];
        EXPECT_EQ((std::vector<int>{target[0], target[1], target[2]}), (std::vector<int>{240, 150, 40}));
    }
}

// A new language restarts the engine in process, on the same window and context: the options are
// saved, a new root starts under the "Please wait..." cover and the menu shows again, in Russian.
TEST(WindowOnXvfb, ALanguageChangeRestartsTheGameInTheWindow)
{
    ON_XVFB_SCREEN("1920x1080x24");
    TempHome home;
    _QNCoreRoot::PrepareProcess();
    int roots = 0;
    bool covered = false;
    int language = -1, lit = 0;
    AppDelegate app;
    Script script({
        [&] {
            GLViewController* view = app.Controller();
            if (!view || !view->Core() || view->Core()->ShownScreen() != kScreenMenu ||
                view->Overlay().GetKind() != SplashOverlay::kNone || !g_QNConfig)
                return false;
            // What the options window does on a choice of language.
            g_QNConfig->SetLanguage(1);
            view->resetCore();
            covered = view->Overlay().GetKind() == SplashOverlay::kPleaseWait;
            return true;
        },
        [&] {
            GLViewController* view = app.Controller();
            if (roots < 2 || !view->Core() || view->paused() || view->Core()->ShownScreen() != kScreenMenu ||
                view->Overlay().GetKind() != SplashOverlay::kNone)
                return false;
            language = g_QNConfig ? g_QNConfig->GetLanguage() : -1;
            const std::vector<std::uint8_t> frame = view->ReadFrame();
            for (std::size_t i = 0; i + 3 < frame.size(); i += 4)
                lit += frame[i] + frame[i + 1] + frame[i + 2] > 60;
            return true;
        },
    });
    AppDelegate::Options options;
    ASSERT_EQ(app.Run(options,
                      [&](const EngineSetup& setup) {
                          ++roots;
                          return _QNCoreRoot::Create(setup);
                      }),
              0);
    ASSERT_TRUE(script.Finished());
    EXPECT_TRUE(covered);
    EXPECT_EQ(roots, 2);
    EXPECT_EQ(language, 1);
    EXPECT_GT(lit, 1334 * 750 / 2) << "the menu is drawn again";
}

namespace {

// _NET_WM_ICON of the window as the X server holds it: width, height, then ARGB pixels.
std::vector<unsigned long> ReadWindowIcon(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    Display* display = info.info.x11.display;
    const Atom name = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, info.info.x11.window, name, 0, 1L << 20, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr)
        return {};
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::vector<unsigned long> icon(values, values + count);
    XFree(data);
    return icon;
}

}  // namespace

// The task bar and the window switcher show the game's icon from the first start: the picture the
// build renders beside the packaged assets is on the window; one that cannot be read changes nothing.
TEST(WindowOnXvfb, TheWindowCarriesTheGameIcon)
{
    ON_XVFB_SCREEN("1280x720x24");
    TempHome home;
    std::vector<PictureRoot::Touch> touches;
    std::vector<unsigned long> icon, afterUnreadable;
    bool unreadableTaken = true;
    AppDelegate app;
    Script script({[&] {
        GLViewController* view = app.Controller();
        if (!view || view->FrameCount() < 1)
            return false;
        icon = ReadWindowIcon(view->Window());
        std::ofstream(home.path / "broken.png") << "not a picture";
        unreadableTaken = SetWindowIcon(view->Window(), (home.path / "broken.png").string());
        afterUnreadable = ReadWindowIcon(view->Window());
        return true;
    }});
    AppDelegate::Options options;
    ASSERT_EQ(app.Run(options, [&](const EngineSetup& setup) { return std::make_unique<PictureRoot>(setup, touches); }),
              0);
    ASSERT_TRUE(script.Finished());
    Image art;
    ASSERT_TRUE(ImageCodec::ReadPngStraight(WindowIconPath(), art.width, art.height, art.rgba));
    ASSERT_EQ(icon.size(), 2 + static_cast<std::size_t>(art.width) * art.height) << "no icon on the window";
    EXPECT_EQ(icon[0], static_cast<unsigned long>(art.width));
    EXPECT_EQ(icon[1], static_cast<unsigned long>(art.height));
    int differing = 0, opaque = 0;
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
        {
            const std::uint8_t* p = art.At(x, y);
            const unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
            differing += (icon[2 + static_cast<std::size_t>(y) * art.width + x] & 0xffffffffUL) != argb;
            opaque += p[3] == 255;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(opaque, art.width * art.height / 4) << "the art is no empty picture";
    EXPECT_FALSE(unreadableTaken);
    EXPECT_EQ(afterUnreadable, icon);
}
