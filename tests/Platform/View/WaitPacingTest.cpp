#include "WaitPacing.h"

#include <gtest/gtest.h>

namespace {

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
        double skip;
    };
    constexpr double kFrame = WaitPacing::kFrameSeconds;
    const Case cases[] = {
        {"in step", true, 2.0, 2.0, 0.0, 0.0},
        {"a frame ahead sleeps that frame", true, 1.0, 1.0 + kFrame, kFrame, 0.0},
        {"far ahead against a peer gives it all back", true, 1.0, 4.0, 3.0, 0.0},
        {"far ahead in the process lets the lead go", false, 1.0, 4.0, 0.0, 0.0},
        {"a little behind skips it", true, 3.0, 2.95, 0.0, 0.05},
        {"a little behind in the process skips it too", false, 3.0, 2.95, 0.0, 0.05},
        {"far behind skips a bounded step", true, 204.0, 10.0, 0.0, WaitPacing::kMostSkip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double real = 50.0;
        WaitPacing pacing([&real] { return real; }, 100.0, c.givesLeadBack);
        real += c.realElapsed;
        const WaitPacing::Step step = pacing.AfterWaitingFrame(100.0 + c.virtualElapsed);
        EXPECT_NEAR(step.sleep, c.sleep, 1e-9);
        EXPECT_NEAR(step.skip, c.skip, 1e-9);
    }
}

// Slow frames fall behind real time by more than a frame's step each; the skips win it back.
TEST(WaitPacing, SlowFramesCatchUpWithinAFewFrames)
{
    for (bool givesLeadBack : {true, false}) {
        double real = 0.0;
        double clock = 0.0;
        WaitPacing pacing([&real] { return real; }, clock, givesLeadBack);
        for (int frame = 0; frame < 40; ++frame) {
            real += 0.2;  // a loaded machine: five frames a second
            clock += WaitPacing::kFrameSeconds;
            const WaitPacing::Step step = pacing.AfterWaitingFrame(clock);
            EXPECT_EQ(step.sleep, 0.0);
            clock += step.skip;
        }
        EXPECT_NEAR(clock, real, 0.2) << "the clock stays within a frame of real time";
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
        clock += WaitPacing::kFrameSeconds;
        const WaitPacing::Step step = pacing.AfterWaitingFrame(clock);
        EXPECT_NEAR(step.sleep, frame == 0 ? 0.0 : WaitPacing::kFrameSeconds - 0.004, 1e-9) << frame;
        real += step.sleep;
    }
}

// Run in the process, a lead is let go: once the idle frames are behind it, the next slow wait
// frames catch up from there, not from the start.
TEST(WaitPacing, ALeadLetGoIsNotOwedLater)
{
    double real = 0.0;
    double clock = 0.0;
    WaitPacing pacing([&real] { return real; }, clock, false);
    clock += 30.0;  // idle frames far faster than real time
    real += 1.0;
    const WaitPacing::Step ahead = pacing.AfterWaitingFrame(clock);
    EXPECT_NEAR(ahead.sleep, 0.0, 1e-9);
    real += 0.1;
    clock += WaitPacing::kFrameSeconds;
    const WaitPacing::Step behind = pacing.AfterWaitingFrame(clock);
    EXPECT_EQ(behind.sleep, 0.0);
    EXPECT_NEAR(behind.skip, 0.1 - WaitPacing::kFrameSeconds, 1e-9);
}

} // namespace
