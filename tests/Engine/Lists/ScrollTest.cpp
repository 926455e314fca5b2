/*
 * Drives a scroll view of 100 x 100 at (10, 10) and checks its offset, speed, animations,
 * scrollbar and gesture answers. Some tests hand drag records straight to the view and move the
 * virtual clock in between, so that a speed comes out; others send touches through the input
 * manager. Flick leaves the finger down, so a test that wants coasting calls Release next and then
 * steps time with Update. Offsets grow as the finger moves up and run from 0 to the content size
 * minus the view's 100.
 */
#include "ListScene.h"
#include "QNCallback.h"
#include "QNGUIStretchedImage.h"
#include "QNGUIScroll.h"

#include <cmath>

namespace {

struct Scroll : ListScene
{
    // Tablets run at scale 1 and phones at scale 2; the bar's width and least length differ
    // between the two.
    explicit Scroll(bool tablet = true) : ListScene(320, 200, tablet, tablet ? 1 : 2) {}

    void SetUp() override
    {
        ListScene::SetUp();
        scroll = Add(new _QNGUIScroll);
        scroll->SetPosition(10, 10);
        scroll->SetSize(100, 100);
    }

    // A drag record as the input manager keeps it.
    _QNInputManager::Touch At(float x, float y, float dx = 0, float dy = 0)
    {
        // Start and current point are equal, so a caller describes movement through the deltas or
        // by changing x and y afterwards.
        _QNInputManager::Touch touch;
        touch.startX = touch.x = x;
        touch.startY = touch.y = y;
        touch.deltaX = dx;
        touch.deltaY = dy;
        return touch;
    }
    // Down at (50, 200), one move up by `dy` after `seconds`.
    void Flick(float dy, float seconds)
    {
        // y = 200 lies below the view's lower edge at 110, which does no harm because the record
        // goes to the view directly, past any search for the touched widget.
        _QNInputManager::Touch touch = At(50, 200);
        scroll->DragBegan(&touch);
        // The speed is distance over clock time: 50 up in 1/60 s gives 3000. Without this step no
        // time would lie between the two events.
        PlatformAdvanceVirtualClock(seconds);
        touch.x = 50;
        touch.y = 200 - dy;
        touch.deltaY = -dy;
        scroll->DragMoved(&touch);
    }
    // The record has no delta, so lifting the finger adds no movement; the view coasts with the
    // speed that the last move left.
    void Release()
    {
        _QNInputManager::Touch touch = At(50, 0);
        scroll->DragEnded(&touch);
    }

    _QNGUIScroll* scroll = nullptr;
    // The scroll-end callback writes here through a raw pointer, so this must stay in place as
    // long as the view can fire it.
    Recorder ended;
};

struct PhoneScroll : Scroll
{
    PhoneScroll() : Scroll(false) {}
};

}  // namespace

TEST_F(Scroll, AReleaseAt3000CoastsAt2100AndStopsBelow80)
{
    scroll->SetContentSize(100, 100000);
    Flick(50, 1.0f / 60);
    EXPECT_NEAR(scroll->GetDragVelocityY(), 3000, 1);
    Release();
    EXPECT_NEAR(scroll->GetInertiaY(), 3000, 1);
    EXPECT_EQ(scroll->GetInertiaX(), 0);  // the axis that may not scroll takes nothing

    scroll->Update(1.0f / 60);
    EXPECT_EQ(scroll->GetInertiaY(), 2100);
    float lastMoving = 0, before = scroll->GetOffsetY();
    // Ten seconds of frames at most, so a speed that never reaches 0 fails the test instead of
    // hanging it.
    for (int i = 0; i < 600 && scroll->GetInertiaY() != 0; ++i)
    {
        lastMoving = scroll->GetInertiaY();
        scroll->Update(1.0f / 60);
    }
    EXPECT_EQ(scroll->GetInertiaY(), 0);
    EXPECT_GE(lastMoving, 80);
    // Together with the line above this pins the stop to the first frame under 80: the last moving
    // speed lies between 80 and about 82.8, and one more frame of friction 2 per second takes it
    // below.
    EXPECT_LT(lastMoving * (1 - 2.0f / 60), 80);
    EXPECT_GT(scroll->GetOffsetY(), before);
}

