#include "QNCallback.h"
#include "QNTimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A callback target whose reaction each test chooses.
struct Target {
    int fired = 0;
    std::vector<void*> userData;
    std::function<void()> reaction;

    void OnTimer(void* data)
    {
        ++fired;
        userData.push_back(data);
        if (reaction)
            reaction();
    }
    _QNCallback* Callback() { return new _QNDefaultCallback<Target>(this, &Target::OnTimer); }
};

struct CountedCallback : _QNCallback {
    int* deleted;
    explicit CountedCallback(int* d) : deleted(d) {}
    ~CountedCallback() override { ++*deleted; }
    void Invoke(void*) override {}
    void* GetTarget() const override { return nullptr; }
};

// Installs a manager as the engine's for the length of a test (handles resolve through it).
struct Timers : ::testing::Test {
    _QNTimerManager manager;
    Timers() { g_QNTimerManager = &manager; }
    ~Timers() override { g_QNTimerManager = nullptr; }

    // The update number (1-based) at which the target first fired, or 0.
    int UpdatesUntilFired(Target& target, float dt, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            manager.Update(dt);
            if (target.fired)
                return i;
        }
        return 0;
    }
};

} // namespace

TEST_F(Timers, OneShotFiresOnceTheStepsExceedTheInterval)
{
    struct Case { float interval, dt; int update; };
    const Case cases[] = {
        {1.0f, 0.25f, 5},  // 4 × 0.25 is exactly 1.0: not yet
        {1.0f, 0.3f, 4},
        {0.01f, 0.05f, 1}, // joins at the first update and counts its dt in full
        {0.5f, 0.5f, 2},
    };
    for (const Case& c : cases) {
        Target target;
        int marker = 0;
        manager.Schedule(target.Callback(), &marker, false, c.interval);
        EXPECT_EQ(UpdatesUntilFired(target, c.dt, 20), c.update) << c.interval << " by " << c.dt;
        for (int i = 0; i < 10; ++i)
            manager.Update(c.dt);
        EXPECT_EQ(target.fired, 1);
        EXPECT_EQ(target.userData[0], &marker);
    }
    EXPECT_EQ(manager.GetTimerCount(), 0u);
}

TEST_F(Timers, RepeatingTimerFiresAtMostOncePerUpdate)
{
    Target target;
    _QNTimer timer = manager.Schedule(target.Callback(), nullptr, true, 0.01f);
    for (int i = 1; i <= 5; ++i) {
        manager.Update(0.05f);
        EXPECT_EQ(target.fired, i);
        EXPECT_NEAR(timer.GetElapsed(), 0.04f * static_cast<float>(i), 1e-5f);
    }
}

TEST_F(Timers, ZeroIntervalCallsBackAtOnceAndMakesNoTimer)
{
    Target target;
    int marker = 0;
    _QNTimer timer = manager.Schedule(target.Callback(), &marker, false, 0.0f);
    EXPECT_EQ(target.fired, 1);
    EXPECT_EQ(target.userData[0], &marker);
    EXPECT_FALSE(timer);
    EXPECT_EQ(manager.GetTimerCount(), 0u);
    manager.Schedule(nullptr, nullptr, true, 0.0f); // a null callback is fine
}

TEST_F(Timers, FireRunsNowAndKeepsTheTimerScheduled)
{
    Target target;
    _QNTimer timer = manager.Schedule(target.Callback(), nullptr, false, 1.0f);
    manager.Update(0.5f);
    timer.Fire();
    EXPECT_EQ(target.fired, 1);
    EXPECT_FLOAT_EQ(timer.GetTimeLeft(), 0.5f);
    manager.Update(0.6f);
    EXPECT_EQ(target.fired, 2);
    EXPECT_FALSE(timer); // a one-shot is gone after firing
}

