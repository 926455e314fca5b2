#pragma once

#include <string>

// One loaded sound of "sounds.xml": the back end's id and how the sound plays by default.
class _QNSoundData
{
public:
    _QNSoundData(int soundId, std::string name, std::string file, float volume, float rate, bool loop)
        : _soundId(soundId), _name(std::move(name)), _file(std::move(file)), _volume(volume), _rate(rate),
          _loop(loop)
    {
    }

    int GetSoundId() const { return _soundId; }
    const std::string& GetName() const { return _name; }
    const std::string& GetFile() const { return _file; }
    float GetVolume() const { return _volume; }
    float GetRate() const { return _rate; }
    bool IsLooping() const { return _loop; }

private:
    int _soundId;
    std::string _name;
    std::string _file;
    float _volume;
    float _rate;
    bool _loop;
};
