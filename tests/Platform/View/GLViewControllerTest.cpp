/*
 * Tests the view controller without a window, from loading and stepping to touches, scrolling,
 * restarts and screenshots, and then the application's argument parsing and headless run. A fake
 * engine root writes the calls it receives into a Log that outlives it, and tests compare that
 * list in order. Time comes from the loop's virtual clock, so delays such as the restart pause
 * pass without waiting. Positions go from window pixels to points and then to engine units through
 * TouchScale. The device profile is shared by the whole process, so tests that change it restore
 * the default.
 */
#include "AppDelegate.h"
#include "DeviceClass.h"
#include "GLViewController.h"
#include "ImageCodec.h"
#include "MainLoop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Lives outside the root because a restart destroys one root and builds another, and the record
// must span both. The steps are kept apart from the calls so that the number of frames drawn does
// not disturb comparisons of the call order.
struct Log
{
    std::vector<std::string> calls;
    std::vector<float> steps;
    int alive = 0;
    int created = 0;
    EngineSetup setup;
};

// Stands in for the engine and turns each recorded call into a short text. Coordinates are rounded
// to one decimal, so expected values can be formatted the same way and compared as strings.
class FakeRoot : public EngineRoot
{
public:
    FakeRoot(Log& log, const EngineSetup& setup) : _log(log)
    {
        ++_log.alive;
        ++_log.created;
        _log.setup = setup;
    }
    ~FakeRoot() override
    {
        --_log.alive;
        // Recorded in the destructor, so the list shows whether the state was saved before the
        // root went away.
        _log.calls.push_back("destroy");
    }
    void Init() override { _log.calls.push_back("init"); }
    void Update(float seconds) override { _log.steps.push_back(seconds); }
    void Draw() override {}
    void SetViewport(int x, int y, int width, int height) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "viewport %d %d %d %d", x, y, width, height);
        _log.calls.push_back(text);
    }
    void SaveState() override { _log.calls.push_back("save"); }
    bool HasInput() const override { return true; }
    // The touch's identity is not recorded, so tests tell touches apart by position and order.
    bool OnTouch(int phase, const void*, float x, float y) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "touch %d %.1f %.1f", phase, x, y);
        _log.calls.push_back(text);
        return true;
    }
    void DispatchTouches(int phase) override { _log.calls.push_back("dispatch " + std::to_string(phase)); }
    void OnKey(int code) override { _log.calls.push_back("key " + std::to_string(code)); }
    void OnGesture(int state, float x, float y, float tx, float ty) override
    {
        char text[80];
        std::snprintf(text, sizeof text, "pan %d %.1f %.1f %.1f %.1f", state, x, y, tx, ty);
        _log.calls.push_back(text);
    }

private:
    Log& _log;
};

// Members are destroyed in reverse order, so the view goes before the loop it was given and the
// log its root refers to.
struct HeadlessView : ::testing::Test
{
    MainLoop loop;
    Log log;
    std::unique_ptr<GLViewController> view;

    void Load(const DeviceProfile& profile)
    {
        // The profile must be set before the view is built and loaded, because the pixel size, the
        // logical size and the insets follow from it.
        SetDeviceProfile(profile);
        loop.SetVirtualClock(true, 50.0);
        view = std::make_unique<GLViewController>(
            loop, [this](const EngineSetup& setup) { return std::make_unique<FakeRoot>(log, setup); });
        std::string error;
        // A failed ASSERT in this helper leaves Load but not the test that called it.
        ASSERT_TRUE(view->viewDidLoad(true, error)) << error;
    }
    // One call is one loop turn however long the time step, so Frame(1.0) advances a second but
    // runs the loop once.
    void Frame(double seconds = 1.0 / 60.0)
    {
        loop.AdvanceClock(seconds);
        loop.RunOnce(0.0);
    }
    void TearDown() override
    {
        // Destroys the root, too, while the log is still there to receive its last calls.
        view.reset();
        SetDeviceProfile(DefaultDeviceProfile());
    }
};

