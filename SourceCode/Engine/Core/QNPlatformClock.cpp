/*
 * Supplies monotonic and wall time, either from the system or from a clock advanced by hand. A
 * pinned wall time wins over the virtual clock, which wins over the system; pinning leaves the
 * monotonic clock alone.
 */
#include "QNPlatformClock.h"

#include <cmath>
#include <time.h>

namespace {

uint64_t ReadMonotonic()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds add directly because one tick is one nanosecond.
    return static_cast<uint64_t>(now.tv_sec) * kPlatformTicksPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t ProcessStart()
{
    static const uint64_t start = ReadMonotonic();
    return start;
}

// Taken while the program loads, so "process start" does not wait for the first caller.
[[maybe_unused]] const uint64_t g_processStartAtLoad = ProcessStart();

struct VirtualClock {
    bool enabled = false;
    uint64_t ticks = 0;
    int64_t wallStart = 0;
};
VirtualClock g_virtual;
int64_t g_pinnedWall = 0;

} // namespace

uint64_t PlatformMonotonicTicks()
{
    if (g_virtual.enabled)
        return g_virtual.ticks;
    return ReadMonotonic() - ProcessStart();
}

int64_t PlatformWallClock()
{
    if (g_pinnedWall != 0)
        return g_pinnedWall;
    // Only whole seconds count: after advancing 1.5 s the wall clock reads wallStart + 1.
    if (g_virtual.enabled)
        return g_virtual.wallStart + static_cast<int64_t>(g_virtual.ticks / kPlatformTicksPerSecond);
    return static_cast<int64_t>(::time(nullptr));
}

bool PlatformLocalTime(int64_t time, std::tm& out)
{
    const time_t t = static_cast<time_t>(time);
    return localtime_r(&t, &out) != nullptr;
}

void PlatformEnableVirtualClock(int64_t wallClockStart)
{
    g_virtual.enabled = true;
    g_virtual.ticks = 0;
    g_virtual.wallStart = wallClockStart;
}

void PlatformDisableVirtualClock()
{
    // The reset also clears the ticks; a pinned wall time stays in force.
    g_virtual = VirtualClock {};
}

void PlatformAdvanceVirtualClock(double seconds)
{
    // Zero, negative and NaN steps are ignored; 0.016 s adds 16,000,000 ticks.
    if (seconds > 0)
        g_virtual.ticks += static_cast<uint64_t>(std::llround(seconds * static_cast<double>(kPlatformTicksPerSecond)));
}

void PlatformPinWallClock(int64_t time)
{
    g_pinnedWall = time;
}
