#pragma once

#include <AL/al.h>

#include <memory>

class AudioObject;
class AudioFadeOperation;

// One playing instance of a sound: one OpenAL source on the sound's buffer. Remembers the volume
// asked for while muted and whether it was stopped. Callers hold the owning sound's lock.
class AudioPlayer
{
public:
    AudioPlayer(AudioObject* delegate, ALuint buffer);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool IsValid() const { return _source != 0; }

    void SetVolume(float volume);
    void Mute(bool flag);
    void SetMuted(bool flag) { _muted = flag; }
    bool IsMuted() const { return _muted; }
    float GetMuteVolume() const { return _muteVolume; }
    void SetRate(float rate);
    void SetLoops(int loops);
    void Play();
    void Stop();
    bool IsStopped() const { return _stopped; }
    // The source has played to its end by itself.
    bool HasFinished() const;

    float GetGain() const;
    float GetPitch() const;
    bool IsLooping() const;
    bool IsPlaying() const;

    std::shared_ptr<AudioFadeOperation> fadeOperation;

    // The gain range of the back end; volumes outside it are clamped.
    static constexpr float kMaxGain = 1.0f;
    // The rate range of a player.
    static constexpr float kMinRate = 0.5f;
    static constexpr float kMaxRate = 2.0f;

private:
    AudioObject* _delegate;
    ALuint _source = 0;
    bool _stopped = false;
    bool _muted = false;
    float _muteVolume = 0.0f;
};
