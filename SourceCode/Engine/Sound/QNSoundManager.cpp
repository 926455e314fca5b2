/*
 * Loads the sounds listed in an XML document into the audio back end and plays them by name. Load
 * fills _sounds with back-end ids and default settings; the play and stop calls look a name up
 * there, work out the final volume and pass the id to AudioManager. Until Load has filled the map,
 * every lookup fails quietly. _currentMusic is a bare pointer into that map, so it has to be
 * cleared before the map is. Effects read the volume option at each call, while running music is
 * adjusted by the volume event.
 */
#include "QNSoundManager.h"

#include "AudioManager.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNResourcePack.h"
#include "QNText.h"
#include "TiXmlElement.h"

#include <cstdlib>
#include <cstring>

_QNSoundManager* g_QNSoundManager = nullptr;

namespace {

// Asks for the pack to be read again; Load clears it as soon as it acts on it.
constexpr int kPackReload = 0x8;
constexpr int kPackInvalid = 0x10;  // its downloaded files are not valid: the packaged ones serve
constexpr int kLocationAssets = 1;
constexpr int kLocationDownloads = 3;

float ClampVolume(float volume)
{
    // A NaN fails the first comparison and ends up as 0, so the back end gets a number from 0 to
    // kMaxVolume whatever the attributes held.
    return volume >= 0.0f ? (volume < AudioManager::kMaxVolume ? volume : AudioManager::kMaxVolume) : 0.0f;
}

// A file name from a downloaded document is a bare name inside its folder.
bool IsBareFileName(const char* name)
{
    // Two dots in a row are refused anywhere in the name, so "a..b.ogg" is rejected as well as
    // "../b.ogg".
    return name != nullptr && *name != '\0' && std::strchr(name, '/') == nullptr &&
           std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

// A decimal attribute; a missing one counts as 0.
float Number(const char* text)
{
    return text != nullptr ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f;
}

int Integer(const char* text)
{
    long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    // The limits are applied to the long before it is narrowed to int: "-5" gives 0 and "2000000"
    // gives 1000000. Text without leading digits also gives 0.
    return value < 0 ? 0 : value > 1000000 ? 1000000 : static_cast<int>(value);
}

}  // namespace

_QNSoundManager::_QNSoundManager()
{
    // The event bus has to exist before this object; without it no volume change reaches the
    // music.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kEventVolumesChanged,
                                new _QNDefaultCallback<_QNSoundManager>(this, &_QNSoundManager::OnVolumesChanged));
}

_QNSoundManager::~_QNSoundManager()
{
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventVolumesChanged, this);
    _currentMusic = nullptr;
    _sounds.clear();
    AudioManager::dispose();
}

void _QNSoundManager::Load()
{
    _QNPackList* list = g_QNResourceManager != nullptr ? g_QNResourceManager->GetPackList() : nullptr;
    _QNResourcePack* pack = list != nullptr ? list->GetPack("sound_effects") : nullptr;
    // Without the pack nothing changes: sounds already loaded stay usable, and a later call can
    // try again.
    if (pack == nullptr)
        return;
    // A reload request overrides _loaded. It is cleared here, so the next call without a new
    // request returns early.
    if (pack->HasFlag(kPackReload)) {
        pack->SetFlag(kPackReload, false);
        _loaded = false;
    } else if (_loaded) {
        return;
    }
    // Set before the document is read, so a missing sounds.xml also counts as loaded and is not
    // looked for again until the pack asks for a reload.
    _loaded = true;
    // The old sounds must go first: LoadSound keeps an existing entry, so new definitions would
    // otherwise lose to the old ones.
    Unload();
    // Gives OnVolumesChanged a starting value to compare with; an option of 80 becomes 0.8.
    if (g_QNConfig != nullptr) {
        _soundFactor = static_cast<float>(SoundVolume()) / 100.0f;
        _musicFactor = static_cast<float>(MusicVolume()) / 100.0f;
    }

    int location = pack->HasFlag(kPackInvalid) ? kLocationAssets : pack->GetLocation();
    std::unique_ptr<TiXmlElement> root(g_QNFileManager != nullptr ? g_QNFileManager->LoadXml("sounds.xml", location)
                                                                  : nullptr);
    if (!root)
        return;
    for (const TiXmlElement* sound = root->FirstChildElement("sound"); sound != nullptr;
         sound = sound->NextSiblingElement("sound")) {
        // Only the exact text "true" loops; "True", "1" or a missing attribute plays once.
        const char* loop = sound->Attribute("loop");
        LoadSound(sound->Attribute("name"), sound->Attribute("file"), Number(sound->Attribute("volume")),
                  Number(sound->Attribute("rate")), loop != nullptr && std::strcmp(loop, "true") == 0,
                  Integer(sound->Attribute("samples")), location);
    }
}

void _QNSoundManager::LoadSound(const char* name, const char* file, float volume, float rate, bool loop,
                                int samples, int location)
{
    // A null name would break both the log format and the std::string key below.
    if (name == nullptr)
        name = "";
    if (!IsBareFileName(file)) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "sounds.xml: sound \"%s\" skipped: bad file name", name);
        return;
    }
    int soundId = 0;
    // Downloads need a full path, while any other location hands the bare name to the asset
    // loader. The file manager is not checked for null because Load gets this far only after it
    // has delivered the document.
    if (location == kLocationDownloads) {
        QNOwnedText downloads = g_QNFileManager->GetDownloadsPath();
        QNOwnedText path = JoinPath(downloads.get(), file);
        if (path)
            soundId = AudioManager::sharedInstance()->LoadWithFileName(path.get(), samples);
    } else {
        soundId = AudioManager::sharedInstance()->LoadWithAsset(file, samples);
    }
    // Id 0 means the back end has no such sound, so the name stays unknown and playing it does
    // nothing.
    if (soundId == 0)
        return;
    // The first definition of a name wins.
    _sounds.try_emplace(name, std::make_unique<_QNSoundData>(soundId, name, file, volume, rate, loop));
}

