#include "QNCallback.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIComponent.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIResizeAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Counts completions and may act on them (delete the target, start another animation).
struct Completion
{
    int calls = 0;
    std::vector<_QNGUIBaseAnimation*> arguments;
    std::function<void()> then;
    void Done(void* animation)
    {
        ++calls;
        arguments.push_back(static_cast<_QNGUIBaseAnimation*>(animation));
        if (then)
            then();
    }
    _QNCallback* Callback() { return new _QNDefaultCallback<Completion>(this, &Completion::Done); }
};

// Animations need no drawing: the manager, plain components and the frame step.
struct Animations : ::testing::Test
{
    _QNGUIAnimationManager manager;
    std::vector<std::unique_ptr<_QNGUIComponent>> owned;

    void SetUp() override { g_QNGUIAnimationManager = &manager; }
    void TearDown() override
    {
        owned.clear();  // components first: they stop their animations in the live manager
        g_QNGUIAnimationManager = nullptr;
    }

    _QNGUIComponent* Component(float x = 0, float y = 0)
    {
        owned.push_back(std::make_unique<_QNGUIComponent>());
        owned.back()->SetSize(40, 20);
        owned.back()->SetPosition(x, y);
        return owned.back().get();
    }
    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            manager.Update(dt);
    }
};

TEST_F(Animations, DefaultDelayTakesItsShareOfTheFirstFrameSoAHalfSecondEndsOnTheSixthTenth)
{
    _QNGUIComponent* c = Component();
    Completion done;
    _QNGUIMoveAnimation* move = c->MoveTo(done.Callback(), 100, 0, 0.5f);
    manager.Update(0.1f);
    EXPECT_NEAR(move->GetRemaining(), 0.4001f, 1e-6f);
    Frames(4, 0.1f);
    EXPECT_EQ(done.calls, 0);
    EXPECT_GT(c->GetMarginX(), 99.0f);  // nearly there, not finished
    manager.Update(0.1f);
    EXPECT_EQ(done.calls, 1);
    ASSERT_EQ(done.arguments.size(), 1u);
    EXPECT_EQ(done.arguments[0], move);
    EXPECT_FLOAT_EQ(c->GetMarginX(), 100.0f);
    EXPECT_EQ(manager.GetRunningCount(), 0u);  // deleted in the frame it finished
    EXPECT_EQ(c->_animationCount, 0);
}

TEST_F(Animations, ZeroDurationAppliesTheEndAndCompletesOnTheFirstUpdate)
{
    struct Case
    {
        const char* name;
        std::function<void(_QNGUIComponent*, _QNCallback*)> start;
        std::function<bool(_QNGUIComponent*)> atEnd;
    };
    const Case cases[] = {
        {"move", [](_QNGUIComponent* c, _QNCallback* cb) { c->MoveTo(cb, 30, 40, 0); },
         [](_QNGUIComponent* c) { return c->GetMarginX() == 30 && c->GetMarginY() == 40; }},
        {"fade", [](_QNGUIComponent* c, _QNCallback* cb) { c->FadeOut(cb, true, 0); },
         [](_QNGUIComponent* c) { return c->GetAlpha() == 0; }},
        {"scale", [](_QNGUIComponent* c, _QNCallback* cb) { c->ScaleTo(cb, 2, 0); },
         [](_QNGUIComponent* c) { return c->GetScaleX() == 2 && c->GetScaleY() == 2; }},
        {"resize", [](_QNGUIComponent* c, _QNCallback* cb) { c->ResizeTo(cb, 7, 9, 0); },
         [](_QNGUIComponent* c) { return c->GetWidth() == 7 && c->GetHeight() == 9; }},
    };
    for (const Case& k : cases)
    {
        _QNGUIComponent* c = Component();
        Completion done;
        k.start(c, done.Callback());
        EXPECT_FALSE(k.atEnd(c)) << k.name;
        manager.Update(0.01f);
        EXPECT_TRUE(k.atEnd(c)) << k.name;
        EXPECT_EQ(done.calls, 1) << k.name;
        EXPECT_EQ(manager.GetRunningCount(), 0u) << k.name;
    }
}

