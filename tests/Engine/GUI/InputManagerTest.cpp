/*
 * Tests how touches, keys, gestures and drawing travel through the GUI root and the input manager.
 * Many tests hand a script to Run, which records touches with OnTouch and sends each accepted
 * batch on with DispatchTouches; the probes write what reaches them into one shared log, whose
 * exact order is compared. Tests about the touch records call OnTouch directly, because a record
 * changes there before a component hears of the touch.
 */
#include "InputProbe.h"
#include "QNKeyCode.h"

#include <GLES2/gl2.h>

namespace {

using InputManager = InputScene;

TEST_F(InputManager, TwoTouchSlots)
{
    Probe* a = Add("a", 0, 0, 100, 100);
    a->_sharedTouches = true;  // takes every finger, so none is captured alone
    a->_exclusiveTouch = false;
    // Each step is its own batch. The first two fingers fill both records, so the third is refused
    // and not dispatched.
    Run({"b1 10 10", "b2 20 20", "b3 30 30"});
    EXPECT_EQ(Log(), "a:down, a:down, refused");
    EXPECT_EQ(input.GetActiveTouchCount(), 2u);
    log.clear();
    // Lifting finger 1 frees a record, which lets finger 3 in. The last step lifts both remaining
    // fingers in a single batch.
    Run({"e1", "b3 30 30", "e2 e3"});
    EXPECT_EQ(Log(), "a:up-in, a:down, a:up-in, a:up-out");
    EXPECT_EQ(input.GetActiveTouchCount(), 0u);
}

TEST_F(InputManager, CancelThenDispatchOfEndedFreesBothRecords)
{
    Probe* a = Add("a", 0, 0, 100, 100);
    a->_exclusiveTouch = false;
    Run({"b1 10 10", "b2 200 150"});
    ASSERT_EQ(input.GetActiveTouchCount(), 2u);
    // A cancel names no finger, so a null touch is accepted here although a null began is refused.
    // The ended dispatch has to follow before the records are checked; Run makes the same two
    // calls for "c".
    EXPECT_TRUE(input.OnTouch(kTouchCancelled, nullptr, 0, 0));
    input.DispatchTouches(kTouchEnded);
    EXPECT_EQ(input.GetActiveTouchCount(), 0u);
    for (int i = 0; i < _QNInputManager::kMaxTouches; ++i)
    {
        EXPECT_EQ(input.GetRecord(i).platformTouch, nullptr);
        EXPECT_EQ(input.GetRecord(i).phase, kTouchIdle);
        EXPECT_TRUE(input.GetRecord(i).owners.empty());
    }
    // The platform may still report the fingers lifting: they have no record any more.
    EXPECT_FALSE(input.OnTouch(kTouchEnded, &fingers[1], 0, 0));
    EXPECT_FALSE(input.OnTouch(kTouchMoved, &fingers[2], 5, 5));
}

TEST_F(InputManager, RepeatedBeganReusesTheRecordHoldingTheTouch)
{
    // Finger 1 takes the first record, finger 2 the second; finger 1 ends, so the first record is
    // free and comes first when finger 2 is reported as began again.
    Add("a", 0, 0, 320, 200)->_exclusiveTouch = false;
    Run({"b1 10 10", "b2 20 20", "e1"});
    ASSERT_EQ(input.GetRecord(1).platformTouch, &fingers[2]);
    ASSERT_TRUE(input.OnTouch(kTouchBegan, &fingers[2], 40, 50));
    // Taking the free first record would leave finger 2 in both, giving a count of 2 and no room
    // for finger 3.
    EXPECT_EQ(input.GetRecord(0).platformTouch, nullptr);
    EXPECT_EQ(input.GetRecord(1).startX, 40);
    EXPECT_EQ(input.GetRecord(1).y, 50);
    input.DispatchTouches(kTouchBegan);
    EXPECT_EQ(input.GetActiveTouchCount(), 1u);
    // So another finger still finds a record.
    EXPECT_TRUE(input.OnTouch(kTouchBegan, &fingers[3], 60, 60));
}

TEST_F(InputManager, TouchesWithoutARecordAreRefused)
{
    EXPECT_FALSE(input.OnTouch(kTouchMoved, &fingers[1], 1, 1));
    EXPECT_FALSE(input.OnTouch(kTouchEnded, &fingers[1], 1, 1));
    EXPECT_FALSE(input.OnTouch(kTouchBegan, nullptr, 1, 1));
    // A phase value the manager does not know is refused even though the finger pointer is valid.
    EXPECT_FALSE(input.OnTouch(7, &fingers[1], 1, 1));
    // Moves keep the start point and report their own step.
    ASSERT_TRUE(input.OnTouch(kTouchBegan, &fingers[1], 10, 20));
    ASSERT_TRUE(input.OnTouch(kTouchMoved, &fingers[1], 15, 18));
    ASSERT_TRUE(input.OnTouch(kTouchMoved, &fingers[1], 11, 30));
    const _QNInputManager::Touch& t = input.GetRecord(0);
    EXPECT_EQ(t.startX, 10);
    EXPECT_EQ(t.startY, 20);
    // The step is measured from the previous move, not from the start: 11 - 15 = -4 across and 30
    // - 18 = 12 down.
    EXPECT_EQ(t.deltaX, -4);
    EXPECT_EQ(t.deltaY, 12);
}

TEST_F(InputManager, ForgottenTouchesReachNothing)
{
    Probe* a = Add("a", 0, 0, 100, 100);
    Run({"b1 10 10"});
    EXPECT_EQ(input.GetComponentTouches(a).size(), 1);
    EXPECT_EQ(input.GetComponentTouches(floor).size(), 0);
    input.ForgetTouches();  // a screen switch
    EXPECT_EQ(input.GetComponentTouches(a).size(), 0);
    // Finger 1 has no record now, so Run logs two refusals, dispatches nothing, and a gets no up
    // event.
    Run({"m1 20 20", "e1"});
    EXPECT_EQ(Log(), "a:down, refused, refused");
    // The capture ended with the touch: new touches are accepted.
    Run({"b2 10 10", "e2"});
    EXPECT_EQ(Log(), "a:down, refused, refused, a:down, a:up-in");
}

TEST_F(InputManager, DyingComponentLeavesTheOwnerSets)
{
    Probe* a = Add("a", 0, 0, 100, 100);
    a->_exclusiveTouch = false;
    Run({"b1 10 10"});
    ASSERT_EQ(input.GetRecord(0).owners.size(), 1u);
    a->RemoveFromParent();
    delete a;
    // The record outlives its owner, but must not keep a pointer to the deleted component.
    EXPECT_TRUE(input.GetRecord(0).owners.empty());
    Run({"e1"});
    // The lift then goes to the floor, which never saw the finger go down.
    EXPECT_EQ(Log(), "a:down, floor:up-in");
}

TEST_F(InputManager, ShakeIsKeyFiveAndKeysWithoutTakersEndFalse)
{
    input.OnShake();
    EXPECT_EQ(Log(), "floor:key 5");
    floor->RemoveFromParent();
    delete floor;
    EXPECT_FALSE(gui.HandleKey(kKeyClose));
}

TEST_F(InputManager, RootSkipsHiddenAndDisabledLayersAndAnswersNothingBeforeStart)
{
    Add("a", 0, 0, 100, 100);
    gui.GetLayer(kLayerDialog)->_visible = false;
    Run({"b1 10 10", "e1", "key 3"});
    gui.GetLayer(kLayerDialog)->_visible = true;
    gui.GetLayer(kLayerDialog)->_enabled = false;
    Run({"b1 10 10", "e1", "key 3", "pan 0 10 10 0 40"});
    // The first three entries come from the hidden layer, the other four from the disabled one.
    // The probe a appears in neither part.
    EXPECT_EQ(Log(), "floor:down, floor:up-in, floor:key 3, floor:down, floor:up-in, floor:key 3, floor:gesture 0 0 40");

    // Input is routed through g_QNGUI, so swapping in a root that was not started sends the whole
    // script there.
    _QNGUI idle;
    g_QNGUI = &idle;
    log.clear();
    Run({"b1 10 10", "e1", "key 3", "pan 0 10 10 0 40"});
    // There is no "refused" either: the manager still records the touches, they just reach no
    // component.
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(idle.HandleKey(kKeyReturn));
    EXPECT_FALSE(idle.HandleGesture(0, 1, 1, 0, 0));
    EXPECT_EQ(idle.GetLayer(0), nullptr);
    // idle dies at the end of this test, so the global must stop pointing at it first.
    g_QNGUI = &gui;
}

TEST_F(InputManager, AppendOutsideTheThreeLayersIsFatal)
{
    auto* c = new _QNGUIComponent();
    // The death test runs Append in a child process, so c is still unattached here and can be
    // appended for real below. Layer 3 is one past the last valid index, 2.
    EXPECT_DEATH(gui.Append(c, 3), "0 <= layer && layer < _layers.size\\(\\).*Append.*QNGUI");
    EXPECT_DEATH(gui.Append(c, -1), "0 <= layer && layer < _layers.size\\(\\)");
    gui.Append(c, kLayerOverlay);
    EXPECT_EQ(gui.GetLayer(kLayerOverlay)->GetSubview(0), c);
}

TEST_F(InputManager, RootDrawsVisibleLayersBottomFirstThroughTheRenderer)
{
    auto colour = [&](int layer, float r, float g, float b) {
        auto* c = new _QNGUIComponent();
        c->SetSize(100, 100);
        c->SetBackgroundColor(r, g, b, 255);
        gui.Append(c, layer);
    };
    colour(kLayerScreen, 255, 0, 0);
    colour(kLayerDialog, 0, 255, 0);
    gui.Update(0);
    ASSERT_NE(g_QNRenderer, nullptr);
    g_QNRenderer->DrawFrame();
    EXPECT_EQ(host.Pixel(50, 50), (std::vector<int>{0, 255, 0, 255}));
    gui.GetLayer(kLayerDialog)->_visible = false;
    // No Update comes in between: hiding a layer takes effect at the next draw, and the red below
    // shows through.
    g_QNRenderer->DrawFrame();
    EXPECT_EQ(host.Pixel(50, 50), (std::vector<int>{255, 0, 0, 255}));
}

}  // namespace
