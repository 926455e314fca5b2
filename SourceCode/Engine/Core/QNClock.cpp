/*
 * Turns platform ticks into float seconds, for a stopwatch begun by Start and for absolute stamps.
 */
#include "QNClock.h"

#include "QNPlatformClock.h"

_QNClock::_QNClock() : _ticksPerSecond(kPlatformTicksPerSecond) {}

void _QNClock::Start()
{
    _start = PlatformMonotonicTicks();
    _running = true;
}

float _QNClock::GetElapsed(bool restart)
{
    if (!_running)
        return 0.0f;
    const uint64_t now = PlatformMonotonicTicks();
    // Subtracting in whole ticks first keeps short spans precise, however large the tick count has
    // grown.
    const float elapsed = static_cast<float>(now - _start) / static_cast<float>(_ticksPerSecond);
    if (restart)
        _start = now;
    return elapsed;
}

float _QNClock::Now()
{
    return static_cast<float>(PlatformMonotonicTicks()) / static_cast<float>(kPlatformTicksPerSecond);
}
