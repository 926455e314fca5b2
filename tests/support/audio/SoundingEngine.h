#pragma once

#include "AudioManager.h"
#include "AudioTestSounds.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNSoundManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>

// The engine services a sound needs, in a temporary folder: the event bus, files, options at full
// sound volume, the resource manager and a sound manager loaded from a packaged "sound_effects"
// pack of 5 s tones with the given names. A sound counts as played while a player of it lives
// (OpenAL's null output). The previous asset folder comes back at the end.
class SoundingEngine
{
public:
    explicit SoundingEngine(std::initializer_list<const char*> names)
    {
        if (const char* assets = std::getenv("VELMORA_ASSET_DIR"))
            _savedAssets = assets;
        const std::string dir = _sounds.Dir();
        setenv("VELMORA_DATA_DIR", (dir + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (dir + "/cache").c_str(), 1);
        setenv("VELMORA_ASSET_DIR", (dir + "/assets").c_str(), 1);
        std::filesystem::create_directories(dir + "/assets");
        std::filesystem::create_directories(dir + "/data/Downloads");
        g_QNEventBus = new _QNEventBus();
        g_QNFileManager = new _QNFileManager();
        g_QNConfig = new _QNConfig();
        g_QNConfig->_soundVolume = 100;
        g_QNResourceManager = new _QNResourceManager();
        std::string xml = "<sounds>";
        for (const char* name : names)
        {
            _sounds.Tone(std::string("assets/") + name + ".wav", 5.0);
            xml += std::string("<sound name=\"") + name + "\" file=\"" + name +
                   ".wav\" volume=\"1\" rate=\"1\" loop=\"false\" samples=\"8\"/>";
        }
        std::ofstream(dir + "/assets/sounds.xml") << xml << "</sounds>";
        std::ofstream(dir + "/assets/" + _QNPackList::GetFileName())
            << R"(<packlist version="1"><pack name="sound_effects" file="sound_effects.zip" hash="" size="0"/></packlist>)";
        g_QNResourceManager->LoadPackLists();
        g_QNSoundManager = new _QNSoundManager();
        g_QNSoundManager->Load();
    }
    SoundingEngine(const SoundingEngine&) = delete;
    SoundingEngine& operator=(const SoundingEngine&) = delete;
    ~SoundingEngine()
    {
        delete g_QNSoundManager;
        g_QNSoundManager = nullptr;
        delete g_QNResourceManager;
        g_QNResourceManager = nullptr;
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        if (_savedAssets)
            setenv("VELMORA_ASSET_DIR", _savedAssets->c_str(), 1);
        else
            unsetenv("VELMORA_ASSET_DIR");
    }

    // Players of the sound alive now.
    std::size_t Played(const char* name) const
    {
        _QNSoundData* sound = g_QNSoundManager->Find(name);
        return sound ? AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId()).size() : 0;
    }

private:
    AudioTestSounds _sounds;
    std::optional<std::string> _savedAssets;
};
