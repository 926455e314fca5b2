/*
 * Sends touches to buttons in a headless widget scene and checks their state, the look of their
 * layers and the number of taps reported. Most tests share one TestButton, which SetUp adds and
 * runs through a frame before the first touch. Touches begin, move and end in separate steps, so
 * the state can be read while the finger is down. The last test checks the back button on a
 * phone-sized screen instead.
 */
#include "QNBackButton.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "WidgetScene.h"

#include <vector>

namespace {

// A button of two picture layers at (100, 50), 80 x 40, counting its taps.
struct TestButton : _QNGUIButton
{
    TestButton()
    {
        // Covers x 100 to 180 and y 50 to 90: the tests touch (110, 60) or (120, 70) to be inside
        // and (300, 190) to be outside.
        SetPosition(100, 50);
        SetSize(80, 40);
        _QNButtonStateDescription picture;
        picture.SetName("test_dot.png", kNormal);
        picture.SetName("test_checker.png", kPressed);
        AddImageState(picture);
        _QNButtonStateDescription glow;
        // This layer answers a press with its brightness, while the first one, left in the default
        // mode, changes its colour.
        glow.colorMode = _QNButtonStateDescription::kStateBrightness;
        AddImageState(glow);
        // The count goes up when a touch ends inside the button, not when it begins.
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<TestButton>(this, &TestButton::OnTap));
    }
    bool OnTap(_QNGUIComponent*)
    {
        ++taps;
        return true;
    }
    int taps = 0;
};

struct Buttons : WidgetScene
{
    TestButton* button = nullptr;
    void SetUp() override
    {
        WidgetScene::SetUp();
        button = Add(new TestButton);
        Frame();
    }
};

}  // namespace

TEST_F(Buttons, TapGuardIgnoresASecondPressWithinHalfASecond)
{
    struct Case
    {
        float gap;
        // Taps expected after two presses. The limit itself is still ignored: 0.5 s leaves one
        // tap, 0.51 s gives two.
        int taps;
    } cases[] = {{0.4f, 1}, {0.5f, 1}, {0.51f, 2}, {2.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gap);
        // Lies exactly over the fixture's button and is added later, so it takes the touches. The
        // count of 2 at the end also shows that none of them, ignored presses included, reached
        // the button below.
        auto* guarded = Add(new TestButton);
        guarded->SetTapThrottle(true);
        Frame();
        PlatformEnableVirtualClock(1800000000);  // the first press at 0 s: exact float times
        Tap(110, 60);
        PlatformAdvanceVirtualClock(c.gap);
        // Begun and ended separately, not with Tap, to read the state in between.
        Touch(kTouchBegan, 110, 60);
        // An ignored press leaves the look as it was, and its moves and end do nothing.
        EXPECT_EQ(guarded->GetState(), c.taps == 2 ? _QNGUIButton::kPressed : _QNGUIButton::kNormal);
        Touch(kTouchMoved, 300, 190);
        // Out and back in: an accepted press looks pressed again, an ignored one must not become
        // pressed by the move.
        Touch(kTouchMoved, 112, 62);
        EXPECT_EQ(guarded->GetState(), c.taps == 2 ? _QNGUIButton::kPressed : _QNGUIButton::kNormal);
        Touch(kTouchEnded);
        EXPECT_EQ(guarded->taps, c.taps);
        // Taken out of the scene before it is deleted, so the scene keeps no pointer to it and the
        // next case starts with a new button and no earlier press.
        guarded->RemoveFromParent();
        delete guarded;
    }
    // Without the guard every tap counts.
    Tap(110, 60);
    // The clock is not advanced between these two taps, yet both count.
    Tap(110, 60);
    EXPECT_EQ(button->taps, 2);
}

TEST_F(Buttons, PressedLookFollowsTheFinger)
{
    const _QNGUIImage* picture = button->GetImageLayer();
    Touch(kTouchBegan, 110, 60);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kPressed);
    // Layer 0 changes its picture and colour, layer 1 its brightness.
    EXPECT_EQ(button->GetLayers()[0].component->GetOwnColor().r, 170.0f);
    EXPECT_FLOAT_EQ(picture->GetBrightness(), 0.3f);
    Touch(kTouchMoved, 300, 190);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);
    EXPECT_EQ(button->GetLayers()[0].component->GetOwnColor().r, 255.0f);
    Touch(kTouchMoved, 120, 70);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kPressed);
    // Lifted outside, the press ends without a tap.
    Touch(kTouchMoved, 300, 190);
    Touch(kTouchEnded);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);
    EXPECT_EQ(button->taps, 0);
}

