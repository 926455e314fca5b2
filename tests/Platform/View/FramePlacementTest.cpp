#include "FramePlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Size = FramePlacement::Size;

std::string Text(Size s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

TEST(FramePlacement, TheFirstWindowIsTheProfileSizeOrTheLargestUniformScaleThatFits)
{
    struct Case
    {
        Size frame, usable, want;
    };
    const Case cases[] = {
        {{1334, 750}, {1920, 1050}, {1334, 750}},  // fits: never enlarged
        {{1334, 750}, {1334, 750}, {1334, 750}},   // fits exactly
        {{1334, 750}, {1280, 720}, {1280, 719}},   // the width limits; 719.6 rounds down
        {{1334, 750}, {1366, 704}, {1252, 704}},   // a 1366x768 laptop without its panel and title bar
        {{1334, 750}, {1280, 994}, {1280, 719}},   // 1280x1024
        {{2001, 1125}, {1920, 1050}, {1867, 1050}},  // a 3x phone: the height limits
        {{1024, 768}, {1280, 994}, {1024, 768}},
        {{1334, 750}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        Size got = FramePlacement::FirstWindowSize(c.frame, c.usable);
        EXPECT_EQ(Text(got), Text(c.want)) << Text(c.frame) << " in " << Text(c.usable);
        EXPECT_LE(got.width, c.usable.width);
        EXPECT_LE(got.height, c.usable.height);
    }
}

TEST(FramePlacement, TheFrameIsCentredAtTheLargestUniformScaleWithBarsOnTheSpareSides)
{
    struct Case
    {
        Size window, drawable;
        int x, y, glY, width, height;
    };
    const Case cases[] = {
        {{1334, 750}, {1334, 750}, 0, 0, 0, 1334, 750},
        {{1280, 500}, {1280, 500}, 195, 0, 0, 889, 500},     // wider: bars left and right
        {{800, 800}, {800, 800}, 0, 175, 176, 800, 449},     // taller: bars above and below
        {{2668, 1500}, {2668, 1500}, 0, 0, 0, 2668, 1500},   // maximised at twice the size
        {{1280, 500}, {2560, 1000}, 391, 0, 0, 1778, 1000},  // a 2x display: the drawable's pixels
        {{1, 0}, {1, 0}, 0, 0, 0, 0, 0},                     // collapsed: nothing to draw into
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.window) + " drawable " + Text(c.drawable));
        FramePlacement p({1334, 750}, c.window, c.drawable);
        EXPECT_EQ(p.X(), c.x);
        EXPECT_EQ(p.Y(), c.y);
        EXPECT_EQ(p.GLY(), c.glY);
        EXPECT_EQ(p.Width(), c.width);
        EXPECT_EQ(p.Height(), c.height);
    }
}

TEST(FramePlacement, WindowCoordinatesMapThroughTheDrawTransformAndTheBarsReachNothing)
{
    // A 2x display: the window has half the drawable's pixels, the frame 1778x1000 of them at x 391.
    FramePlacement p({1334, 750}, {1280, 500}, {2560, 1000});
    struct Case
    {
        float x, y;
        bool inside;
        float frameX, frameY;
    };
    const Case cases[] = {
        {640.0f, 250.0f, true, 667.0f, 375.0f},      // centre to centre
        {195.5f, 0.0f, true, 0.0f, 0.0f},            // the frame's first pixel
        {195.0f, 100.0f, false, -0.75f, 150.0f},     // the last bar pixel on the left
        {1084.5f, 499.9f, false, 1334.0f, 749.85f},  // just past the frame's right edge
        {50.0f, 250.0f, false, -218.33f, 375.0f},   // deep in the left bar, still mapped for drags
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        float fx = -1.0f, fy = -1.0f;
        EXPECT_EQ(p.WindowToFrame(c.x, c.y, fx, fy), c.inside);
        EXPECT_NEAR(fx, c.frameX, 0.01f);
        EXPECT_NEAR(fy, c.frameY, 0.01f);
    }
    float fx = 0.0f, fy = 0.0f;
    EXPECT_FALSE(FramePlacement().WindowToFrame(1.0f, 1.0f, fx, fy));  // no window yet
}

}  // namespace
