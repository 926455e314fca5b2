/*
 * Tests that touch, key, timer and gesture walks survive handlers that delete, add or reorder the
 * components being walked. Each test builds a small window in the dialog layer, arms one component
 * with a destructive handler, and runs a script over it. The log then shows who was still asked
 * after the damage. A Wrecker's handlers write nothing to the log, so the armed event is missing
 * from the expected text.
 */
#include "InputProbe.h"

#include <functional>

namespace {

// Handlers that tear the tree apart while a walk runs over it. Under AddressSanitizer a walk that
// touches a deleted component or a stale list fails the test.
struct Wrecker
{
    // Kept outside the tree, so deleting components does not destroy the action while it runs.
    std::function<void()> action;
    bool Act(_QNGUIComponent*)
    {
        action();
        return true;
    }
    bool Key(int, _QNGUIComponent*)
    {
        action();
        // False leaves the key untaken, so the walk must go on after the damage; that is the part
        // under test.
        return false;
    }
};

void Destroy(_QNGUIComponent* c)
{
    // Detach first, so that the parent's list does not keep a pointer to the deleted component.
    c->RemoveFromParent();
    delete c;
}

using TreeWalk = InputScene;

TEST_F(TreeWalk, TapCallbackClosesItsWindow)
{
    for (bool viaDown : {false, true})
    {
        log.clear();
        Probe* window = Add("window", 0, 0, 200, 100);
        Probe* button = Add("button", 10, 10, 50, 20, window);
        Add("other", 100, 10, 50, 20, window);
        Wrecker wreck{[&] { Destroy(window); }};
        auto* callback = new _QNDefaultTouchCallback<Wrecker>(&wreck, &Wrecker::Act);
        if (viaDown)
            button->SetTouchDownCallback(callback);
        else
            button->SetTouchUpInsideCallback(callback);
        Run({"b1 20 20", "e1"});
        EXPECT_EQ(gui.GetLayer(kLayerDialog)->GetSubviewCount(), 0);
        // With the down handler the window is gone before the lift, which then falls to the floor.
        // With the up handler only the button's own down is logged.
        EXPECT_EQ(Log(), viaDown ? "floor:up-in" : "button:down");
        EXPECT_EQ(input.GetActiveTouchCount(), 0u);
    }
}

TEST_F(TreeWalk, KeyCallbackDeletesItselfAndItsSiblings)
{
    Probe* window = Add("window", 0, 0, 200, 100);
    Add("first", 0, 0, 10, 10, window);
    Probe* middle = Add("middle", 20, 0, 10, 10, window);
    Add("top", 40, 0, 10, 10, window);
    Wrecker wreck{[&] { window->RemoveAllSubviews(true); }};
    middle->SetKeyPressCallback(new _QNDefaultKeyPressCallback<Wrecker>(&wreck, &Wrecker::Key));
    // Later siblings are asked first: top answers, then middle deletes all three, itself included.
    Run({"key 3"});
    // "first" died before its turn and is skipped; the window itself still answers.
    EXPECT_EQ(Log(), "top:key 3, window:key 3, floor:key 3");
    EXPECT_EQ(window->GetSubviewCount(), 0);
}

TEST_F(TreeWalk, HandlersAddingAndMovingSiblingsDuringAWalk)
{
    Probe* window = Add("window", 0, 0, 200, 100);
    Probe* a = Add("a", 0, 0, 100, 100, window);
    Probe* b = Add("b", 0, 0, 100, 100, window);
    b->answer = false;
    Wrecker wreck{[&] {
        Add("late", 0, 0, 100, 100, window);
        window->SendSubviewToBack(a);
        window->BringSubviewToFront(b);
    }};
    b->SetKeyPressCallback(new _QNDefaultKeyPressCallback<Wrecker>(&wreck, &Wrecker::Key));
    Run({"key 3"});
    // The walk goes on over the list as it stood when it began.
    EXPECT_EQ(Log(), "a:key 3, window:key 3, floor:key 3");
    EXPECT_EQ(window->GetSubviewCount(), 3);
}

TEST_F(TreeWalk, HoldTimerDeletesItsComponentAndALaterSibling)
{
    Probe* window = Add("window", 0, 0, 200, 100);
    Probe* held = Add("held", 0, 0, 50, 50, window);
    Probe* later = Add("later", 100, 0, 50, 50, window);
    held->HoldTimer(0.1f, false);
    Wrecker wreck{[&] {
        Destroy(held);
        Destroy(later);
    }};
    held->SetTimerCallback(new _QNDefaultTouchCallback<Wrecker>(&wreck, &Wrecker::Act), 0.1f, false);
    // A hold of 0.2 s is 12 frames of 1/60 s, so updates keep running after the 0.1 s timer has
    // deleted both components.
    Run({"b1 10 10", "hold 0.2"});
    EXPECT_EQ(window->GetSubviewCount(), 0);
    Run({"e1"});
    // The lift goes to the window, which had not received the down.
    EXPECT_EQ(Log(), "held:down, window:up-in");
}

TEST_F(TreeWalk, UpdateOfAChildDeletesItsParent)
{
    Probe* window = Add("window", 0, 0, 200, 100);
    Probe* child = Add("child", 0, 0, 50, 50, window);
    Add("sibling", 60, 0, 50, 50, window);
    Wrecker wreck{[&] { Destroy(window); }};
    // The timer fires inside the child's update and removes the window that contains it, with a
    // sibling still in the window's list.
    child->SetTimerCallback(new _QNDefaultTouchCallback<Wrecker>(&wreck, &Wrecker::Act), 0.1f, true);
    Run({"b1 10 10", "hold 0.2", "e1"});
    EXPECT_EQ(gui.GetLayer(kLayerDialog)->GetSubviewCount(), 0);
    EXPECT_EQ(Log(), "child:down, floor:up-in");
}

TEST_F(TreeWalk, GestureHandlerDeletesTheComponentsAboveIt)
{
    struct Vanishing : Probe
    {
        using Probe::Probe;
        std::function<void()> onGesture;
        bool OnGesture(int state, float x, float y, float tx, float ty) override
        {
            // Log first: onGesture deletes the window that holds this component, so no member may
            // be used after it.
            Probe::OnGesture(state, x, y, tx, ty);
            onGesture();
            return false;
        }
    };
    Probe* window = Add("window", 0, 0, 200, 100);
    auto* inner = new Vanishing(log, "inner", 0, 0, 100, 100);
    window->AddSubview(inner);
    inner->onGesture = [&] { Destroy(window); };
    Run({"pan 0 10 10 0 -40"});
    // The deleted window has no entry, yet the gesture still carries on to the floor in the layer
    // below.
    EXPECT_EQ(Log(), "inner:gesture 0 0 -40, floor:gesture 0 0 -40");
}

TEST_F(TreeWalk, ReplacingTheRunningCallbackFromInsideIt)
{
    Probe* button = Add("button", 0, 0, 100, 100);
    Wrecker wreck;
    // Clears the callback while its own Act is still running, so the caller must not rely on it
    // staying set.
    wreck.action = [&] { button->SetTouchUpInsideCallback(nullptr); };
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<Wrecker>(&wreck, &Wrecker::Act));
    Run({"b1 10 10", "e1", "b1 10 10", "e1"});
    // The second tap finds no up callback, so again only the down is logged.
    EXPECT_EQ(Log(), "button:down, button:down");
}

}  // namespace