// With content of 300 x 400 the greatest offsets are 200 and 300, so -20 becomes 0 and 1000
// becomes 300. Children are moved by the clamped offset, not the requested one: 7 - 300 = -293.
TEST_F(Scroll, AnOffsetPastTheEndIsClampedAndStopsThatAxis)
{
    scroll->SetHorizontalScroll(true);
    scroll->SetContentSize(300, 400);
    auto* child = new _QNGUIComponent;
    child->SetSize(10, 10);
    child->SetPosition(5, 7);
    scroll->AddSubview(child);

    scroll->SetContentOffset(-20, 1000);
    EXPECT_EQ(scroll->GetOffsetX(), 0);
    EXPECT_EQ(scroll->GetOffsetY(), 300);
    EXPECT_EQ(child->GetMarginX(), 5);
    EXPECT_EQ(child->GetMarginY(), 7 - 300);

    // Coasting into the end stops there on that axis only.
    scroll->SetContentOffset(150, 290);
    // 290 + 60 would pass the end at 300, and the release speed of 3000 must be dropped there as
    // well.
    Flick(60, 0.02f);
    Release();
    scroll->Update(0.1f);
    EXPECT_EQ(scroll->GetOffsetY(), 300);
    EXPECT_EQ(scroll->GetInertiaY(), 0);
}

// 60 - 100 would make the greatest offset negative; it counts as 0. A drag that cannot move the
// content does not set the finger-moved flag either.
TEST_F(Scroll, ContentShorterThanTheViewKeepsTheTop)
{
    scroll->SetContentSize(100, 60);
    scroll->SetContentOffset(0, 30);
    EXPECT_EQ(scroll->GetOffsetY(), 0);
    scroll->ScrollToBottom();
    EXPECT_EQ(scroll->GetOffsetY(), 0);

    Drag(50, 50, 0, -40, 4);
    EXPECT_EQ(scroll->GetOffsetY(), 0);
    EXPECT_FALSE(scroll->HasFingerMoved());
    Touch(kTouchEnded);
}

TEST_F(Scroll, FingerDragsMoveTheContentThroughTheInputManager)
{
    scroll->SetContentSize(100, 1000);
    Drag(50, 90, 0, -40, 4);
    // Four moves of 10 give exactly 40, so no distance is lost to a start threshold.
    EXPECT_EQ(scroll->GetOffsetY(), 40);
    EXPECT_TRUE(scroll->HasFingerMoved());
    EXPECT_EQ(scroll->IsDragging(), true);
    Touch(kTouchEnded);
    EXPECT_FALSE(scroll->IsDragging());
    EXPECT_FALSE(scroll->HasFingerMoved());
    EXPECT_GT(scroll->GetInertiaY(), 0);
    // A new touch stops the coasting.
    Touch(kTouchBegan, 50, 50);
    EXPECT_EQ(scroll->GetInertiaY(), 0);
    Touch(kTouchEnded);
}

TEST_F(Scroll, TheScrollEndCallbackFiresOnceATenthOfASecondAfterRelease)
{
    scroll->SetContentSize(100, 1000);
    scroll->SetScrollEndCallback(new _QNDefaultCallback<Recorder>(&ended, &Recorder::Note));
    // The delay of 0.1 s is used up once in two updates of 0.05 and once in a single update of
    // 0.1; the further updates show that it does not fire again.
    for (float step : {0.05f, 0.1f})
    {
        SCOPED_TRACE(step);
        ended.calls.clear();
        Flick(10, 0.1f);
        Release();
        if (step < 0.1f)
        {
            scroll->Update(step);
            EXPECT_TRUE(ended.calls.empty());
        }
        // The delay reaches exactly 0 here.
        scroll->Update(step);
        ASSERT_EQ(ended.calls.size(), 1u);
        EXPECT_EQ(ended.calls[0], scroll);
        scroll->Update(step);
        scroll->Update(step);
        EXPECT_EQ(ended.calls.size(), 1u);
    }
}

// The bottom moves from 200 to 300 when the content grows from 300 to 400, and the animation takes
// 0.3 s, so 0.15 s reaches 250. With a finger down, growth to 500 leaves the offset at 300.
TEST_F(Scroll, StickToBottomFollowsAddedContentInAThirdOfASecondButNotUnderAFinger)
{
    scroll->SetStickToBottom(true);
    scroll->SetContentSize(100, 300);
    scroll->ScrollToBottom();
    ASSERT_TRUE(scroll->IsAtBottom());

    scroll->SetContentSize(100, 400);
    EXPECT_TRUE(scroll->IsAnimating());
    scroll->Update(0.15f);
    EXPECT_NEAR(scroll->GetOffsetY(), 250, 0.01);
    scroll->Update(0.15f);
    // A little extra time carries the animation surely past its end, whatever the rounding of the
    // summed steps.
    scroll->Update(0.01f);
    EXPECT_EQ(scroll->GetOffsetY(), 300);
    EXPECT_FALSE(scroll->IsAnimating());

    _QNInputManager::Touch touch = At(50, 50);
    scroll->DragBegan(&touch);
    scroll->SetContentSize(100, 500);
    EXPECT_FALSE(scroll->IsAnimating());
    scroll->Update(0.5f);
    EXPECT_EQ(scroll->GetOffsetY(), 300);
}

