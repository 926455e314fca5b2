#pragma once

#include "QNSoundData.h"

#include <map>
#include <memory>
#include <string>

// Plays the engine's effects and music by name. Names, files and base volumes come from
// "sounds.xml" of the pack "sound_effects"; the options' volumes, a master gain, muting and music
// fades are applied here, and the platform audio back end plays the result.
class _QNSoundManager
{
public:
    _QNSoundManager();
    _QNSoundManager(const _QNSoundManager&) = delete;
    _QNSoundManager& operator=(const _QNSoundManager&) = delete;
    ~_QNSoundManager();

    void Load();
    // Rate factor first, volume factor second; 1 and 1 play the plain sound.
    void PlaySound(const char* name, float rate, float volume);
    void PlayMusic(const char* name, float fade);
    void StopMusic(float fade);
    void StopSound(const char* name);
    void Mute();
    void Unmute();
    void Vibrate();
    _QNSoundData* Find(const char* name);

    bool IsMuted() const { return _muted; }
    bool IsLoaded() const { return _loaded; }
    const _QNSoundData* GetCurrentMusic() const { return _currentMusic; }

    static constexpr float kMasterGain = 1.25f;

private:
    void OnVolumesChanged(void* argument);
    void Unload();
    void StopPlaying(const _QNSoundData& sound, float fade);
    static int SoundVolume();
    static int MusicVolume();
    void LoadSound(const char* name, const char* file, float volume, float rate, bool loop, int samples,
                   int location);

    std::map<std::string, std::unique_ptr<_QNSoundData>> _sounds;
    _QNSoundData* _currentMusic = nullptr;
    bool _loaded = false;
    bool _muted = false;
    float _masterGain = kMasterGain;
    float _soundFactor = 0.0f;
    float _musicFactor = 0.0f;
};

extern _QNSoundManager* g_QNSoundManager;
