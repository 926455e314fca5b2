/*
 * Runs GUI animations through the root's own frame step and then through its shutdown. The
 * manager's global slot must be filled while the root lives and null once it is gone. Frame time
 * must reach an animation only while the root is active, and shortened when clamping is on.
 * Components may outlive the root, and tearing either down must not report an unfinished animation
 * as completed.
 */
#include "CoreFixture.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIComponent.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIRotateAnimation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The callbacks keep a pointer to this counter, so it must outlive every animation that was given
// one.
struct CompletionCount
{
    int calls = 0;
    void Done(void*) { ++calls; }
    _QNCallback* Callback() { return new _QNDefaultCallback<CompletionCount>(this, &CompletionCount::Done); }
};

TEST_F(CoreTest, AnimationManagerLivesWithTheRoot)
{
    EXPECT_NE(g_QNGUIAnimationManager, nullptr);
    core.reset();
    EXPECT_EQ(g_QNGUIAnimationManager, nullptr);
}

TEST_F(CoreTest, AnimationsAdvanceWhileActiveByTheClampedStep)
{
    struct Case
    {
        bool clamp, active;
        float remaining;  // of a 1 s move after one 0.2 s frame
    };
    // A clamped 0.2 s frame counts as 0.05 s, leaving about 0.95 of the move; unclamped it leaves
    // about 0.8. The extra 0.0001 is part of the expected value, since the comparison allows only
    // 1e-5.
    const Case cases[] = {
        {true, true, 1.0f - 0.05f + 0.0001f},
        {false, true, 1.0f - 0.2f + 0.0001f},
        {false, false, 1.0f},  // not even started
    };
    for (const Case& c : cases)
    {
        core->SetClamped(c.clamp);
        core->SetActive(c.active);
        _QNGUIComponent component;
        _QNGUIMoveAnimation* move = component.MoveTo(nullptr, 10, 10, 1);
        core->Update(0.2f);
        EXPECT_NEAR(move->GetRemaining(), c.remaining, 1e-5f) << c.clamp << c.active;
        EXPECT_EQ(move->IsStarted(), c.active);
    }
}

TEST_F(CoreTest, ShutdownWithRunningAnimationsIsClean)
{
    // Components outlive the animation manager at shutdown, as the layers do.
    auto parent = std::make_unique<_QNGUIComponent>();
    auto* child = new _QNGUIComponent();
    parent->AddSubview(child);
    CompletionCount done;
    parent->MoveTo(done.Callback(), 50, 50, 1);
    child->FadeOut(done.Callback(), true, 1);
    _QNGUIPulseAnimation* pulse = child->Pulse();
    pulse->_period = 0.5f;
    pulse->_pulseScale = true;
    child->RotateTo(done.Callback(), -1)->_speed = 90;
    core->Update(0.1f);
    // Added after the last update, so shutdown meets an animation that has not run yet beside
    // those under way.
    parent->ResizeTo(done.Callback(), 5, 5, 1);  // still pending
    core->SaveState();
    core.reset();
    // The components go after the root but before the counter, which is declared later than the
    // parent and would otherwise be destroyed first.
    parent.reset();
    EXPECT_EQ(done.calls, 0);
}

}  // namespace
