#pragma once

#include <atomic>
#include <chrono>
#include <memory>

class AudioObject;
class AudioPlayer;

// Changes one player's volume linearly to a target over a duration, then optionally stops it.
// Runs on the fader thread of AudioFader; the owning sound's lock guards every step.
class AudioFadeOperation
{
public:
    AudioFadeOperation(AudioObject* sound, std::shared_ptr<AudioPlayer> player, float targetVolume,
                       float duration, bool stopAfterFade);

    // One step at time `now`; answers true when the operation has finished.
    bool Step(std::chrono::steady_clock::time_point now);
    void Cancel() { _cancelled = true; }
    bool IsCancelled() const { return _cancelled; }

private:
    AudioObject* _sound;
    std::shared_ptr<AudioPlayer> _player;
    float _targetVolume;
    float _duration;
    bool _stopAfterFade;
    bool _started = false;
    float _startVolume = 0.0f;
    std::chrono::steady_clock::time_point _startTime;
    std::atomic<bool> _cancelled{false};
};
