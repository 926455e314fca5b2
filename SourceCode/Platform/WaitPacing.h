#pragma once

#include <functional>

// Paces the frames a scripted run on the virtual clock spends waiting for another program (its
// "until" sync points). The other program, a window or a room, lives in real time and dates what
// it sends by its own clock, so a waiting run keeps its clock to real time:
// - behind (slow frames on a loaded machine), it skips its clock forward, a bounded step a frame so
//   that animations still pass;
// - ahead, a script played against a live peer sleeps until real time gets there (what frames
//   between sync points won is given back at the next wait); a run driven in the process (a test's
//   writer, which may idle through many frames at once) only keeps its waiting frames to 60 a
//   second and lets the lead go.
class WaitPacing
{
public:
    // Real seconds on a monotonic clock (steady_clock in the program, a hand-moved one in tests).
    using RealClock = std::function<double()>;

    // The most virtual seconds one waiting frame skips: fifteen frames' worth.
    static constexpr double kMostSkip = 0.25;
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    struct Step
    {
        double sleep = 0.0;  // real seconds to sleep before the next frame
        double skip = 0.0;   // seconds to move the virtual clock on before the next frame
    };

    // Starts counting at the virtual clock's `virtualNow`; `givesLeadBack` as a script played
    // against a live peer.
    WaitPacing(RealClock real, double virtualNow, bool givesLeadBack);

    // After a waiting frame drawn at the virtual clock's `virtualNow`.
    Step AfterWaitingFrame(double virtualNow);

private:
    RealClock _real;
    bool _givesLeadBack;
    double _realStart;
    double _virtualStart;
    double _lastWait;  // real time of the last waiting frame's end
};
