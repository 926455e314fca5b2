#include "DeviceClass.h"
#include "GLViewController.h"
#include "MainLoop.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An engine that draws a black frame: anything else the frame shows is the platform's cover.
class BlankRoot : public EngineRoot
{
public:
    void Update(float) override {}
    void Draw() override
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// The headless view of the default phone with a blank engine, the clock moved by hand.
struct SplashTest : ::testing::Test
{
    MainLoop loop;
    std::unique_ptr<GLViewController> view;

    void SetUp() override
    {
        SetDeviceProfile(DefaultDeviceProfile());
        loop.SetVirtualClock(true, 50.0);
        view = std::make_unique<GLViewController>(loop, [](const EngineSetup&) { return std::make_unique<BlankRoot>(); });
        std::string error;
        ASSERT_TRUE(view->viewDidLoad(true, error)) << error;
    }
    void TearDown() override { view.reset(); }
    void Frame(double seconds)
    {
        loop.AdvanceClock(seconds);
        loop.RunOnce(0.0);
    }
    // The colour at a fraction of the frame's width and height.
    std::vector<int> At(float fx, float fy)
    {
        const std::vector<std::uint8_t> rgba = view->ReadFrame();
        const int x = static_cast<int>(fx * view->PixelWidth()), y = static_cast<int>(fy * view->PixelHeight());
        const std::size_t at = (static_cast<std::size_t>(y) * view->PixelWidth() + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    static int Sum(const std::vector<int>& c) { return c[0] + c[1] + c[2]; }
};

TEST_F(SplashTest, TheSplashCoversTheFirstFrameAndFadesOutInAThirdOfASecond)
{
    EXPECT_EQ(view->Overlay().GetKind(), SplashOverlay::kSplash);
    EXPECT_TRUE(view->Overlay().IsFading());
    // The first frame: the splash's felt in the middle, its wooden frame at the edge.
    const std::vector<int> felt = At(0.5f, 0.85f);
    EXPECT_GT(felt[1], felt[0]) << "felt is green";
    const std::vector<int> wood = At(0.01f, 0.5f);
    EXPECT_GT(wood[0], wood[2]) << "wood is brown";
    Frame(0.15);
    EXPECT_LT(Sum(At(0.01f, 0.5f)), Sum(wood));
    Frame(0.2);
    // Gone: the blank engine's frame is black, and the picture is no longer kept.
    EXPECT_EQ(view->Overlay().GetKind(), SplashOverlay::kNone);
    EXPECT_EQ(Sum(At(0.01f, 0.5f)), 0);
    EXPECT_FALSE(view->Overlay().HasPicture());
}

TEST_F(SplashTest, ARestartShowsPleaseWaitUntilTheNewEngineRuns)
{
    Frame(0.5);
    ASSERT_FALSE(view->Overlay().HasPicture());
    view->resetCore();
    EXPECT_EQ(view->Overlay().GetKind(), SplashOverlay::kPleaseWait);
    EXPECT_TRUE(view->Overlay().HasPicture()) << "the cover's picture is read again";
    // Black with the white caption in the middle.
    EXPECT_EQ(Sum(At(0.05f, 0.1f)), 0);
    int bright = 0;
    const std::vector<std::uint8_t> rgba = view->ReadFrame();
    const int y = view->PixelHeight() / 2;
    for (int x = 0; x < view->PixelWidth(); ++x)
        bright += rgba[(static_cast<std::size_t>(y) * view->PixelWidth() + x) * 4] > 200 ? 1 : 0;
    EXPECT_GT(bright, 5) << "the caption's strokes cross the middle row";
    Frame(0.01);
    Frame(0.5);  // the new engine starts under the cover, which then fades
    EXPECT_FALSE(view->paused());
    EXPECT_EQ(view->Overlay().GetKind(), SplashOverlay::kPleaseWait);
    EXPECT_TRUE(view->Overlay().IsFading());
    Frame(0.35);
    EXPECT_EQ(view->Overlay().GetKind(), SplashOverlay::kNone);
    EXPECT_FALSE(view->Overlay().HasPicture());
}

}  // namespace
