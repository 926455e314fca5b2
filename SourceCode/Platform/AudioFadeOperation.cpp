/*
 * Moves a player's volume along a straight line whose progress comes from the clock, so uneven
 * steps do not change how long the fade lasts. Start volume and start time are taken at the first
 * step, not at construction.
 */
#include "AudioFadeOperation.h"

#include "AudioObject.h"
#include "AudioPlayer.h"

#include <mutex>

AudioFadeOperation::AudioFadeOperation(AudioObject* sound, std::shared_ptr<AudioPlayer> player,
                                       float targetVolume, float duration, bool stopAfterFade)
    : _sound(sound), _player(std::move(player)), _targetVolume(targetVolume), _duration(duration),
      _stopAfterFade(stopAfterFade)
{
}

bool AudioFadeOperation::Step(std::chrono::steady_clock::time_point now)
{
    if (_cancelled)
        return true;
    std::lock_guard<std::recursive_mutex> guard(_sound->Lock());
    // Cancel may have been called while this thread waited for the lock.
    if (_cancelled || _player->IsStopped())
        return true;
    if (!_started) {
        _started = true;
        _startVolume = _player->GetMuteVolume();
        _startTime = now;
    }
    float elapsed = std::chrono::duration<float>(now - _startTime).count();
    float t = _duration > 0.0f ? elapsed / _duration : 1.0f;
    if (t > 1.0f)
        t = 1.0f;
    // From 0.2 to 1.0 over 2 seconds, at 0.5 seconds: t is 0.25 and the volume 0.4.
    _player->SetVolume(_startVolume + (_targetVolume - _startVolume) * t);
    if (t < 1.0f)
        return false;
    // Player and fade hold each other, so the cycle is broken here; the fader's reference keeps
    // this object alive until Step returns.
    if (_player->fadeOperation.get() == this)
        _player->fadeOperation.reset();
    if (_stopAfterFade && _player->IsPlaying())
        _player->Stop();
    return true;
}