void _QNSoundManager::Unload()
{
    _currentMusic = nullptr;  // it pointed into the sounds dropped here
    _sounds.clear();
    AudioManager::dispose();
}

// The result is borrowed from the map and is valid only until the sounds are unloaded. Null means
// an unknown name.
_QNSoundData* _QNSoundManager::Find(const char* name)
{
    if (name == nullptr || _sounds.empty())
        return nullptr;
    auto it = _sounds.find(name);
    return it == _sounds.end() ? nullptr : it->second.get();
}

void _QNSoundManager::PlaySound(const char* name, float rate, float volume)
{
    // The options are read at every call: the cached factors only tell volume changes apart.
    if (name == nullptr || g_QNConfig == nullptr || !(rate > 0.0f) || SoundVolume() == 0 || _muted)
        return;
    _QNSoundData* sound = Find(name);
    if (sound == nullptr)
        return;
    // With a base volume of 0.5, the option at 80 and a factor of 1, the gain is 0.5 * 1.25 * 0.8
    // * 1 = 0.5. The master gain can lift a loud sound past the limit, hence the clamp.
    float gain = sound->GetVolume() * _masterGain * (static_cast<float>(SoundVolume()) / 100.0f) * volume;
    AudioManager::sharedInstance()->Play(sound->GetSoundId(), ClampVolume(gain), sound->GetRate() * rate,
                                         sound->IsLooping(), 0.0f, false);
}

void _QNSoundManager::StopPlaying(const _QNSoundData& sound, float fade)
{
    // A fade of exactly 0 cuts the sound at once; any other value lowers it to silence over that
    // time.
    if (fade == 0.0f)
        AudioManager::sharedInstance()->Stop(sound.GetSoundId());
    else
        AudioManager::sharedInstance()->FadeOut(sound.GetSoundId(), 0.0f, fade, true);
}

void _QNSoundManager::PlayMusic(const char* name, float fade)
{
    if (name == nullptr || _muted)
        return;
    _QNSoundData* music = Find(name);
    // Asking for the music that is already current leaves it running instead of starting it over.
    // An unknown name also leaves the current music alone.
    if (music == nullptr || music == _currentMusic)
        return;
    if (_currentMusic != nullptr) {
        StopPlaying(*_currentMusic, fade);
        _currentMusic = nullptr;
    }
    // Current even when silent now: a later volume change starts it.
    _currentMusic = music;
    if (g_QNConfig == nullptr || MusicVolume() == 0)
        return;
    // The same product as for effects, without a caller's factor: option 50 and base volume 0.8
    // give 0.5 * 1.25 * 0.8 = 0.5.
    float gain = static_cast<float>(MusicVolume()) / 100.0f * _masterGain * music->GetVolume();
    AudioManager::sharedInstance()->Play(music->GetSoundId(), ClampVolume(gain), music->GetRate(),
                                         music->IsLooping(), fade, false);
}

void _QNSoundManager::StopMusic(float fade)
{
    if (_currentMusic == nullptr)
        return;
    StopPlaying(*_currentMusic, fade);
    _currentMusic = nullptr;
}

void _QNSoundManager::StopSound(const char* name)
{
    if (_QNSoundData* sound = Find(name))
        AudioManager::sharedInstance()->Stop(sound->GetSoundId());
}

void _QNSoundManager::Mute()
{
    // The flag makes later PlaySound and PlayMusic calls return early; the back end's own mute
    // covers what is already playing.
    _muted = true;
    AudioManager::sharedInstance()->SetMuted(true);
}

void _QNSoundManager::Unmute()
{
    if (!_muted)
        return;
    _muted = false;
    AudioManager::sharedInstance()->SetMuted(false);
}

void _QNSoundManager::Vibrate()
{
    // A desktop has no vibration motor; the banner that asks for it still plays its sound.
}

void _QNSoundManager::OnVolumesChanged(void*)
{
    if (g_QNConfig == nullptr)
        return;
    float musicFactor = static_cast<float>(MusicVolume()) / 100.0f;
    _soundFactor = static_cast<float>(SoundVolume()) / 100.0f;
    // The event also arrives when only the effects' volume moved; the music is then left
    // untouched. Comparing floats exactly works because equal options give identical quotients.
    if (musicFactor == _musicFactor)
        return;
    _musicFactor = musicFactor;
    if (_currentMusic == nullptr)
        return;
    // Only the sound stops. _currentMusic is kept, so raising the volume from 0 reaches the Play
    // call below and the music is heard again.
    if (musicFactor == 0.0f) {
        AudioManager::sharedInstance()->Stop(_currentMusic->GetSoundId());
        return;
    }
    float gain = musicFactor * _masterGain * _currentMusic->GetVolume();
    AudioManager::sharedInstance()->Play(_currentMusic->GetSoundId(), ClampVolume(gain), _currentMusic->GetRate(),
                                         _currentMusic->IsLooping(), 0.0f, true);
}

int _QNSoundManager::SoundVolume()
{
    // Without a configuration the volume counts as 0, which the callers treat as silence.
    return g_QNConfig != nullptr ? g_QNConfig->_soundVolume : 0;
}

int _QNSoundManager::MusicVolume()
{
    return g_QNConfig != nullptr ? g_QNConfig->_musicVolume : 0;
}