// What a callback does to the manager while an update walks its timers.
TEST_F(Timers, ChangesDuringAnUpdate)
{
    // Cancelling a repeating timer from its own callback: no further firing, deleted by that update.
    {
        Target target;
        _QNTimer timer = manager.Schedule(target.Callback(), nullptr, true, 0.1f);
        target.reaction = [&] { timer.Cancel(); };
        for (int i = 0; i < 5; ++i)
            manager.Update(0.2f);
        EXPECT_EQ(target.fired, 1);
        EXPECT_EQ(manager.GetTimerCount(), 0u);
    }
    // A timer scheduled inside a callback is not counted in that update, then fires in the next.
    {
        Target first, second;
        first.reaction = [&] { manager.Schedule(second.Callback(), nullptr, false, 0.01f); };
        manager.Schedule(first.Callback(), nullptr, false, 0.01f);
        manager.Update(0.05f);
        EXPECT_EQ(first.fired, 1);
        EXPECT_EQ(second.fired, 0);
        manager.Update(0.05f);
        EXPECT_EQ(second.fired, 1);
    }
    // A timer cancelled by an earlier one's callback in the same update does not fire; one that
    // has already been passed is swept at the next update.
    {
        Target early, late;
        _QNTimer lateTimer, earlyTimer;
        earlyTimer = manager.Schedule(early.Callback(), nullptr, true, 0.1f);
        lateTimer = manager.Schedule(late.Callback(), nullptr, true, 0.1f);
        early.reaction = [&] { lateTimer.Cancel(); };
        late.reaction = [&] { earlyTimer.Cancel(); };
        manager.Update(0.2f);
        EXPECT_EQ(early.fired, 1);
        EXPECT_EQ(late.fired, 0);
        manager.Update(0.2f);
        EXPECT_EQ(manager.GetTimerCount(), 1u); // early is still there, uncancelled
        earlyTimer.Cancel();
        manager.Update(0.2f);
        EXPECT_EQ(manager.GetTimerCount(), 0u);
    }
    // Firing order is the order in which the timers became active.
    {
        std::vector<int> order;
        Target t[3];
        for (int i = 0; i < 3; ++i) {
            t[i].reaction = [&order, i] { order.push_back(i); };
            manager.Schedule(t[i].Callback(), nullptr, false, 0.3f - 0.1f * static_cast<float>(i));
        }
        manager.Update(1.0f);
        EXPECT_EQ(order, std::vector<int>({0, 1, 2}));
    }
}

// Handles stay safe after their timer is gone.
TEST_F(Timers, DeadHandlesDoNothing)
{
    Target target;
    _QNTimer fired = manager.Schedule(target.Callback(), nullptr, false, 0.1f);
    _QNTimer cancelled = manager.Schedule(target.Callback(), nullptr, true, 0.1f);
    cancelled.Cancel();
    EXPECT_TRUE(cancelled.IsCancelled());
    manager.Update(0.2f);
    EXPECT_EQ(target.fired, 1);

    // Their slots are reused by new timers; the old handles must not reach those.
    Target other;
    _QNTimer fresh1 = manager.Schedule(other.Callback(), nullptr, false, 5.0f);
    _QNTimer fresh2 = manager.Schedule(other.Callback(), nullptr, false, 5.0f);
    for (_QNTimer* dead : {&fired, &cancelled}) {
        EXPECT_FALSE(*dead);
        EXPECT_TRUE(dead->IsCancelled());
        EXPECT_EQ(dead->GetTimeLeft(), 0.0f);
        dead->Cancel();
        dead->Fire();
    }
    EXPECT_EQ(other.fired, 0);
    EXPECT_TRUE(fresh1 && fresh2);
    EXPECT_FLOAT_EQ(fresh1.GetTimeLeft(), 5.0f);

    _QNTimer empty;
    EXPECT_FALSE(empty);
    empty.Cancel();
}

TEST(TimerManager, HandlesOfADestroyedManagerDoNothingAndCallbacksAreDeleted)
{
    int deleted = 0;
    _QNTimer pending, active;
    {
        _QNTimerManager manager;
        g_QNTimerManager = &manager;
        active = manager.Schedule(new CountedCallback(&deleted), nullptr, true, 1.0f);
        manager.Update(0.1f);
        pending = manager.Schedule(new CountedCallback(&deleted), nullptr, false, 1.0f);
        g_QNTimerManager = nullptr;
    }
    EXPECT_EQ(deleted, 2);
    _QNTimerManager next; // a new engine: old handles must not name its timers
    g_QNTimerManager = &next;
    Target target;
    next.Schedule(target.Callback(), nullptr, false, 1.0f);
    active.Fire();
    pending.Cancel();
    EXPECT_EQ(target.fired, 0);
    EXPECT_EQ(active.GetTimeLeft(), 0.0f);
    g_QNTimerManager = nullptr;
}

TEST_F(Timers, NullCallbackCountsAndFiresWithoutEffect)
{
    _QNTimer timer = manager.Schedule(nullptr, nullptr, false, 0.1f);
    EXPECT_TRUE(timer);
    timer.Fire();
    manager.Update(0.2f);
    EXPECT_FALSE(timer);
}