TEST_F(HeadlessView, DefaultProfileGivesThePhoneViewAndAFirstStepOfATenth)
{
    Load(DefaultDeviceProfile());
    EXPECT_EQ(view->PixelWidth(), 1334);
    EXPECT_EQ(view->PixelHeight(), 750);
    EXPECT_FLOAT_EQ(log.setup.logicalWidth, 569.0f);
    EXPECT_FLOAT_EQ(log.setup.logicalHeight, 320.0f);
    // 750 pixels over 320 logical units give 2.34375. The width, 1334 / 2.34375 = 569.2, becomes
    // 569.
    EXPECT_FLOAT_EQ(log.setup.contentScale, 2.34375f);
    EXPECT_FLOAT_EQ(TouchScale, 320.0f / 375.0f);
    // Loading has already drawn one frame, before any call to Frame. It has no earlier frame to
    // measure from and gets a step of 0.1 s.
    ASSERT_EQ(log.steps.size(), 1u);
    EXPECT_NEAR(log.steps[0], 0.1f, 1e-6);
    Frame();
    Frame();
    ASSERT_EQ(log.steps.size(), 3u);
    EXPECT_NEAR(log.steps[1], 1.0 / 60.0, 1e-6);
    view->stopAnimation();
    Frame();
    EXPECT_EQ(log.steps.size(), 3u);
}

// A touch left of the view is dropped when it begins and when it moves, but its end is passed on,
// so the engine sees two ends for one beginning. Ends carry the position 0, 0 whatever the pointer
// said.
TEST_F(HeadlessView, TouchesOutsideTheViewOnlyEnd)
{
    DeviceProfile notched = DefaultDeviceProfile();
    notched.insetLeft = 44.0f;
    notched.insetRight = 44.0f;
    Load(notched);
    // 667 - 0.75 * 88 = 601 points wide, starting 33 points in.
    EXPECT_FLOAT_EQ(view->ViewX(), 33.0f);
    // Drops the "init" and "viewport" calls made while loading.
    log.calls.clear();
    int inside = 0, outside = 0;
    view->touchesBegan({{&outside, 10.0f, 100.0f}, {&inside, 133.0f, 75.0f}});
    view->touchesMoved({{&outside, 12.0f, 100.0f}, {&inside, 233.0f, 375.0f * 0.5f}});
    view->touchesEnded({{&outside, 12.0f, 100.0f}, {&inside, 0.0f, 0.0f}});
    float s = TouchScale;
    char began[64], moved[64];
    // The touch at 133 points lies 100 into the view, and 100 * 320 / 375 = 85.3 engine units.
    std::snprintf(began, sizeof began, "touch 0 %.1f %.1f", 100.0f * s, 75.0f * s);
    std::snprintf(moved, sizeof moved, "touch 1 %.1f %.1f", 200.0f * s, 187.5f * s);
    std::vector<std::string> want = {began, "dispatch 0", moved, "dispatch 1", "touch 2 0.0 0.0", "touch 2 0.0 0.0",
                                     "dispatch 2"};
    EXPECT_EQ(log.calls, want);
}

TEST_F(HeadlessView, CancelEndsEveryTouchAndDispatchesAsEnded)
{
    Load(DefaultDeviceProfile());
    log.calls.clear();
    view->touchesCancelled();
    // The touch keeps phase 3 for cancelled, while the dispatch that follows uses 2, the same as
    // for ended touches.
    std::vector<std::string> want = {"touch 3 0.0 0.0", "dispatch 2"};
    EXPECT_EQ(log.calls, want);
}

// One notch is 40 units. Vertical movement keeps its sign and horizontal movement is reversed, so
// 0.5 and 2 notches give -20 and 80. Each event reports its own movement, not the sum since the
// gesture began.
TEST_F(HeadlessView, WheelScrollingIsAPanGestureEndedByAQuietPause)
{
    DeviceProfile notched = DefaultDeviceProfile();
    notched.insetLeft = 44.0f;
    notched.insetRight = 44.0f;
    Load(notched);
    log.calls.clear();
    float s = TouchScale;
    // Takes positions in points from the view's left edge. These are scaled to engine units, but
    // the movement is not.
    auto pan = [&](int state, float x, float y, float tx, float ty) {
        char text[80];
        std::snprintf(text, sizeof text, "pan %d %.1f %.1f %.1f %.1f", state, x * s, y * s, tx, ty);
        return std::string(text);
    };
    view->scrolled(10.0f, 100.0f, 0.0f, -1.0f);  // left of the view: nothing
    // Longer than the pause that ends a gesture, so a gesture wrongly begun outside the view would
    // show up as an extra end call.
    Frame(0.2);
    view->scrolled(133.0f, 100.0f, 0.0f, -1.0f);  // wheel down: drags up
    Frame(0.1);
    view->scrolled(143.0f, 110.0f, 0.5f, 2.0f);  // touchpad: half a notch right, two up
    Frame(0.1);
    view->scrolled(20.0f, 110.0f, 0.0f, 1.0f);  // the gesture under way follows the pointer out
    // After 0.14 s of quiet the gesture is still open. The next 0.02 s bring it to 0.16 s and end
    // it.
    Frame(0.14);
    std::vector<std::string> want = {pan(0, 100, 100, 0, -40), pan(1, 110, 110, -20, 80), pan(1, -13, 110, 0, 40)};
    EXPECT_EQ(log.calls, want);
    Frame(0.02);  // 0.16 s without an event
    // The end repeats the last pointer position, 20 - 33 = -13 points, with no movement.
    want.push_back(pan(2, -13, 110, 0, 0));
    EXPECT_EQ(log.calls, want);
    Frame(1.0);
    view->scrolled(133.0f, 100.0f, 0.0f, 1.0f);  // a new gesture
    EXPECT_EQ(log.calls.back(), pan(0, 100, 100, 0, 40));
    // An engine restart drops the gesture under way without ending it.
    view->TerminateCore();
    Frame(1.0);
    // A full second later nothing follows the root's destruction, so no late end reaches an engine
    // that is gone.
    EXPECT_EQ(log.calls.back(), "destroy");
}

