#pragma once

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Tests play into OpenAL's null output, unless a test runs itself as a child process that plays
// into the wave writer (VELMORA_AUDIO_WAVE_CHILD names the file). Chosen before any device opens.
inline const bool kAudioTestOutputChosen = [] {
    setenv("ALSOFT_DRIVERS", std::getenv("VELMORA_AUDIO_WAVE_CHILD") ? "wave" : "null", 0);
    return true;
}();

// Polls until the audio thread has done what a test waits for; false after the time limit.
template <typename Predicate>
bool WaitFor(Predicate done, double seconds = 20.0)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Writes small test sounds (sine tones) into a fresh temporary folder.
class AudioTestSounds
{
public:
    AudioTestSounds()
    {
        char pattern[] = "/tmp/velmora-audio-XXXXXX";
        _dir = mkdtemp(pattern);
    }
    ~AudioTestSounds()
    {
        std::error_code error;
        std::filesystem::remove_all(_dir, error);
    }

    std::string Tone(const std::string& name, double seconds, int channels = 1, double amplitude = 0.5,
                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        std::string path = (std::filesystem::path(_dir) / name).string();
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> samples(static_cast<std::size_t>(seconds * info.samplerate) * channels);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 440.0 * double(i / channels) / 22050.0));
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
        sf_close(file);
        return path;
    }

    std::string Garbage(const std::string& name)
    {
        std::string path = (std::filesystem::path(_dir) / name).string();
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs("this is not a sound file at all", file);
        std::fclose(file);
        return path;
    }

    const std::string& Dir() const { return _dir; }

private:
    std::string _dir;
};
