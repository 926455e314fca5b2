#pragma once

#include <cstdint>
#include <ctime>

// The platform's clocks. The monotonic one counts nanoseconds from process start, so that a
// 32-bit float of seconds keeps millisecond resolution however long the desktop has been up.

constexpr uint64_t kPlatformTicksPerSecond = 1000000000ull;

// Monotonic ticks (nanoseconds) since the process started.
uint64_t PlatformMonotonicTicks();
// Wall clock: seconds since 1970.
int64_t PlatformWallClock();
// The local (time-zone) calendar fields of a time in seconds since 1970; false when out of range.
bool PlatformLocalTime(int64_t time, std::tm& out);

// Tests and the headless host drive time by hand: while the virtual clock is on, both clocks stand
// still except when advanced. The wall clock starts at the given time.
void PlatformEnableVirtualClock(int64_t wallClockStart);
void PlatformDisableVirtualClock();
void PlatformAdvanceVirtualClock(double seconds);
// A repeatable run's wall clock stands still at the given time (0 lets it run again), whatever the
// monotonic clock does.
void PlatformPinWallClock(int64_t time);