TEST_F(Buttons, StickyButtonToggles)
{
    // Each tap flips the latch and also calls the callback, so the count reaches 2 while the
    // button ends unlatched. The latch is what keeps it pressed through frames without a touch,
    // which would return a plain button to normal.
    button->_sticky = true;
    Tap(110, 60);
    EXPECT_EQ(button->taps, 1);
    EXPECT_TRUE(button->IsLatched());
    Frames(10);  // no touch anywhere: it stays pressed
    EXPECT_EQ(button->GetState(), _QNGUIButton::kPressed);
    Tap(110, 60);
    EXPECT_EQ(button->taps, 2);
    EXPECT_FALSE(button->IsLatched());
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);
}

TEST_F(Buttons, APressNoTouchHoldsLetsGo)
{
    // Moved while pressed (a scrolled list): normal again.
    Touch(kTouchBegan, 110, 60);
    // The button now covers y 80 to 120 and the finger is still at y 60. The state is read before
    // the next frame, so SetPosition itself has to let go of the press.
    button->SetPosition(100, 80);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);
    Frame();
    Touch(kTouchEnded);  // began where the button no longer is
    EXPECT_EQ(button->taps, 0);

    // Pressed with no touch active (a cancelled touch): the next frame shows it normal.
    button->OnTouchDown(nullptr);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kPressed);
    Frame();
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);

    // A shortcut taps it without a finger.
    SimulateClick(button);
    EXPECT_EQ(button->taps, 1);
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);
}

TEST_F(Buttons, LayersAndTheirDescriptions)
{
    _QNButtonStateDescription frame;
    frame.SetName("test_frame.png", 0);
    frame.SetName(nullptr, 1);  // keeps the normal picture when pressed
    frame.SetName("", 1);
    for (int i = 0; i < 6; ++i)
        frame.frameSizes[i] = 4;
    // Just the pressed colour is set; the normal one stays at 255. Green is the channel checked
    // below because it differs clearly, 110 against 255.
    frame.SetColor(_QNGUIButton::kPressed, 0, 110, 255, 200);
    // Becomes layer 2, after the two that the constructor added.
    _QNGUIStretchedImage* stretched = button->AddFrameState(frame);
    EXPECT_EQ(button->GetFrameLayer(), stretched);
    EXPECT_NE(stretched->GetPiece(0), nullptr);
    auto* own = new _QNGUIComponent;
    _QNButtonStateDescription plain;
    // Leaves the component's own colour alone, so its green stays 255 during the press.
    plain.colorMode = _QNButtonStateDescription::kNoColor;
    EXPECT_EQ(button->AddComponentState(own, plain), own);
    EXPECT_EQ(own->GetParent(), button);
    // Layers stretch over the button by default.
    Frame();
    EXPECT_EQ(own->GetWidth(), 80.0f);

    // The addresses are compared, so the button must hand out the layer's own description and not
    // a copy. With no caption layer added, asking for the caption gives layer 0.
    EXPECT_EQ(&button->GetStateDescription(_QNButtonStateDescription::kFrame), &button->GetLayers()[2].description);
    EXPECT_EQ(&button->GetStateDescription(_QNButtonStateDescription::kCaption), &button->GetLayers()[0].description);

    Touch(kTouchBegan, 110, 60);
    EXPECT_EQ(stretched->GetOwnColor().g, 110.0f);
    EXPECT_EQ(own->GetOwnColor().g, 255.0f);
    Touch(kTouchEnded);
    EXPECT_EQ(stretched->GetOwnColor().g, 255.0f);
}

struct PhoneButtons : WidgetScene
{
    PhoneButtons() : WidgetScene(569, 320, false, 2) {}
};

TEST_F(PhoneButtons, BackButtonSitsBottomLeftAndGreysOut)
{
    auto* back = Add(new _QNBackButton);
    Frame();
    EXPECT_EQ(back->GetWidth(), 39.0f);
    EXPECT_EQ(back->GetHeight(), 57.0f);
    EXPECT_EQ(back->GetQuad()[0].x, 0.0f);
    // The bottom edge stays 10 points above the screen's: with a height of 57 the button spans y
    // 253 to 310.
    EXPECT_EQ(back->GetQuad()[3].y, 320.0f - 10.0f);
    ASSERT_EQ(back->GetLayers().size(), 2u);
    // A result of 0 from rfind with start 0 means that the name begins with this prefix; whatever
    // follows it is left open.
    EXPECT_EQ(static_cast<_QNGUIImage*>(back->GetLayers()[0].component)->GetImageName().rfind("button_quit", 0), 0u);
    back->SetEnabled(false);
    // Disabling changes both the look and the flag: saturation -1 takes the colour out, and
    // enabling must bring back 0.
    EXPECT_EQ(back->GetLayers()[0].component->GetSaturation(), -1.0f);
    EXPECT_FALSE(back->_enabled);
    back->SetEnabled(true);
    EXPECT_EQ(back->GetLayers()[0].component->GetSaturation(), 0.0f);
    EXPECT_TRUE(back->_enabled);
}
