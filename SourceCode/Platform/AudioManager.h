#pragma once

#include "AudioObject.h"
#include "AudioPlayer.h"

#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AudioFader;

// The audio back end: OpenAL Soft with one source per playing sound and libsndfile decoding.
// Sounds are registered on the caller's thread and get ids from 1; every other request is queued
// on one serial worker and returns at once. Without an audio device it plays into a silent
// output that runs at real-time pace, so sounds still start, end and count against their limits.
class AudioManager
{
public:
    // Volumes above this are played at it.
    static constexpr float kMaxVolume = AudioPlayer::kMaxGain;

    static AudioManager* sharedInstance();
    static void dispose();

    // Registers a sound file (not opened until it first plays); returns its id.
    int LoadWithFileName(const char* path, int sampleLimit);
    // Registers a packaged asset by name; 0 when the asset has no data.
    int LoadWithAsset(const char* name, int sampleLimit);
    // Sound effects are short; a larger asset is refused.
    static constexpr std::uint64_t kMaxSoundFileSize = 32u << 20;

    void Play(int soundId, float volume, float rate, bool loop, float fadeIn, bool changeExisting);
    void FadeIn(int soundId, float volume, float duration);
    void FadeOut(int soundId, float volume, float duration, bool stopAfterFade);
    void Stop(int soundId);
    void SetMuted(bool muted);

    // Waits until every request queued so far has run.
    void Flush();
    // The live players of a sound, read on the audio queue after the requests queued before.
    std::vector<AudioPlayerState> GetPlayerStates(int soundId);
    // Whether a fade is still running.
    bool IsFading();

    // The folder packaged assets are read from: $VELMORA_ASSET_DIR, else the installed one.
    static std::string GetAssetDirectory();

private:
    AudioManager();
    ~AudioManager();

    void OpenOutput();
    void CloseOutput();
    void Post(std::function<void()> task);
    void RunQueue();
    void RunSilentOutput();
    AudioObject* Find(int soundId);
    int Register(std::unique_ptr<AudioObject> sound);

    int _lastId = 1;
    std::map<int, std::unique_ptr<AudioObject>> _sounds;
    std::mutex _soundsLock;

    std::mutex _queueLock;
    std::condition_variable _queueWake;
    std::deque<std::function<void()>> _queue;
    bool _queueQuit = false;
    std::thread _audioQueue;

    std::unique_ptr<AudioFader> _audioFaderQueue;

    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    std::atomic<bool> _silentQuit{false};
    std::thread _silentOutput;

    static AudioManager* s_instance;
};
