/*
 * Drives a MainLoop one turn at a time and checks what runs inside each turn: posted tasks,
 * timers, the frame tick and descriptor watches. The timing tests use a virtual clock that starts
 * at 100 s and moves only by hand, so due times are exact; the others use real threads, waits and
 * pipes. Callbacks run inside RunOnce on the test's own thread, so the counters they capture by
 * reference need no lock.
 */
#include "MainLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct VirtualLoop : ::testing::Test
{
    MainLoop loop;
    void SetUp() override { loop.SetVirtualClock(true, 100.0); }
    // The clock moves before the turn, so a timer that falls due at the new time fires within this
    // same step. The zero wait keeps the turn from blocking.
    void Step(double seconds)
    {
        loop.AdvanceClock(seconds);
        loop.RunOnce(0.0);
    }
};

TEST(MainLoop, PostsFromOtherThreadsRunOnMainInOrder)
{
    MainLoop loop;
    std::vector<int> seen;
    std::vector<bool> onMain;
    std::thread worker([&] {
        // Each task copies i, because it runs after this loop has ended and a reference would
        // dangle.
        for (int i = 0; i < 100; ++i)
            loop.PostToMain([&, i] {
                seen.push_back(i);
                onMain.push_back(loop.IsMainThread());
            });
    });
    // Joining first puts all 100 posts in the queue, so the single turn below must run every one
    // of them.
    worker.join();
    loop.RunOnce(0.0);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(seen[i], i);
        EXPECT_TRUE(onMain[i]);
    }
}

TEST(MainLoop, PostWakesAWaitingTurn)
{
    MainLoop loop;
    // A plain bool is enough: the posted task sets it on the same thread that tests it.
    bool ran = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.PostToMain([&] { ran = true; });
    });
    auto start = std::chrono::steady_clock::now();
    // A real clock with no timers: only the post can end the 30 s wait early.
    while (!ran && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        loop.RunOnce(30.0);
    worker.join();
    EXPECT_TRUE(ran);
    // The limit lies below the 30 s wait, so a post that ran only after the full wait would still
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(MainLoop, TaskPostedByATaskIsNotLost)
{
    MainLoop loop;
    int stage = 0;
    // The inner task joins the queue while the outer one runs: the first drain sets stage to 1,
    // the second sets it to 2.
    loop.PostToMain([&] {
        stage = 1;
        loop.PostToMain([&] { stage = 2; });
    });
    loop.SetVirtualClock(true);
    // Within one turn the queue is drained twice (before and after the wait), never endlessly.
    loop.RunOnce(0.0);
    EXPECT_EQ(stage, 2);
}

TEST(MainLoop, QuitFromAnotherThreadEndsRun)
{
    MainLoop loop;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loop.Quit();
    });
    loop.Run();
    worker.join();
    EXPECT_TRUE(loop.IsQuitting());
    // The quit state outlasts Run, so it has to be cleared before a turn reports true again.
    loop.ResetQuit();
    EXPECT_TRUE(loop.RunOnce(0.0));
}

TEST_F(VirtualLoop, OneShotTimerFiresOnceWhenDue)
{
    int fired = 0;
    MainLoop::Id id = loop.AddTimer(0.5, false, [&] { ++fired; });
    // The timer is due at 100.5, and this step only reaches 100.49.
    Step(0.49);
    EXPECT_EQ(fired, 0);
    Step(0.01);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(loop.HasTimer(id));
    Step(1.0);
    EXPECT_EQ(fired, 1);
    loop.CancelTimer(id);  // a fired id is harmless
}

TEST_F(VirtualLoop, RepeatingTimerSkipsMissedFires)
{
    int fired = 0;
    loop.AddTimer(0.25, true, [&] { ++fired; });
    for (int i = 0; i < 4; ++i)
        Step(0.25);
    EXPECT_EQ(fired, 4);
    Step(10.0);  // a long stall gives one fire, not forty
    EXPECT_EQ(fired, 5);
    // The clock goes from 111.0 to 111.25 and gives one fire, so the missed ones are not made up
    // in later turns either.
    Step(0.25);
    EXPECT_EQ(fired, 6);
}

