/*
 * Plays five animations at once on a headless scene and compares the sampled frames, joined into
 * one wide picture, with a stored reference. The fixture publishes its manager through the global,
 * which is how animations started on components reach it. Each step updates the manager and then
 * the host, so a drawn frame shows the values just computed.
 */
#include "QNGUIAnimationManager.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 120;
constexpr int kLane = 50;
constexpr int kHeight = 5 * kLane;

// Five lanes, top to bottom: a fade-out, an ease-out move, a spring pop, a pulse and a turning
// bar, drawn headless at the moments of `kSamples` and laid side by side, oldest on the left.
struct Timeline : ::testing::Test
{
    SceneHost host{kWidth, kHeight};
    _QNGUIAnimationManager manager;

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        g_QNGUIAnimationManager = &manager;
    }
    void TearDown() override
    {
        // The tree is emptied while the global still points to a live manager, because components
        // stop their animations there when they are destroyed.
        host.Root().RemoveAllSubviews(true);
        g_QNGUIAnimationManager = nullptr;
    }

    _QNGUIComponent* Box(float x, int lane, float w, float h, float r, float g, float b)
    {
        auto* box = new _QNGUIComponent();
        box->SetSize(w, h);
        box->SetPosition(x, lane * kLane + (kLane - h) / 2);
        box->SetBackgroundColor(r, g, b, 255);
        host.Root().AddSubview(box);
        return box;
    }
    _QNGUIImage* Checker(float x, int lane)
    {
        auto* image = new _QNGUIImage();
        image->_useAtlas = false;
        image->SetImage("test_checker.png");
        // The size must be known before the next line centres the image by its height.
        image->SizeToImage();
        image->SetPosition(x, lane * kLane + (kLane - image->GetHeight()) / 2);
        host.Root().AddSubview(image);
        return image;
    }
};

TEST_F(Timeline, FadeMoveSpringPulseAndRotation)
{
    host.Root().SetBackgroundColor(0x1f, 0x4d, 0x3a, 255);  // felt

    _QNGUIComponent* fading = Box(45, 0, 30, 30, 0xe8, 0xdc, 0xc0);
    fading->FadeOut(nullptr, true, 0.3f);

    _QNGUIComponent* moving = Box(5, 1, 20, 20, 0x8c, 0x2f, 0x2f);
    moving->MoveTo(nullptr, 95, moving->GetMarginY(), 0.3f);

    _QNGUIImage* popping = Checker(40, 2);
    popping->SetScale(0);
    _QNGUIScaleAnimation* pop = popping->ScaleTo(nullptr, 1, 0.35f);
    pop->_easing = kEasingSpring;
    pop->_p1 = 0.15f;
    pop->_p2 = 7;

    _QNGUIImage* pulsing = Checker(40, 3);
    _QNGUIPulseAnimation* pulse = pulsing->Pulse();
    pulse->_period = 0.4f;
    pulse->_pulseScale = pulse->_pulseBrightness = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.25f;
    pulse->_brightnessAmplitude = -0.4f;

    _QNGUIComponent* bar = Box(38, 4, 44, 8, 0xf2, 0xc1, 0x4e);
    _QNGUIRotateAnimation* turn = bar->RotateTo(nullptr, -1);
    // With duration -1 the bar never stops: it turns 9 degrees a step, 81 by the last sample.
    turn->_speed = 180;

    const float kSamples[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.3f, 0.45f};
    const int count = static_cast<int>(std::size(kSamples));
    // The loop leaves half a step of slack, so rounding in the summed time neither adds nor drops
    // a step: for 0.15, 0.125 still runs and 0.175 stops.
    const float step = 0.05f;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(kWidth) * count * kHeight * 4);
    float now = 0.0f;
    for (int sample = 0; sample < count; ++sample)
    {
        // As the root runs a frame: animations first, then the tree.
        while (now + step / 2 < kSamples[sample])
        {
            manager.Update(step);
            host.Frame(step);
            now += step;
        }
        // No step has run at time zero, so the untouched scene is drawn here before its pixels are
        // read.
        if (sample == 0)
            host.Frame(0);
        // Rows of one frame lie 840 pixels apart in the strip: row 1 of sample 2 starts at pixel
        // 840 + 240 = 1080.
        std::vector<std::uint8_t> frame = host.Pixels();
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&frame[static_cast<std::size_t>(y) * kWidth * 4], kWidth * 4,
                        &strip[(static_cast<std::size_t>(y) * kWidth * count + sample * kWidth) * 4]);
    }
    EXPECT_FLOAT_EQ(fading->GetAlpha(), 0);
    EXPECT_FLOAT_EQ(moving->GetMarginX(), 95);
    EXPECT_FLOAT_EQ(popping->GetScaleX(), 1);
    EXPECT_TRUE(MatchesReference(strip, kWidth * count, kHeight, "Engine/GUI", "animation_timeline"));
}

}  // namespace