TEST_F(HeadlessView, EscapeIsTheCloseKey)
{
    Load(DefaultDeviceProfile());
    log.calls.clear();
    view->keyPressed(33);
    // The code arrives unchanged and, unlike a touch, without a dispatch call after it.
    EXPECT_EQ(log.calls, std::vector<std::string>{"key 33"});
}

// A restart takes two delays: 0.01 s until the old root is saved and destroyed, then 0.5 s until a
// new one is built. In between there is no root, and input and frames must cope with that.
TEST_F(HeadlessView, RestartSavesDropsAndRebuildsTheRoot)
{
    Load(DefaultDeviceProfile());
    view->resetCore();
    Frame(0.005);
    // Half of the first delay has passed, so the old root is still in place.
    EXPECT_EQ(log.alive, 1);
    Frame(0.005);  // 0.01 s: the old root is saved and destroyed, drawing pauses
    EXPECT_EQ(log.alive, 0);
    EXPECT_TRUE(view->paused());
    std::size_t steps = log.steps.size();
    view->touchesCancelled();  // dropped: no root
    Frame(0.25);
    // Half of the second delay has passed and no step was taken.
    EXPECT_EQ(log.steps.size(), steps);
    Frame(0.25);  // 0.5 s later: a new root draws again
    EXPECT_EQ(log.alive, 1);
    EXPECT_EQ(log.created, 2);
    EXPECT_FALSE(view->paused());
    // Each root is told where its frame lies before it first draws.
    std::vector<std::string> want = {"init", "viewport 0 0 1334 750", "save", "destroy", "init", "viewport 0 0 1334 750"};
    EXPECT_EQ(log.calls, want);
}

TEST_F(HeadlessView, HeadlessFramesKeepTheirExactPixelsAndMapWindowPixelsOneToOne)
{
    // A 3x tablet of class "ar32": 3456x2304 pixels, however large; no bars.
    DeviceProfile profile;
    std::string error;
    ASSERT_TRUE(MakeDeviceProfile("tablet", 3, "ar32", profile, error)) << error;
    Load(profile);
    EXPECT_EQ(view->PixelWidth(), 3456);
    EXPECT_EQ(view->PixelHeight(), 2304);
    EXPECT_EQ(view->Placement().X(), 0);
    EXPECT_EQ(view->Placement().Y(), 0);
    EXPECT_EQ(view->Placement().Width(), 3456);
    EXPECT_EQ(view->Placement().Height(), 2304);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"init", "viewport 0 0 3456 2304"}));
    float x = 0.0f, y = 0.0f;
    // At scale 3 a point is three pixels: 300 / 3 = 100 and 150 / 3 = 50.
    EXPECT_TRUE(view->WindowToPoints(300.0f, 150.0f, x, y));
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);
    // Pixels run from 0 to 3455, so x = 3456 is the first one outside.
    EXPECT_FALSE(view->WindowToPoints(3456.0f, 10.0f, x, y));
}