TEST_F(Scroll, AnAnimatedScrollIsLinearAndIgnoredOnceTheFingerMovedTheContent)
{
    scroll->SetContentSize(100, 1000);
    scroll->ScrollToAnimated(0, 400, 0.4f);
    scroll->Update(0.1f);
    EXPECT_NEAR(scroll->GetOffsetY(), 100, 0.01);
    scroll->Update(0.3f);
    scroll->Update(0.01f);
    EXPECT_EQ(scroll->GetOffsetY(), 400);
    EXPECT_FALSE(scroll->IsAnimating());

    // There is no Release: the finger still holds the content at 400 + 20 = 420, so the request to
    // animate is dropped rather than postponed.
    Flick(20, 0.05f);
    scroll->ScrollToAnimated(0, 0, 0.3f);
    EXPECT_FALSE(scroll->IsAnimating());
    scroll->Update(0.3f);
    EXPECT_EQ(scroll->GetOffsetY(), 420);
}

TEST_F(Scroll, ClearingKeepsTheBarOnTopOfTheChildren)
{
    scroll->ShowScrollbar(true);
    _QNGUIStretchedImage* bar = scroll->GetScrollbar();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 3; ++i)
        scroll->AddSubview(new _QNGUIComponent);
    EXPECT_EQ(scroll->GetSubview(3), bar);

    // The bar is itself a subview, yet removing all of them spares it.
    scroll->RemoveAllSubviews(true);
    ASSERT_EQ(scroll->GetSubviewCount(), 1);
    EXPECT_EQ(scroll->GetSubview(0), bar);
    auto* child = new _QNGUIComponent;
    scroll->AddSubview(child);
    scroll->BringSubviewToFront(child);
    EXPECT_EQ(scroll->GetSubview(1), bar);

    // Behind the content, it stays behind.
    scroll->SetScrollbarInFront(false);
    EXPECT_EQ(scroll->GetSubview(0), bar);
    scroll->SendSubviewToBack(child);
    EXPECT_EQ(scroll->GetSubview(0), bar);
}

TEST_F(Scroll, TheBarsLengthAndTopFollowTheOffset)
{
    scroll->ShowScrollbar(true);
    _QNGUIStretchedImage* bar = scroll->GetScrollbar();
    // The length is 100 x 100 / content, truncated and at least 8; the top is 100 x offset /
    // content, held between 2 and 100 - length - 2.
    const struct
    {
        float content, offset;
        float height, top;
    } cases[] = {
        {400, 0, 25, 2},          // trunc(100² / 400); the top kept at 2
        {400, 150, 25, 37.5f},    // 100 x 150 / 400
        {400, 300, 25, 73},       // at most 100 - 25 - 2
        {100000, 0, 8, 2},        // at least 8 long
        {100000, 99900, 8, 90},   // 100 - 8 - 2
        {333, 10, 30, 3.003003f}, // trunc(30.03)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        scroll->SetContentSize(100, c.content);
        scroll->SetContentOffset(0, c.offset);
        // The bar is laid out during Update; a step of 0 refreshes it without moving the content.
        scroll->Update(0);
        EXPECT_TRUE(bar->_visible);
        EXPECT_EQ(bar->GetWidth(), 8);
        EXPECT_EQ(bar->GetHeight(), c.height);
        EXPECT_NEAR(bar->GetMarginY(), c.top, 1e-3);
        EXPECT_EQ(bar->GetX(), 100 - 8);  // against the right edge
    }
    scroll->SetContentSize(100, 80);
    scroll->Update(0);
    EXPECT_FALSE(bar->_visible);
}

TEST_F(PhoneScroll, ThePhonesBarIsNarrowerAndAtLeastFourLong)
{
    scroll->ShowScrollbar(true);
    scroll->_scrollbarInset = 3;
    scroll->SetContentSize(100, 100000);
    scroll->Update(0);
    _QNGUIStretchedImage* bar = scroll->GetScrollbar();
    EXPECT_EQ(bar->GetWidth(), 5);
    EXPECT_EQ(bar->GetHeight(), 4);
    EXPECT_EQ(bar->GetX(), 100 - 5 - 3);
    scroll->SetScrollbarInFront(false);
    EXPECT_EQ(scroll->GetUsableWidth(), 100 - 5 - 3);
}