TEST_F(VirtualLoop, DueTimersFireInDueOrderAndMayCancelEachOther)
{
    std::string order;
    // Declared before the timers because the "a" callback captures it by reference; its value
    // arrives only when the "b" timer is added.
    MainLoop::Id late = 0;
    loop.AddTimer(0.3, false, [&] { order += "c"; });
    loop.AddTimer(0.1, false, [&] {
        order += "a";
        loop.CancelTimer(late);
    });
    late = loop.AddTimer(0.2, false, [&] { order += "b"; });
    MainLoop::Id self = 0;
    self = loop.AddTimer(0.05, true, [&] {
        order += "s";
        loop.CancelTimer(self);  // a repeating timer that ends itself
    });
    // All four timers are due in this one step. They run by due time, not in the order added: s at
    // 0.05, a at 0.1, which cancels b, then c at 0.3. The second step would show another "s" if
    // the repeating timer had survived.
    Step(1.0);
    Step(1.0);
    EXPECT_EQ(order, "sac");
}

TEST_F(VirtualLoop, FrameTickFollowsItsInterval)
{
    std::vector<double> ticks;
    loop.SetFrameTick([&](double now) { ticks.push_back(now); }, 1.0 / 60.0);
    loop.RunOnce(0.0);
    // The first tick came at 100.0, so 100.01 is too early for the next one; the step after it
    // reaches about 100.027, past 100.017.
    Step(0.01);
    Step(1.0 / 60.0);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_DOUBLE_EQ(ticks[0], 100.0);
}

TEST(MainLoop, WatchesReadableAndHangUp)
{
    MainLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<unsigned> seen;
    std::string got;
    MainLoop::Id id = loop.WatchFd(fds[0], MainLoop::kReadable, [&](int fd, unsigned events) {
        seen.push_back(events);
        char buffer[16];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
    });
    loop.RunOnce(0.0);
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(write(fds[1], "hi", 2), 2);
    loop.RunOnce(1.0);
    EXPECT_EQ(got, "hi");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0] & MainLoop::kReadable);
    // Closing the only write end raises a hang-up, which is reported although the watch asked just
    // for kReadable. The read then returns 0 and appends nothing.
    close(fds[1]);
    loop.RunOnce(1.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1] & MainLoop::kHangUp);
    // The hang-up condition stays on the read end, so an unchanged count shows that the watch is
    // really gone.
    loop.UnwatchFd(id);
    loop.RunOnce(0.0);
    EXPECT_EQ(seen.size(), 2u);
    close(fds[0]);
}

TEST(MainLoop, FdCallbackMayUnwatchAnotherReadyWatch)
{
    MainLoop loop;
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    int calls = 0;
    MainLoop::Id first = 0, second = 0;
    first = loop.WatchFd(a[0], MainLoop::kReadable, [&](int, unsigned) {
        ++calls;
        loop.UnwatchFd(first);
        loop.UnwatchFd(second);
    });
    second = loop.WatchFd(b[0], MainLoop::kReadable, [&](int, unsigned) {
        ++calls;
        loop.UnwatchFd(first);
        loop.UnwatchFd(second);
    });
    // Both pipes are ready before the turn. Whichever callback runs first removes both watches, so
    // the count is 1 in either order.
    ASSERT_EQ(write(a[1], "x", 1), 1);
    ASSERT_EQ(write(b[1], "x", 1), 1);
    loop.RunOnce(1.0);
    EXPECT_EQ(calls, 1);
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}

TEST(MainLoop, WritableWatchCanBeSwitchedOff)
{
    MainLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int writable = 0;
    MainLoop::Id id = loop.WatchFd(fds[1], MainLoop::kWritable, [&](int, unsigned events) {
        if (events & MainLoop::kWritable)
            ++writable;
    });
    // An empty pipe has room, so its write end is ready at once, even with a zero wait.
    loop.RunOnce(0.0);
    EXPECT_EQ(writable, 1);
    // With no events asked for, the pipe is still writable but the callback no longer counts it.
    loop.SetFdEvents(id, 0);
    loop.RunOnce(0.0);
    EXPECT_EQ(writable, 1);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
