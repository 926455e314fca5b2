/*
 * Passes each sound request first to an optional listener and then to the sound manager if there
 * is one.
 */
#include "QNBoardSound.h"

#include "QNGameTime.h"
#include "QNSoundManager.h"

namespace {

// A local static is built on first use, so a listener can be set during static initialisation too.
// An empty one is skipped.
_QNBoardSound::Listener& ListenerSlot()
{
    static _QNBoardSound::Listener listener;
    return listener;
}

_QNBoardSound::StopListener& StopListenerSlot()
{
    static _QNBoardSound::StopListener listener;
    return listener;
}

} // namespace

void _QNBoardSound::Play(const char* name, float rate, float volume)
{
    if (ListenerSlot())
        ListenerSlot()(name, rate, volume);
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, rate, volume);
}

float _QNBoardSound::GameSpeedRate()
{
    const float second = ScaleAnimationTime(1.0f);
    // A scaled second of 0.5 gives rate 2.
    return second > 0.0f ? 1.0f / second : 1.0f;
}

void _QNBoardSound::SetListener(Listener listener)
{
    ListenerSlot() = std::move(listener);
}

void _QNBoardSound::Stop(const char* name)
{
    if (StopListenerSlot())
        StopListenerSlot()(name);
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->StopSound(name);
}

void _QNBoardSound::SetStopListener(StopListener listener)
{
    StopListenerSlot() = std::move(listener);
}
