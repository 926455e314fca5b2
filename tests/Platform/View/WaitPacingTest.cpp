#include "WaitPacing.h"

#include <gtest/gtest.h>

namespace {

constexpr double kFrame = WaitPacing::kFrameSeconds;

// A waiting frame's pacing against real time counted from the start (virtual clock at 100 s then).
TEST(WaitPacing, AWaitingRunKeepsItsClockToRealTime)
{
    struct Case
    {
        const char* what;
        bool givesLeadBack;
        double realElapsed;
        double virtualElapsed;
        double sleep;
        bool behind;
    };
    const Case cases[] = {
        {"in step", true, 2.0, 2.0, 0.0, false},
        {"a frame ahead sleeps that frame", true, 1.0, 1.0 + kFrame, kFrame, false},
        {"far ahead against a peer gives it all back", true, 1.0, 4.0, 3.0, false},
        {"far ahead in the process lets the lead go", false, 1.0, 4.0, 0.0, false},
        {"less than a frame behind draws on", true, 3.0, 3.0 - kFrame / 2, 0.0, false},
        {"more than a frame behind catches up", true, 3.0, 2.95, 0.0, true},
        {"behind in the process catches up too", false, 3.0, 2.95, 0.0, true},
        {"far behind catches up", true, 204.0, 10.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double real = 50.0;
        WaitPacing pacing([&real] { return real; }, 100.0, c.givesLeadBack);
        real += c.realElapsed;
        const WaitPacing::Step step = pacing.AfterWaitingFrame(100.0 + c.virtualElapsed);
        EXPECT_NEAR(step.sleep, c.sleep, 1e-9);
        EXPECT_EQ(step.behind, c.behind);
    }
}

// Frames drawn slowly fall behind; undrawn ones, quicker, win it back, and the clock then keeps
// in step with real time. Every frame steps the clock by a frame, whichever kind it is.
TEST(WaitPacing, UndrawnFramesCatchUpAndTheClockKeepsItsStep)
{
    for (bool givesLeadBack : {true, false}) {
        SCOPED_TRACE(givesLeadBack);
        double real = 0.0;
        double clock = 0.0;
        WaitPacing pacing([&real] { return real; }, clock, givesLeadBack);
        bool behind = false;
        int undrawn = 0;
        for (int frame = 0; frame < 600; ++frame) {
            real += behind ? 0.004 : 0.05;  // drawn: 20 a second; undrawn: 250
            clock += kFrame;
            undrawn += behind ? 1 : 0;
            const WaitPacing::Step step = pacing.AfterWaitingFrame(clock);
            real += step.sleep;
            behind = step.behind;
        }
        EXPECT_GT(undrawn, 0);
        EXPECT_NEAR(clock, real, 0.06) << "within a frame of real time";
    }
}

// Run in the process, waiting frames that draw faster than real time come 60 a second.
TEST(WaitPacing, FastWaitingFramesInTheProcessComeSixtyASecond)
{
    double real = 0.0;
    double clock = 0.0;
    WaitPacing pacing([&real] { return real; }, clock, false);
    for (int frame = 0; frame < 10; ++frame) {
        real += 0.004;  // a frame drawn in 4 ms
        clock += kFrame;
        const WaitPacing::Step step = pacing.AfterWaitingFrame(clock);
        EXPECT_NEAR(step.sleep, frame == 0 ? 0.0 : kFrame - 0.004, 1e-9) << frame;
        EXPECT_FALSE(step.behind);
        real += step.sleep;
    }
}

// Run in the process, a lead is let go: after idle frames far ahead of real time, the next slow
// waiting frames are behind counted from there, not from the start.
TEST(WaitPacing, ALeadLetGoIsNotOwedLater)
{
    double real = 0.0;
    double clock = 0.0;
    WaitPacing pacing([&real] { return real; }, clock, false);
    clock += 30.0;  // idle frames far faster than real time
    real += 1.0;
    EXPECT_NEAR(pacing.AfterWaitingFrame(clock).sleep, 0.0, 1e-9);
    real += 0.1;
    clock += kFrame;
    EXPECT_TRUE(pacing.AfterWaitingFrame(clock).behind);
}

} // namespace
