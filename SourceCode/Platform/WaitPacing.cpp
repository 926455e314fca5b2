#include "WaitPacing.h"

#include <algorithm>
#include <utility>

WaitPacing::WaitPacing(RealClock real, double virtualNow)
    : _real(std::move(real)), _realStart(_real()), _virtualStart(virtualNow)
{
}

WaitPacing::Step WaitPacing::AfterWaitingFrame(double virtualNow) const
{
    const double behind = (_real() - _realStart) - (virtualNow - _virtualStart);
    Step step;
    if (behind < 0.0)
        step.sleep = -behind;
    else
        step.skip = std::min(behind, kMostSkip);
    return step;
}