TEST_F(Animations, WithoutADurationTheStartValueHoldsAndNothingCompletes)
{
    _QNGUIComponent* c = Component(5, 6);
    Completion done;
    _QNGUIMoveAnimation* move = c->MoveTo(done.Callback(), 100, 100, 1);
    move->SetDuration(-1);
    _QNGUIColorAnimation* fade = c->ColorTo();
    fade->_animateAlpha = true;
    fade->_endAlpha = 0;
    c->SetPosition(50, 60);  // the start is taken when the animation starts, not when it is made
    Frames(100, 0.1f);
    EXPECT_FLOAT_EQ(c->GetMarginX(), 50);
    EXPECT_FLOAT_EQ(c->GetMarginY(), 60);
    EXPECT_FLOAT_EQ(c->GetAlpha(), 255);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(manager.GetRunningCount(), 2u);
}

TEST_F(Animations, SecondMoveCancelsTheFirstWhereItStands)
{
    _QNGUIComponent* c = Component();
    Completion first, second;
    c->MoveTo(first.Callback(), 100, 0, 1);
    Frames(5, 0.1f);
    const float stoppedAt = c->GetMarginX();
    ASSERT_GT(stoppedAt, 0);
    ASSERT_LT(stoppedAt, 100);
    _QNGUIMoveAnimation* next = c->MoveTo(second.Callback(), stoppedAt, 50, 1);
    manager.Update(0.0001f);  // starts: the start is where the first move stopped
    EXPECT_FLOAT_EQ(next->_start[0], stoppedAt);
    EXPECT_FLOAT_EQ(next->_start[1], 0);
    EXPECT_FLOAT_EQ(c->GetMarginX(), stoppedAt);
    Frames(11, 0.1f);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_FLOAT_EQ(c->GetMarginX(), stoppedAt);
    EXPECT_FLOAT_EQ(c->GetMarginY(), 50);
}

TEST_F(Animations, StoppingAMoveWithFinishRestoresItsStartWithoutCompletion)
{
    for (bool finish : {true, false})
    {
        _QNGUIComponent* c = Component(10, 20);
        Completion done;
        c->MoveTo(done.Callback(), 110, 120, 1);
        Frames(4, 0.1f);
        const float x = c->GetMarginX(), y = c->GetMarginY();
        ASSERT_GT(x, 10);
        manager.StopAnimation(c, kAnimationAll, finish);
        if (finish)
        {
            EXPECT_FLOAT_EQ(c->GetMarginX(), 10);
            EXPECT_FLOAT_EQ(c->GetMarginY(), 20);
        }
        else
        {
            EXPECT_FLOAT_EQ(c->GetMarginX(), x);
            EXPECT_FLOAT_EQ(c->GetMarginY(), y);
        }
        EXPECT_EQ(c->_animationCount, 0);
        Frames(20, 0.1f);
        EXPECT_EQ(done.calls, 0) << finish;
        EXPECT_EQ(manager.GetRunningCount(), 0u);
    }
}

TEST_F(Animations, StoppingMatchesTheKindAndCancelsWhatHasNotJoinedYet)
{
    _QNGUIComponent* c = Component();
    _QNGUIComponent* other = Component();
    Completion move, scale, otherMove;
    c->MoveTo(move.Callback(), 100, 0, 1);
    c->ScaleTo(scale.Callback(), 2, 1);
    other->MoveTo(otherMove.Callback(), 100, 0, 1);
    // Still pending: cancelled even though finish is asked.
    manager.StopAnimation(c, kAnimationMove, true);
    Frames(15, 0.1f);
    EXPECT_EQ(move.calls, 0);
    EXPECT_FLOAT_EQ(c->GetMarginX(), 0);
    EXPECT_EQ(scale.calls, 1);
    EXPECT_EQ(otherMove.calls, 1);
}