// Pixel 266 at scale 2 is point 133. WindowToLogical must do the same conversion as a press, or a
// reported position would not match the place a touch reaches.
TEST_F(HeadlessView, LogicalPositionsAreTheTouchPositionsAndStopAtTheDrawingView)
{
    DeviceProfile notched = DefaultDeviceProfile();
    notched.insetLeft = 44.0f;
    notched.insetRight = 44.0f;
    Load(notched);
    log.calls.clear();
    // What a press passes to the engine is what WindowToLogical gives for the same pixel.
    int touch = 0;
    float px = 0.0f, py = 0.0f, lx = 0.0f, ly = 0.0f;
    ASSERT_TRUE(view->WindowToPoints(266.0f, 150.0f, px, py));
    view->touchesBegan({{&touch, px, py}});
    ASSERT_TRUE(view->WindowToLogical(266.0f, 150.0f, lx, ly));
    char began[64];
    std::snprintf(began, sizeof began, "touch 0 %.1f %.1f", lx, ly);
    EXPECT_EQ(log.calls, (std::vector<std::string>{began, "dispatch 0"}));
    EXPECT_FLOAT_EQ(lx, 100.0f * TouchScale);  // 133 points less the 33 the view starts in
    // In the window, but in the bare part of the inset beside the drawing view.
    EXPECT_FALSE(view->WindowToLogical(20.0f, 150.0f, lx, ly));
}

TEST_F(HeadlessView, ScreenshotWritesTheFrame)
{
    Load(DefaultDeviceProfile());
    // The process id keeps test processes that run at the same time from writing to the same file.
    std::string path = ::testing::TempDir() + "/view_frame_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(view->Screenshot(path));
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    // Reads the file back, so the size checked is that of the written image and not the one the
    // view reports.
    ASSERT_TRUE(ImageCodec::ReadPngStraight(path, w, h, rgba));
    EXPECT_EQ(w, 1334);
    EXPECT_EQ(h, 750);
    std::remove(path.c_str());
}

TEST(AppDelegateArguments, ParsesProfileAndHeadlessFlags)
{
    struct Case
    {
        std::vector<const char*> argv;
        bool ok;
    };
    const Case cases[] = {
        {{"velmora"}, true},
        {{"velmora", "--headless", "--frames", "5", "--screenshot", "a.png"}, true},
        {{"velmora", "--device", "tablet", "--scale", "1", "--aspect", "ar43"}, true},
        {{"velmora", "--scale", "4"}, false},
        {{"velmora", "--frames"}, false},
        {{"velmora", "--frames", "x", "--headless"}, false},
        {{"velmora", "--screenshot", "a.png"}, false},  // needs --headless
        {{"velmora", "--bogus"}, false},
    };
    for (const Case& c : cases)
    {
        AppDelegate::Options options;
        std::string error;
        bool ok = AppDelegate::ParseArguments(static_cast<int>(c.argv.size()), c.argv.data(), options, error);
        EXPECT_EQ(ok, c.ok) << c.argv.back() << ": " << error;
        // A refusal must come with a message, since that text is what the user gets to see.
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    // A fresh set of options checks that the values arrive and not merely that parsing succeeds.
    AppDelegate::Options options;
    std::string error;
    const char* argv[] = {"velmora", "--headless", "--frames", "5", "--device", "tablet"};
    ASSERT_TRUE(AppDelegate::ParseArguments(6, argv, options, error));
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.device, "tablet");
}

TEST(AppDelegateRun, HeadlessRunWritesAScreenshotOfTheProfileSize)
{
    AppDelegate::Options options;
    options.headless = true;
    options.frames = 2;
    options.device = "tablet";
    options.scale = 1;
    options.screenshot = ::testing::TempDir() + "/run_frame_" + std::to_string(getpid()) + ".png";
    Log log;
    AppDelegate app;
    int status = app.Run(options, [&log](const EngineSetup& setup) { return std::make_unique<FakeRoot>(log, setup); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log.steps.size(), 3u);  // the first frame and two more
    // The application object still exists here, so it is Run itself that destroys the root before
    // returning.
    EXPECT_EQ(log.alive, 0);
    std::vector<std::string> tail(log.calls.end() - 2, log.calls.end());
    // The state is saved as the last call before the root is destroyed.
    EXPECT_EQ(tail, (std::vector<std::string>{"save", "destroy"}));
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ImageCodec::ReadPngStraight(options.screenshot, w, h, rgba));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    std::remove(options.screenshot.c_str());
    // The run chose a tablet, and that profile would otherwise carry over into later tests.
    SetDeviceProfile(DefaultDeviceProfile());
}

}  // namespace
