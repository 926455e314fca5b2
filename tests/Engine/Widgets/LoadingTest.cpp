/*
 * Drives a loading indicator with frames of chosen length and checks its dots, caption, time-out
 * and hiding, then checks how a background picks its picture. Start sets the text and the
 * time-out, Show makes the indicator appear, and Hide cancels a pending time-out before fading
 * out. Callbacks report into counters local to each test, so the number of calls and their
 * argument can be checked afterwards.
 */
#include "QNBackground.h"
#include "QNCallback.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"
#include "WidgetScene.h"

#include "DeviceClass.h"

namespace {

struct Counter
{
    void Hit(void* argument)
    {
        ++hits;
        last = argument;
    }
    // Each call makes a new callback that points back at this counter, so the counter has to live
    // until the last call that may reach it.
    _QNCallback* Callback() { return new _QNDefaultCallback<Counter>(this, &Counter::Hit); }
    int hits = 0;
    void* last = nullptr;
};

struct Loading : WidgetScene
{
    _QNLoading* loading = nullptr;
    void SetUp() override
    {
        WidgetScene::SetUp();
        loading = Add(new _QNLoading);
        // The indicator covers x from 60 to 260 and y from 50 to 150, and the positions expected
        // of the caption and dots are worked out from this.
        loading->SetPosition(60, 50);
        loading->SetSize(200, 100);
    }
};

}  // namespace

TEST_F(Loading, DotsLightInTurnWithinTheirRange)
{
    // Neither a callback nor a time is given, so nothing but the animation depends on the clock in
    // this test.
    loading->Start("Please wait", nullptr, 0);
    loading->Show();
    Frame(0);
    // The caption spans the indicator below the dots.
    _QNGUITextBox* caption = loading->GetCaption();
    EXPECT_STREQ(caption->GetText(), "Please wait");
    EXPECT_EQ(caption->GetWidth(), 200.0f);
    EXPECT_EQ(caption->GetFontSize(), 23);
    // The sum is 50 + 0 + 16 + 20 = 86. The middle term is zero because the height set here is
    // exactly 100.
    EXPECT_FLOAT_EQ(caption->GetQuad()[0].y, 50 + (100 - 100) / 2 + 16 + 20);
    loading->SetText(nullptr);
    EXPECT_STREQ(caption->GetText(), "Please wait");
    loading->SetText("Almost there");
    EXPECT_STREQ(caption->GetText(), "Almost there");
    // Centred, a dot's width and 5 apart.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(loading->GetDot(i)->GetQuad()[0].x, 60 + 100 - 8 + (i - 1) * 21.0f) << i;

    // Half-way through phase 0 the first dot is half lit; half-way through phase 1 it dims as the
    // second lights.
    Frame(0.2f);
    // A phase lasts 0.4 s, so 0.2 s is half of it: 75 + 155 * 0.5 = 152.5.
    EXPECT_FLOAT_EQ(loading->GetDot(0)->GetAlpha(), 75 + 155 * 0.5f);
    EXPECT_FLOAT_EQ(loading->GetDot(1)->GetAlpha(), 75);
    // The clock is now at 0.6 s, which is 0.2 s into phase 1.
    Frame(0.4f);
    EXPECT_EQ(loading->GetPhase(), 1);
    EXPECT_NEAR(loading->GetDot(0)->GetAlpha(), 75 + 155 * 0.5f, 1e-3);
    EXPECT_NEAR(loading->GetDot(1)->GetAlpha(), 75 + 155 * 0.5f, 1e-3);
    // The size follows the level: 152.5 / 350 + 0.5 is about 0.936.
    EXPECT_NEAR(loading->GetDot(1)->GetScaleX(), (75 + 155 * 0.5f) / 350 + 0.5f, 1e-4);

    // A whole cycle is 1.6 s; long and short frames alike keep the levels in 75..230.
    const int phase = loading->GetPhase();
    // Four phases of 0.4 s make the cycle, one more than there are dots. From 0.6 s this leads to
    // 2.2 s, again half-way through phase 1.
    Frame(1.6f);
    EXPECT_EQ(loading->GetPhase(), phase);
    // The steps include one just below and one just above the length of a phase, and one of 1.0 s
    // that passes over whole phases. A level carried past the end of its phase would leave the
    // range.
    for (float step : {0.013f, 0.39f, 0.41f, 1.0f, 0.05f})
        for (int frame = 0; frame < 20; ++frame)
        {
            Frame(step);
            for (int i = 0; i < 3; ++i)
            {
                const float alpha = loading->GetDot(i)->GetAlpha();
                ASSERT_GE(alpha, 75.0f);
                ASSERT_LE(alpha, 230.0f);
                ASSERT_GE(loading->GetDot(i)->GetScaleX(), 75.0f / 350 + 0.5f - 1e-5f);
                ASSERT_LE(loading->GetDot(i)->GetScaleX(), 230.0f / 350 + 0.5f + 1e-5f);
            }
        }
}

