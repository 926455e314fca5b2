#pragma once

#include <AL/al.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioFader;
class AudioPlayer;

// What one player of a sound looks like now (for diagnostics and tests).
struct AudioPlayerState
{
    float volume;  // the volume last asked for
    float gain;    // the gain the source has now (0 while muted)
    float pitch;
    bool looping;
    bool playing;
    bool muted;
};

// One registered sound: its source (a file or bytes), its player limit and its live players.
// Every operation runs on the audio queue, fades on the fader thread; `_lock` guards the players.
class AudioObject
{
public:
    AudioObject(std::string path, int soundId, int sampleLimit, AudioFader* fader);
    AudioObject(std::vector<std::uint8_t> data, int soundId, int sampleLimit, AudioFader* fader);
    ~AudioObject();

    int GetSoundId() const { return _soundId; }

    void PlayWithVolume(float volume, float rate, bool loop, float fadeIn, bool changeExisting);
    void FadeIn(float volume, float duration);
    void FadeOut(float volume, float duration, bool stopAfterFade);
    void Stop();
    void Muted(bool flag);
    std::vector<AudioPlayerState> GetPlayerStates();

    // The player's end: it leaves the list (called by a stopping player, under the lock).
    void PlayerDidFinish(AudioPlayer* player);

    std::recursive_mutex& Lock() { return _lock; }

private:
    std::shared_ptr<AudioPlayer> CreateAudioPlayer();
    bool Decode();
    void CleanUp();
    void CancelFade(AudioPlayer& player);

    bool _muted = false;
    int _sampleLimit;
    int _soundId;
    std::recursive_mutex _lock;
    std::string _path;
    std::vector<std::uint8_t> _data;
    std::vector<std::shared_ptr<AudioPlayer>> _players;
    AudioFader* _faderQueue;

    ALuint _buffer = 0;
    bool _decodeFailed = false;
};
