#pragma once

#include <cstdint>

// A stopwatch over the monotonic clock, in float seconds; and the engine's time stamps (Now).
class _QNClock
{
public:
    _QNClock();

    void Start();
    // Seconds since the start (0 when never started); with restart the start moves to now.
    float GetElapsed(bool restart = false);
    bool IsRunning() const { return _running; }

    // Seconds since the process started, as a float: the engine's time stamps.
    static float Now();

private:
    bool _running = false;
    uint64_t _ticksPerSecond;
    uint64_t _start = 0;
};
