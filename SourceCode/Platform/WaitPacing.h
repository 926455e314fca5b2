#pragma once

#include <functional>

// Paces the frames a scripted run on the virtual clock spends waiting for another program (its
// "until" sync points). The other program, a window or a room, lives in real time and dates what
// it sends by its own clock; a waiting run therefore keeps its clock to real time, counted from
// when its script started: ahead, it sleeps until real time gets there; behind (slow frames on a
// loaded machine, frames counted between sync points), it skips its clock forward, a bounded step
// a frame so that animations still pass. Frames counted between sync points are not paced: they
// run as fast as they draw, and what they win or lose is settled at the next wait.
class WaitPacing
{
public:
    // Real seconds on a monotonic clock (steady_clock in the program, a hand-moved one in tests).
    using RealClock = std::function<double()>;

    // The most virtual seconds one waiting frame skips: fifteen frames' worth.
    static constexpr double kMostSkip = 0.25;

    struct Step
    {
        double sleep = 0.0;  // real seconds to sleep before the next frame
        double skip = 0.0;   // seconds to move the virtual clock on before the next frame
    };

    // Starts counting at the virtual clock's `virtualNow`.
    WaitPacing(RealClock real, double virtualNow);

    // After a waiting frame drawn at the virtual clock's `virtualNow`.
    Step AfterWaitingFrame(double virtualNow) const;

private:
    RealClock _real;
    double _realStart;
    double _virtualStart;
};
