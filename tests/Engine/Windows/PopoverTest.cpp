#include "QNCallback.h"
#include "QNCloud.h"
#include "QNKeyCode.h"
#include "QNPopover.h"
#include "QNTouchCallback.h"
#include "ScreenScene.h"

#include <gtest/gtest.h>

namespace {

// A component counting the taps that reach it; its tap may run an action.
struct Tappable : _QNGUIComponent
{
    int taps = 0;
    std::function<void()> onTap;
    Tappable(float x, float y, float w, float h)
    {
        SetPosition(x, y);
        SetSize(w, h);
        _enabled = _touchable = true;
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<Tappable>(this, &Tappable::Tap));
    }
    bool Tap(_QNGUIComponent*)
    {
        ++taps;
        if (onTap)
            onTap();
        return true;
    }
};

struct Counter
{
    int calls = 0;
    void Call(void*) { ++calls; }
    _QNCallback* Callback() { return new _QNDefaultCallback<Counter>(this, &Counter::Call); }
};

_QNGUIComponent* Content(float w, float h, int tag = 0)
{
    auto* content = new _QNGUIComponent();
    content->SetSize(w, h);
    content->SetBackgroundColor(242, 193, 78, 255);
    content->_tag = tag;
    return content;
}

// A phone profile for the sizes the Part gives in phone units.
struct PhoneProfile
{
    PhoneProfile()
    {
        SetDeviceProfile(DefaultDeviceProfile());
        ClassifyDevice();
    }
    ~PhoneProfile()
    {
        DeviceProfile tablet;
        std::string error;
        MakeDeviceProfile("tablet", 1, "", tablet, error);
        SetDeviceProfile(tablet);
        ClassifyDevice();
    }
};

TEST(Cloud, SizeAroundItsContentAndWhereItsArrowTipLands)
{
    PhoneProfile phone;
    _QNCloud plane(_QNCloud::kPlane);
    plane.SetContent(Content(10, 10));
    EXPECT_EQ(plane.GetWidth(), 38);  // max(30, 10 + 28)
    EXPECT_EQ(plane.GetHeight(), 34);  // max(30, 10 + 24)
    EXPECT_EQ(plane.GetContent()->GetMarginX(), 14);
    EXPECT_EQ(plane.GetContent()->GetMarginY(), 12);
    plane.SetPadding(20, 0, 10, 6);  // padding grows the bubble; the content stays centred
    plane.FitToContent();
    EXPECT_EQ(plane.GetWidth(), 68);
    EXPECT_EQ(plane.GetHeight(), 40);
    EXPECT_EQ(plane.GetContent()->GetMarginX(), 29);

    plane.SetPadding(0, 0, 0, 0);
    plane.SetContent(Content(72, 36));  // the old content is deleted
    ASSERT_EQ(plane.GetWidth(), 100);
    ASSERT_EQ(plane.GetHeight(), 60);
    struct Case
    {
        int arrow;
        int layout;
        float x, y;
    } cases[] = {
        {kArrowRight | kArrowBottom, kLayoutLeft | kLayoutTop, 200 - 99, 300 - 53},
        {kArrowLeft | kArrowTop, kLayoutLeft | kLayoutTop, 200 - 1, 300 - 7},
        {kArrowLeft | kArrowTop, kLayoutRight | kLayoutBottom, 200 - 99, 300 - 53},  // measured from the far edges
        {kArrowRight | kArrowBottom, kLayoutRight | kLayoutBottom, 200 - 1, 300 - 7},
        {0x30, kLayoutLeft | kLayoutTop, 200, 300},
    };
    for (const Case& c : cases)
    {
        plane.SetAlignment(c.layout, 0, 0);
        plane.SetArrow(c.arrow);
        plane.PointAt(200, 300);
        EXPECT_EQ(plane.GetMarginX(), c.x) << c.arrow << " " << c.layout;
        EXPECT_EQ(plane.GetMarginY(), c.y) << c.arrow << " " << c.layout;
    }
    _QNCloud grit(_QNCloud::kGrit);
    grit.SetContent(Content(50, 5));
    EXPECT_EQ(grit.GetWidth(), 78);
    EXPECT_EQ(grit.GetHeight(), 34);  // the minimum
}

