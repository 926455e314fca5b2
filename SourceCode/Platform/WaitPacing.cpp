/*
 * Measures real time against virtual time from a shared starting point and turns the gap into a
 * skip or a sleep.
 */
#include "WaitPacing.h"

#include <algorithm>
#include <utility>

// _realStart calls _real and _lastWait reads _realStart, so the declaration order of these members
// matters.
WaitPacing::WaitPacing(RealClock real, double virtualNow, bool givesLeadBack)
    : _real(std::move(real)), _givesLeadBack(givesLeadBack), _realStart(_real()), _virtualStart(virtualNow),
      _lastWait(_realStart - kFrameSeconds)
{
}

WaitPacing::Step WaitPacing::AfterWaitingFrame(double virtualNow)
{
    const double now = _real();
    // A lag of 1.0 s skips 0.25; the rest shows up again after the next frame.
    const double behind = (now - _realStart) - (virtualNow - _virtualStart);
    Step step;
    if (behind >= 0.0)
        step.skip = std::min(behind, kMostSkip);
    else if (_givesLeadBack)
        step.sleep = -behind;
    else {
        step.sleep = std::clamp(_lastWait + kFrameSeconds - now, 0.0, kFrameSeconds);
        // The lead is let go: counted from here, the clock is in step.
        _realStart = now + step.sleep;
        _virtualStart = virtualNow;
    }
    _lastWait = now + step.sleep;
    return step;
}