TEST_F(Animations, StoppedPulseRestoresScaleBrightnessAndMultiplier)
{
    _QNGUIComponent* c = Component();
    c->SetScaleXY(1.5f, 0.5f);
    c->SetBrightness(0.1f);
    c->SetColorMultiplier(0.9f, 0.8f, 0.7f, 0.6f);
    _QNGUIPulseAnimation* pulse = c->Pulse();
    pulse->_period = 1;
    pulse->_pulseScale = pulse->_pulseTint = pulse->_pulseBrightness = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.5f;
    pulse->_colorAmplitude = 0.5f;
    pulse->_brightnessAmplitude = 0.2f;
    Frames(3, 0.1f);
    ASSERT_NE(c->GetScaleX(), 1.5f);
    ASSERT_NE(c->GetColorMultiplier()[0], 0.9f);
    c->StopPulse();
    EXPECT_FLOAT_EQ(c->GetScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(c->GetScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(c->GetBrightness(), 0.1f);
    const float* m = c->GetColorMultiplier();
    EXPECT_FLOAT_EQ(m[0], 0.9f);
    EXPECT_FLOAT_EQ(m[1], 0.8f);
    EXPECT_FLOAT_EQ(m[2], 0.7f);
    EXPECT_FLOAT_EQ(m[3], 0.6f);

    // A new pulse finishes a running one first, so it starts from the true values too.
    _QNGUIPulseAnimation* first = c->Pulse();
    first->_period = 1;
    first->_pulseScale = true;
    first->_scaleAmplitude[0] = first->_scaleAmplitude[1] = 1;
    Frames(3, 0.1f);
    _QNGUIPulseAnimation* second = c->Pulse();
    EXPECT_FLOAT_EQ(c->GetScaleX(), 1.5f);
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(second->IsDone());
}

TEST_F(Animations, PulseFollowsItsTrianglePausesAndGroups)
{
    _QNGUIComponent* c = Component();
    _QNGUIPulseAnimation* pulse = c->Pulse();
    pulse->_period = 1;
    pulse->_pause = 0.5f;
    pulse->_pulsesPerGroup = 2;
    pulse->_groupPause = 2;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.5f;
    // Scale after each quarter-second step (a pulse counts whole frames, the start delay's share
    // included): a pulse (up, top, down, rest); the pause of 0.5 s, which
    // ends in the middle of the second step, from where the second pulse runs on that step's
    // whole time; after the second pulse of the group the group pause of 2 s (and the pulse pause
    // after it); then the next group.
    const float expected[] = {1.25f, 1.5f, 1.25f, 1.0f, 1.0f, 1.25f, 1.5f, 1.25f, 1.0f, 1.0f,
                              1.0f,  1.0f, 1.0f,  1.0f, 1.0f, 1.0f,  1.0f, 1.25f, 1.5f, 1.25f};
    int step = 0;
    for (float scale : expected)
    {
        manager.Update(0.25f);
        EXPECT_NEAR(c->GetScaleX(), scale, 1e-5f) << "step " << step++;
    }
}

TEST_F(Animations, PulseStandsStillWhereNobodySeesIt)
{
    const float screen[3] = {_QNGUIComponent::ScreenWidth(), _QNGUIComponent::ScreenHeight(),
                             _QNGUIComponent::ScreenScale()};
    _QNGUIComponent parent;
    _QNGUIComponent* c = new _QNGUIComponent();
    parent.SetSize(100, 100);
    c->SetSize(10, 10);
    parent.AddSubview(c);
    _QNGUIComponent::SetScreen(200, 200, 1);
    c->SetPosition(500, 0);  // off the parent and the screen
    parent.UpdateTransform();
    ASSERT_TRUE(c->IsCulled());
    _QNGUIPulseAnimation* pulse = c->Pulse();
    pulse->_period = 1;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 1;
    Frames(3, 0.1f);
    EXPECT_FLOAT_EQ(c->GetScaleX(), 1);
    EXPECT_FLOAT_EQ(pulse->_phase, 0);
    c->SetPosition(10, 10);
    parent.UpdateTransform();
    Frames(2, 0.1f);
    EXPECT_GT(c->GetScaleX(), 1);
    _QNGUIComponent::SetScreen(screen[0], screen[1], screen[2]);
}

TEST_F(Animations, FadeOfAHiddenComponentWaitsUntilItIsShown)
{
    _QNGUIComponent* c = Component();
    c->_visible = false;
    Completion done;
    _QNGUIColorAnimation* fade = c->FadeOut(done.Callback(), true, 0.15f);
    Frames(20, 0.1f);
    EXPECT_EQ(done.calls, 0);
    EXPECT_FALSE(fade->IsStarted());
    EXPECT_FLOAT_EQ(c->GetAlpha(), 255);
    EXPECT_EQ(manager.GetRunningCount(), 1u);
    c->_visible = true;
    manager.Update(0.1f);
    EXPECT_LT(c->GetAlpha(), 255);
    EXPECT_EQ(done.calls, 0);
    manager.Update(0.1f);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FLOAT_EQ(c->GetAlpha(), 0);
    EXPECT_TRUE(c->_visible);  // a fade does not hide
}

TEST_F(Animations, HideAtEndHidesOnFinishButNotOnASilentStop)
{
    for (bool silent : {false, true})
    {
        _QNGUIComponent* c = Component();
        _QNGUIColorAnimation* fade = c->FadeOut(nullptr, true, 0.2f);
        fade->_hideTargetAtEnd = true;
        manager.Update(0.1f);
        if (silent)
            c->StopAllAnimations();
        else
            manager.Update(0.2f);
        EXPECT_EQ(c->_visible, silent);
        EXPECT_FLOAT_EQ(c->GetAlpha(), silent ? 255 : 0);
    }
}

TEST_F(Animations, CompletionMayDeleteItsTarget)
{
    // The target's other animations stand before and after the finishing one in the list.
    for (bool otherFirst : {true, false})
    {
        auto* c = new _QNGUIComponent();
        Completion other, done;
        auto startOther = [&] { c->FadeOut(other.Callback(), true, 5); };
        if (otherFirst)
            startOther();
        c->MoveTo(done.Callback(), 10, 10, 0.2f);
        if (!otherFirst)
            startOther();
        done.then = [&] { delete c; };
        Frames(3, 0.1f);
        EXPECT_EQ(done.calls, 1);
        manager.Update(0.1f);
        EXPECT_EQ(other.calls, 0);
        EXPECT_EQ(manager.GetRunningCount(), 0u);
    }
}

TEST_F(Animations, DestroyingATargetStopsItsAnimationsSilently)
{
    auto* c = new _QNGUIComponent();
    Completion fade, pending;
    c->FadeOut(fade.Callback(), true, 1);
    manager.Update(0.1f);
    c->ScaleTo(pending.Callback(), 2, 1);  // not joined yet
    delete c;
    Frames(20, 0.1f);
    EXPECT_EQ(fade.calls, 0);
    EXPECT_EQ(pending.calls, 0);
    EXPECT_EQ(manager.GetRunningCount(), 0u);
}

TEST_F(Animations, AnimationStartedByACompletionWaitsForTheNextFrame)
{
    _QNGUIComponent* a = Component();
    _QNGUIComponent* b = Component();
    Completion done;
    done.then = [&] { b->MoveTo(nullptr, 100, 0, 0.0f); };
    a->MoveTo(done.Callback(), 10, 0, 0.1f);
    manager.Update(0.2f);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FLOAT_EQ(b->GetMarginX(), 0);
    EXPECT_EQ(manager.GetPendingCount(), 1u);
    manager.Update(0.01f);
    EXPECT_FLOAT_EQ(b->GetMarginX(), 100);
}

TEST_F(Animations, DelayPostponesTheStartAndItsOvershootCounts)
{
    _QNGUIComponent* c = Component();
    c->SetScale(1);
    _QNGUIScaleAnimation* scale = c->ScaleTo(nullptr, 3, 1);
    scale->SetDelay(0.5f);
    Frames(2, 0.2f);
    EXPECT_FALSE(scale->IsStarted());
    c->SetScale(2);  // captured at the start, after the delay
    manager.Update(0.2f);  // 0.1 s past the delay
    EXPECT_TRUE(scale->IsStarted());
    EXPECT_NEAR(scale->GetRemaining(), 0.9f, 1e-5f);
    EXPECT_NEAR(c->GetScaleX(), 2.1f, 1e-5f);

    scale->SetDelay(0);
    EXPECT_FLOAT_EQ(scale->GetDelay(), _QNGUIBaseAnimation::kMinDelay);
}

TEST_F(Animations, EasingCurves)
{
    EXPECT_NEAR(EaseRemaining(kEasingOut, 0.5f, 0.15f, 25), 0.28717f, 1e-5f);
    EXPECT_FLOAT_EQ(EaseRemaining(kEasingLinear, 0.3f, 0.15f, 25), 0.3f);
    EXPECT_FLOAT_EQ(EaseRemaining(kEasingSquareRoot, 0.25f, 0.15f, 25), 0.25f);  // ramps only
    EXPECT_FLOAT_EQ(EaseRemaining(kEasingOut, 1, 0.15f, 25), 1);
    EXPECT_FLOAT_EQ(EaseRemaining(kEasingOut, 0, 0.15f, 25), 0);

    // The spring pop: 0 to 1 over a second, past 1.068 at 0.3 s, exactly 1 at the end.
    _QNGUIComponent* c = Component();
    c->SetScale(0);
    _QNGUIScaleAnimation* pop = c->ScaleTo(nullptr, 1, 1);
    pop->_easing = kEasingSpring;
    pop->_p1 = 0.15f;
    pop->_p2 = 7;
    manager.Update(0.3001f);
    EXPECT_NEAR(c->GetScaleX(), 1.0683f, 1e-4f);
    Frames(69, 0.01f);
    EXPECT_NE(c->GetScaleX(), 1.0f);  // still settling
    manager.Update(0.05f);
    EXPECT_EQ(c->GetScaleX(), 1.0f);
    EXPECT_EQ(c->GetScaleY(), 1.0f);
}

TEST_F(Animations, BounceJumpsUpThenSpringsBackBelowAndSettlesOnOne)
{
    _QNGUIComponent* c = Component();
    PlayBounce(c);
    EXPECT_FLOAT_EQ(c->GetScaleX(), 1.05f);
    manager.Update(0.1001f);
    EXPECT_NEAR(c->GetScaleX(), 1.03218f, 1e-4f);
    manager.Update(0.05f);
    EXPECT_NEAR(c->GetScaleY(), 0.97500f, 1e-4f);  // the spring swings past 1
    Frames(4, 0.1f);
    EXPECT_EQ(c->GetScaleX(), 1.0f);
    EXPECT_EQ(c->GetScaleY(), 1.0f);
    PlayBounce(nullptr);
}

TEST_F(Animations, EaseOutMoveIsAheadOfLinearAndResizeStaysLinear)
{
    _QNGUIComponent* c = Component();
    c->MoveTo(nullptr, 100, 0, 1);
    c->ResizeTo(nullptr, 140, 120, 1)->_easing = kEasingOut;  // a resize is linear all the same
    manager.Update(0.5001f);  // half way
    EXPECT_NEAR(c->GetMarginX(), 100 * (1 - 0.28717f), 1e-3f);
    EXPECT_NEAR(c->GetWidth(), 90, 1e-3f);
    EXPECT_NEAR(c->GetHeight(), 70, 1e-3f);
}

TEST_F(Animations, RotationTurnsForEverOrStopsAtItsAngle)
{
    _QNGUIComponent* c = Component();
    _QNGUIRotateAnimation* spin = c->RotateTo(nullptr, -1);
    spin->_speed = 90;
    Frames(5, 0.5f);
    EXPECT_NEAR(c->GetRotation(), 90 * 2.5f, 1e-3f);  // turns by whole frames, like a pulse
    EXPECT_FALSE(spin->IsDone());

    // A stopping wheel: from 360 degrees a second, slowing to rest on 90 degrees.
    Completion done;
    c->SetRotation(0);
    _QNGUIRotateAnimation* wheel = c->RotateTo(done.Callback(), -1);
    wheel->_stopAtAngle = true;
    wheel->_startSpeed = 360;
    wheel->_endSpeed = 0;
    wheel->_angleToGo = 90;
    wheel->_finalAngle = 90;
    EXPECT_TRUE(spin->IsDone());  // replaced
    int frames = 0;
    while (done.calls == 0 && frames < 600)
    {
        manager.Update(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(done.calls, 1);
    EXPECT_FLOAT_EQ(c->GetRotation(), 90);
    // The ramp (speed^2 / (2 x |90 + 3|)) lasts about 0.52 s.
    EXPECT_NEAR(frames / 60.0f, 0.52f, 0.05f);

    // With a duration it ends there and keeps the rotation it reached.
    _QNGUIRotateAnimation* timed = c->RotateTo(nullptr, 1);
    timed->_speed = -45;
    Frames(30, 0.1f);
    EXPECT_EQ(manager.GetRunningCount(), 0u);
    EXPECT_NEAR(c->GetRotation(), 45, 0.01f);
}

TEST_F(Animations, ColourChannelsAndWhatASilentStopPutsBack)
{
    _QNGUIComponent* c = Component();
    c->SetColor(0, 100, 200, 255);
    c->SetSaturation(-1);
    float corners[16] = {0};
    c->SetCornerColors(corners);
    _QNGUIColorAnimation* tint = c->ColorTo();
    tint->_animateColor = tint->_animateSaturation = tint->_animateCorners = true;
    const float endColor[4] = {200, 100, 0, 55};
    std::copy(endColor, endColor + 4, tint->_endColor);
    tint->_endSaturation = 1;
    std::fill(tint->_endCorners, tint->_endCorners + 16, 100.0f);
    tint->SetDuration(1);
    manager.Update(0.5001f);
    EXPECT_NEAR(c->GetOwnColor().r, 100, 1e-3f);
    EXPECT_NEAR(c->GetOwnColor().a, 155, 1e-3f);
    EXPECT_NEAR(c->GetSaturation(), 0, 1e-4f);
    EXPECT_NEAR(c->GetCornerColors()[5], 50, 1e-3f);
    c->StopAllAnimations();
    EXPECT_FLOAT_EQ(c->GetOwnColor().r, 0);
    EXPECT_FLOAT_EQ(c->GetOwnColor().b, 200);
    EXPECT_FLOAT_EQ(c->GetSaturation(), -1);
    EXPECT_FLOAT_EQ(c->GetCornerColors()[5], 100);  // corner colours go to their end even so
}

TEST_F(Animations, CountFollowsAnimationsThatAreNotDone)
{
    _QNGUIComponent* c = Component();
    _QNGUIMoveAnimation* move = c->MoveTo(nullptr, 1, 1, 1);
    c->FadeIn(nullptr, true, 1);
    EXPECT_EQ(c->_animationCount, 2);
    manager.Remove(move);
    EXPECT_EQ(c->_animationCount, 1);
    move->Cancel();  // a second end changes nothing
    EXPECT_EQ(c->_animationCount, 1);
    move->SetTarget(c);  // the same target again: not counted twice
    EXPECT_EQ(c->_animationCount, 1);
    manager.Update(0.1f);
    EXPECT_EQ(manager.GetRunningCount(), 1u);
    Frames(10, 0.1f);
    EXPECT_EQ(c->_animationCount, 0);
}

// Stopping looks only at the component's own animations: everybody else's keep their order of
// running and finishing, whether the stop comes from outside, from a completion, or from a
// component deleted by a completion.
TEST_F(Animations, StoppingOneComponentLeavesTheOthersInTheirOrder)
{
    enum Stop
    {
        kFromOutside,
        kFromACompletion,
        kByDeletingItInACompletion,
    };
    for (Stop stop : {kFromOutside, kFromACompletion, kByDeletingItInACompletion})
    {
        std::vector<int> finished;
        std::vector<std::unique_ptr<Completion>> completions;
        std::vector<_QNGUIComponent*> targets;
        // Five components, each with a move; the middle one also fades, and is the one stopped.
        auto* middle = new _QNGUIComponent();
        for (int i = 0; i < 5; ++i)
        {
            _QNGUIComponent* c = i == 2 ? middle : Component();
            targets.push_back(c);
            completions.push_back(std::make_unique<Completion>());
            completions.back()->then = [&finished, i] { finished.push_back(i); };
            // Later ones are shorter, but all end in the same frame: the running order decides.
            c->MoveTo(completions.back()->Callback(), 10, 10, 0.45f + 0.01f * (4 - i));
        }
        Completion fade;
        middle->FadeOut(fade.Callback(), true, 5);
        manager.Update(0.1f);
        if (stop == kFromOutside)
        {
            middle->StopAllAnimations();
        }
        else
        {
            // A fade of the first component ends in the next frame and stops (or deletes) the
            // middle one, after its animations had their turn in that frame.
            Completion trigger;
            trigger.then = [&] {
                if (stop == kFromACompletion)
                    middle->StopAllAnimations();
                else
                    delete middle;
            };
            targets[0]->FadeOut(trigger.Callback(), true, 0.05f);
            manager.Update(0.1f);
            ASSERT_EQ(trigger.calls, 1);
        }
        if (stop != kByDeletingItInACompletion)
        {
            EXPECT_FALSE(manager.HasAnimationsOf(middle));
            EXPECT_FLOAT_EQ(middle->GetMarginX(), 0);  // silently finished: back at its start
            EXPECT_FLOAT_EQ(middle->GetAlpha(), 255);
        }
        EXPECT_TRUE(manager.HasAnimationsOf(targets[4]));
        Frames(10, 0.1f);
        EXPECT_EQ(finished, (std::vector<int>{0, 1, 3, 4})) << stop;
        EXPECT_EQ(fade.calls, 0);
        EXPECT_EQ(manager.GetRunningCount(), 0u);
        if (stop != kByDeletingItInACompletion)
            delete middle;
    }
}

// A component stopped twice, or stopped with animations of its own added meanwhile; and an
// animation whose target is set only after it was handed over.
TEST_F(Animations, StoppingFindsWhatTheComponentRunsNowAndOnlyThat)
{
    _QNGUIComponent* c = Component();
    Completion first, second, late;
    c->MoveTo(first.Callback(), 100, 0, 1);
    manager.Update(0.1f);
    c->StopAllAnimations();
    c->StopAllAnimations();  // nothing left to stop
    c->MoveTo(second.Callback(), 0, 50, 0.3f);
    EXPECT_TRUE(manager.HasAnimationsOf(c));

    _QNGUIComponent* d = Component();
    auto* move = new _QNGUIMoveAnimation();
    move->_end[0] = 30;
    move->SetDuration(1);
    move->SetCompletion(late.Callback());
    manager.Add(move);
    move->SetTarget(d);
    manager.Update(0.1f);
    EXPECT_TRUE(manager.HasAnimationsOf(d));
    d->StopAllAnimations();
    EXPECT_FALSE(manager.HasAnimationsOf(d));
    EXPECT_EQ(d->_animationCount, 0);

    Frames(5, 0.1f);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(late.calls, 0);
    EXPECT_FLOAT_EQ(c->GetMarginY(), 50);
    EXPECT_FALSE(manager.HasAnimationsOf(c));
    EXPECT_EQ(manager.GetRunningCount(), 0u);
}

TEST_F(Animations, AnimationWithoutATargetIsDropped)
{
    auto* loose = new _QNGUIMoveAnimation();
    manager.Add(loose);
    manager.Update(0.1f);
    EXPECT_EQ(manager.GetRunningCount(), 0u);
}

TEST_F(Animations, ManagerDeletesWhatIsLeftWithoutCompletions)
{
    Completion done;
    {
        _QNGUIAnimationManager local;
        g_QNGUIAnimationManager = &local;
        _QNGUIComponent* c = Component();
        c->MoveTo(done.Callback(), 5, 5, 1);
        local.Update(0.1f);
        c->FadeIn(done.Callback(), true, 1);  // one running, one pending
    }
    g_QNGUIAnimationManager = nullptr;
    owned.clear();  // outlives the manager, as the layers do at shutdown
    EXPECT_EQ(done.calls, 0);
}

using AnimationsDeathTest = Animations;

TEST_F(AnimationsDeathTest, NullArgumentsBreakTheContract)
{
    EXPECT_DEATH(manager.Add(nullptr), "animation != NULL");
    EXPECT_DEATH(manager.Remove(nullptr), "animation != NULL");
    EXPECT_DEATH(manager.StopAnimation(nullptr, kAnimationAll, true), "component != NULL");
}

}  // namespace