struct Popovers : ScreenScene
{
    Tappable* anchor = nullptr;
    Tappable* floor = nullptr;
    char finger = 0;

    void SetUp() override
    {
        ScreenScene::SetUp();
        manager->SwitchScreen(kScreenMenu);
        floor = new Tappable(0, 0, 240, 150);
        manager->GetScreen()->AddSubview(floor);
        anchor = new Tappable(100, 100, 20, 20);
        manager->GetScreen()->AddSubview(anchor);
        Frames(1);
    }
    _QNPopover* Show(int kind, _QNGUIComponent* content, int placement = 12)
    {
        _QNPopoverDescription description;
        description.kind = kind;
        description.anchor = anchor;
        description.placement = placement;
        return manager->ShowPopover(content, description);
    }
    _QNCloud* Bubble() { return static_cast<_QNCloud*>(manager->GetPopover()->GetContent()); }
    void Tap(float x, float y)
    {
        if (input.OnTouch(kTouchBegan, &finger, x, y))
            input.DispatchTouches(kTouchBegan);
        if (input.OnTouch(kTouchEnded, &finger, x, y))
            input.DispatchTouches(kTouchEnded);
    }
};

TEST_F(Popovers, ACloudOpensWhereItFitsAndFollowsItsAnchor)
{
    // Tablet: a plane bubble around 10 x 10 is 58 x 58; its arrow offset is (1, 15).
    Show(_QNPopoverDescription::kCloud, Content(10, 10));
    EXPECT_EQ(Bubble()->GetArrow(), kArrowBottom | kArrowRight);  // room everywhere: above and left
    EXPECT_EQ(Bubble()->GetMarginX(), 100 - 57);
    EXPECT_EQ(Bubble()->GetMarginY(), 110 - 43);
    EXPECT_EQ(Bubble()->GetScaleX(), 0);  // it pops from nothing
    Frames(40);
    EXPECT_EQ(Bubble()->GetScaleX(), 1);

    anchor->SetPosition(100, 5);  // near the top: below it
    Frames(1);
    EXPECT_EQ(Bubble()->GetArrow(), kArrowTop | kArrowRight);
    EXPECT_EQ(Bubble()->GetMarginY(), 15 - 15);
    anchor->SetPosition(30, 60);  // no room on the left: right of it
    Frames(1);
    EXPECT_EQ(Bubble()->GetArrow(), kArrowBottom | kArrowLeft);
    EXPECT_EQ(Bubble()->GetMarginX(), 50 - 1);
    // Without preferences it opens below and to the right where both fit.
    manager->DestroyPopover();
    Show(_QNPopoverDescription::kCloud, Content(10, 10), 0);
    EXPECT_EQ(Bubble()->GetArrow(), kArrowTop | kArrowLeft);
}

TEST_F(Popovers, AComboListOpensOverItsAnchorExactlyAsMeasuredFromItsMiddle)
{
    struct Case
    {
        float anchorY;
        int arrow;
        float y;
    } cases[] = {
        {100, kArrowBottom, 120 - (80 - 18)},  // 150 + 24 < 80 + 110: upwards from the bottom
        {60, kArrowTop, 60 - 18},              // 174 >= 80 + 70: downwards from the top
        {10, kArrowTop, 10 - 18},              // too close to the top to open upwards
    };
    for (const Case& c : cases)
    {
        anchor->SetPosition(100, c.anchorY);
        Frames(1);
        Show(_QNPopoverDescription::kCombo, Content(32, 32));  // a 80 x 80 bubble of kind 2
        ASSERT_EQ(Bubble()->GetWidth(), 80);
        EXPECT_EQ(Bubble()->GetArrow(), c.arrow) << c.anchorY;
        EXPECT_EQ(Bubble()->GetMarginY(), c.y) << c.anchorY;
        EXPECT_EQ(Bubble()->GetMarginX(), 110 - 40) << c.anchorY;  // centred under the anchor's middle
        manager->DestroyPopover();
    }
}

