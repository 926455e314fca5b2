/*
 * Steps the shared game clock by real time and turns animation durations into real seconds through
 * its two factors.
 */
#include "QNGameTime.h"

_QNGameTime* g_QNGameTime = nullptr;

void _QNGameTime::Advance(float dt)
{
    if (paused)
        return;
    // With timeScale 0.5, 0.1 real seconds move the clock on by 0.2 game seconds.
    clock += dt / timeScale;
    if (end != 0.0f && clock > end) {
        clock = end;
        paused = true;
    }
}

float ScaleAnimationTime(float d)
{
    if (g_QNGameTime == nullptr)
        return d;
    return g_QNGameTime->IsFastForwarding() ? 0.0f : d * g_QNGameTime->timeScale * g_QNGameTime->tempo;
}

float GetUnscaledAnimationTime(float d)
{
    return IsFastForwarding() ? 0.0f : d;
}

float GetAnimationSpeedFactor()
{
    return g_QNGameTime != nullptr ? g_QNGameTime->timeScale * g_QNGameTime->tempo : 0.0f;
}

bool IsFastForwarding()
{
    return g_QNGameTime != nullptr && g_QNGameTime->IsFastForwarding();
}
