#include "WaitPacing.h"

#include <gtest/gtest.h>

namespace {

// A waiting frame's pacing against real time counted from the start (virtual clock at 100 s then).
TEST(WaitPacing, AWaitingRunKeepsItsClockToRealTime)
{
    struct Case
    {
        const char* what;
        double realElapsed;
        double virtualElapsed;
        double sleep;
        double skip;
    };
    const Case cases[] = {
        {"in step", 2.0, 2.0, 0.0, 0.0},
        {"a frame ahead sleeps that frame", 1.0, 1.0 + 1.0 / 60.0, 1.0 / 60.0, 0.0},
        {"far ahead sleeps it all at once", 1.0, 4.0, 3.0, 0.0},
        {"a little behind skips it", 3.0, 2.95, 0.0, 0.05},
        {"far behind skips a bounded step", 204.0, 10.0, 0.0, WaitPacing::kMostSkip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double real = 50.0;
        WaitPacing pacing([&real] { return real; }, 100.0);
        real += c.realElapsed;
        const WaitPacing::Step step = pacing.AfterWaitingFrame(100.0 + c.virtualElapsed);
        EXPECT_NEAR(step.sleep, c.sleep, 1e-9);
        EXPECT_NEAR(step.skip, c.skip, 1e-9);
    }
}

// Slow frames fall behind real time by more than a frame's step each; the skips win it back.
TEST(WaitPacing, SlowFramesCatchUpWithinAFewFrames)
{
    double real = 0.0;
    double clock = 0.0;
    WaitPacing pacing([&real] { return real; }, clock);
    for (int frame = 0; frame < 40; ++frame) {
        real += 0.2;  // a loaded machine: five frames a second
        clock += 1.0 / 60.0;
        const WaitPacing::Step step = pacing.AfterWaitingFrame(clock);
        EXPECT_EQ(step.sleep, 0.0);
        clock += step.skip;
    }
    EXPECT_NEAR(clock, real, 0.2) << "the clock stays within a frame of real time";
}

} // namespace
