#pragma once

#include <functional>

// The board's door to the sound manager. A listener (tests, diagnostics) sees every request the
// board makes, whether or not a sound manager plays it.
class _QNBoardSound
{
public:
    using Listener = std::function<void(const char* name, float rate, float volume)>;

    static void Play(const char* name, float rate, float volume);
    static void Stop(const char* name);
    // Rate 1 with the game speed: 1 over the scaled second, or 1 while that is 0 (fast-forwarding,
    // no game) so no rate is ever divided by zero.
    static float GameSpeedRate();
    static void SetListener(Listener listener);
    // Sees every stop request.
    using StopListener = std::function<void(const char* name)>;
    static void SetStopListener(StopListener listener);
};