TEST_F(Loading, TimeOutFiresOnceAndHideCancelsIt)
{
    Counter timeout;
    loading->Start(nullptr, timeout.Callback(), 1.0f);
    loading->Show();
    // 50 frames stay short of the 1 second limit and the 20 after them pass it.
    Frames(50);
    EXPECT_EQ(timeout.hits, 0);
    Frames(20);
    EXPECT_EQ(timeout.hits, 1);
    // The callback receives the indicator itself, which the last case here relies on to delete it.
    EXPECT_EQ(timeout.last, loading);
    EXPECT_FALSE(loading->IsTimeoutPending());
    Frames(120);
    EXPECT_EQ(timeout.hits, 1);

    // Started again with a new time-out, then hidden before it: it never fires, and the indicator
    // fades out and hides.
    Counter second, hidden;
    loading->Start(nullptr, second.Callback(), 1.0f);
    Frames(10);
    loading->Hide(hidden.Callback());
    // The time-out is dropped as soon as Hide is called and not at the end of the fade, so it
    // cannot fire while the indicator is disappearing.
    EXPECT_FALSE(loading->IsTimeoutPending());
    Frames(120);
    EXPECT_EQ(second.hits, 0);
    EXPECT_EQ(hidden.hits, 1);
    EXPECT_FALSE(loading->_visible);

    // A time-out whose callback ends the indicator.
    struct Ender
    {
        void End(void* argument)
        {
            auto* dying = static_cast<_QNLoading*>(argument);
            // The indicator is deleted inside its own time-out call, so the code that makes the
            // call must not touch the indicator afterwards. It is taken out of its parent first,
            // so that the parent keeps no pointer to it.
            dying->RemoveFromParent();
            delete dying;
        }
    } ender;
    auto* doomed = Add(new _QNLoading);
    doomed->Start(nullptr, new _QNDefaultCallback<Ender>(&ender, &Ender::End), 0.5f);
    Frames(40);
    // The one left is the fixture's own indicator.
    EXPECT_EQ(gui.GetLayer(kLayerDialog)->GetSubviewCount(), 1);
}

TEST(Background, PickedByTheFirstAspectBit)
{
    // Bits that do not describe an aspect are passed over. With two aspect bits, as in the next
    // line, ar32 comes before ar1959, and with none the result is null.
    EXPECT_STREQ(_QNBackground::ImageFor(kDeviceClassPhone | kDeviceClassAr169), "menu_bgd~ar169.jpg");
    EXPECT_STREQ(_QNBackground::ImageFor(kDeviceClassAr32 | kDeviceClassAr1959), "menu_bgd~ar32.jpg");
    EXPECT_STREQ(_QNBackground::ImageFor(kDeviceClassAr1959), "menu_bgd~ar1959.jpg");
    EXPECT_EQ(_QNBackground::ImageFor(kDeviceClassTablet | kDeviceClassScale2x), nullptr);

    // The default profile (a 2x phone of class ar169) shows its JPEG, smooth.
    SceneHost host(569, 320, false, 2);
    ASSERT_TRUE(host.Ok()) << host.Error();
    _QNBackground background;
    EXPECT_EQ(background.GetImageName(), "menu_bgd~ar169.jpg");
    ASSERT_NE(background.GetTexture(), nullptr);
    float w = 0, h = 0;
    background.GetNaturalSize(w, h);
    EXPECT_NEAR(w, 569, 1);
    EXPECT_NEAR(h, 320, 1);
    EXPECT_TRUE(background._smooth);
}