// The lane is 10 wide on a tablet although the bar itself is 8, plus the inset: 100 - 10 - 4 = 86.
// No content is set here, so the lane is reserved by the settings alone, not by whether the bar is
// needed.
TEST_F(Scroll, TheUsableWidthLosesTheLaneOnlyForABarNotInFront)
{
    scroll->_scrollbarInset = 4;
    EXPECT_EQ(scroll->GetUsableWidth(), 100);
    scroll->SetAutoScrollbar(true);
    EXPECT_EQ(scroll->GetUsableWidth(), 100);  // in front: drawn over the content
    scroll->SetScrollbarInFront(false);
    EXPECT_EQ(scroll->GetUsableWidth(), 100 - 10 - 4);
    EXPECT_EQ(scroll->GetUsableHeight(), 100 - 10 - 4);
    scroll->SetAutoScrollbar(false);
    EXPECT_EQ(scroll->GetUsableWidth(), 100);
    scroll->ShowScrollbar(true);
    EXPECT_EQ(scroll->GetUsableWidth(), 100 - 10 - 4);
}

// The content size follows the children's extent: a child at 70 with height 60 makes 130, more
// than the view's 100, and the bar appears.
TEST_F(Scroll, TheAutomaticBarShowsExactlyForTallerContent)
{
    scroll->SetAutoScrollbar(true);
    auto* child = new _QNGUIComponent;
    child->SetSize(50, 60);
    scroll->AddSubview(child);
    EXPECT_EQ(scroll->GetContentHeight(), 60);
    EXPECT_FALSE(scroll->IsScrollbarShown());
    child->SetPosition(0, 70);
    scroll->OnLayoutChanged();
    EXPECT_EQ(scroll->GetContentHeight(), 130);
    EXPECT_TRUE(scroll->IsScrollbarShown());
    scroll->SetContentSize(100, 90);
    EXPECT_FALSE(scroll->IsScrollbarShown());
}

// An answer of true consumes the event before the view scrolls. With false, states 0, 1 and 2 each
// apply their delta: 3 x 30 = 90.
TEST_F(Scroll, AGestureCallbackAnsweringTrueKeepsTheWholeGesture)
{
    struct Owner
    {
        bool Take(_QNGUIComponent*) { return take; }
        bool take = true;
    } owner;
    scroll->SetContentSize(100, 1000);
    scroll->SetGestureCallback(new _QNDefaultTouchCallback<Owner>(&owner, &Owner::Take));
    for (int state : {0, 1, 1, 2})
        EXPECT_TRUE(scroll->OnGesture(state, 50, 50, 0, -30));
    EXPECT_EQ(scroll->GetOffsetY(), 0);

    owner.take = false;
    for (int state : {0, 1, 2})
        scroll->OnGesture(state, 50, 50, 0, -30);
    EXPECT_EQ(scroll->GetOffsetY(), 90);

    // Through the GUI root's walk, as a wheel would deliver it.
    Frame();
    EXPECT_TRUE(gui.GetLayer(kLayerDialog)->HandleGesture(0, 50, 50, 0, 20));
    EXPECT_EQ(scroll->GetOffsetY(), 70);

    scroll->SetVerticalScroll(false);
    // An axis that may not scroll leaves the gesture unconsumed.
    EXPECT_FALSE(scroll->OnGesture(0, 50, 50, 0, -30));
}

// ---- mends ----

TEST_F(Scroll, TwoDragEventsAtOneInstantKeepThePreviousVelocity)
{
    scroll->SetContentSize(100, 1000);
    Flick(30, 0.01f);
    ASSERT_NEAR(scroll->GetDragVelocityY(), 3000, 1);
    _QNInputManager::Touch touch = At(50, 150);
    touch.deltaY = -20;
    scroll->DragMoved(&touch);  // no time has passed
    EXPECT_TRUE(std::isfinite(scroll->GetDragVelocityY()));
    EXPECT_NEAR(scroll->GetDragVelocityY(), 3000, 1);
    EXPECT_EQ(scroll->GetOffsetY(), 50);
}

TEST_F(Scroll, ALongFrameStopsTheMotionInsteadOfReversingIt)
{
    scroll->SetContentSize(100, 1000);
    Flick(30, 0.01f);
    // The unclamped factor of -0.2 would turn 3000 into -600 and send the content backwards.
    scroll->Update(0.6f);  // 1 - 2 x 0.6 < 0
    EXPECT_EQ(scroll->GetDragVelocityY(), 0);
    Release();

    scroll->SetContentOffset(0, 500);
    Flick(30, 0.01f);
    Release();
    scroll->Update(0.6f);  // 1 - friction x 0.6 < 0
    EXPECT_EQ(scroll->GetInertiaY(), 0);
    // 500 + 30 from the drag itself; the long frame adds no coasting distance.
    EXPECT_EQ(scroll->GetOffsetY(), 530);
}