TEST_F(Popovers, ACloudPassesTheTapOnAndARectSwallowsIt)
{
    Counter closed;
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCloud;
    description.anchor = anchor;
    description.closed = closed.Callback();
    _QNPopover* cloud = manager->ShowPopover(Content(10, 10), description);
    EXPECT_EQ(description.closed, nullptr);  // taken
    EXPECT_TRUE(OnLayer(kLayerDialog, cloud));
    Frames(20);
    Tap(10, 140);
    EXPECT_EQ(floor->taps, 1);
    EXPECT_TRUE(cloud->IsClosing());
    EXPECT_EQ(closed.calls, 1);
    manager->HidePopover();  // already hiding: once
    EXPECT_EQ(closed.calls, 1);
    Frames(20);
    EXPECT_EQ(manager->GetPopover(), nullptr);  // deleted at the end of its fade

    Show(_QNPopoverDescription::kRect, Content(60, 40));
    Frames(20);
    Tap(10, 140);
    EXPECT_EQ(floor->taps, 1);
    EXPECT_TRUE(manager->GetPopover()->IsClosing());
}

TEST_F(Popovers, TheSameTaggedContentHidesTagZeroReplaces)
{
    _QNPopover* first = Show(_QNPopoverDescription::kCloud, Content(10, 10, 7));
    EXPECT_EQ(first->_tag, 7);
    EXPECT_EQ(Show(_QNPopoverDescription::kCloud, Content(10, 10, 7)), nullptr);
    EXPECT_TRUE(first->IsClosing());
    EXPECT_EQ(manager->GetPopover(), first);
    _QNPopover* second = Show(_QNPopoverDescription::kSmile, Content(10, 10));  // replaces at once
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(manager->GetPopover(), second);
    Frames(30);  // the first one's fade would have ended: the new one stays
    EXPECT_EQ(manager->GetPopover(), second);
    EXPECT_NE(Show(_QNPopoverDescription::kCloud, Content(10, 10)), nullptr);  // tag 0: replaces
}

TEST_F(Popovers, KeysPassACloudAndCloseASmile)
{
    Show(_QNPopoverDescription::kCloud, Content(10, 10));
    EXPECT_FALSE(gui->HandleKey(kKeyClose));
    EXPECT_FALSE(manager->GetPopover()->IsClosing());
    Show(_QNPopoverDescription::kSmile, Content(10, 10));
    EXPECT_TRUE(gui->HandleKey(kKeyClose));
    EXPECT_TRUE(manager->GetPopover()->IsClosing());
    EXPECT_FALSE(manager->GetPopover()->HandleKey(kKeyReturn));
}

TEST_F(Popovers, ATapThatReplacesThePopoverAndASwitchThatDropsItAreSafe)
{
    anchor->onTap = [&] { Show(_QNPopoverDescription::kCloud, Content(10, 10)); };
    Show(_QNPopoverDescription::kCloud, Content(10, 10));
    Frames(20);
    Tap(110, 110);  // hides the shown one, then the anchor's tap replaces it
    EXPECT_EQ(anchor->taps, 1);
    ASSERT_NE(manager->GetPopover(), nullptr);
    EXPECT_FALSE(manager->GetPopover()->IsClosing());  // the new one
    Frames(30);
    ASSERT_NE(manager->GetPopover(), nullptr);
    // The anchor dies before the popover: the bubble no longer follows anything.
    anchor->RemoveFromParent();
    delete anchor;
    anchor = nullptr;
    Frames(1);
    manager->SwitchScreen(kScreenShop);
    Frames(17);
    EXPECT_EQ(manager->GetPopover(), nullptr);
}

}  // namespace
