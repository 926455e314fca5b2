/*
 * Owns the OpenAL device and context, the registered sounds and the two threads that work on them.
 * Loading adds a sound to the map on the caller's thread; playback requests become tasks that one
 * worker runs in order, looking the sound up by id only when the task runs. Fades are handed on by
 * the sounds to the fader thread. Without a sound card a further thread pulls the mixed audio and
 * discards it. Teardown stops the threads before the sounds, and the sounds before the context.
 */
#include "AudioManager.h"

#include "AudioFader.h"
#include "QNFileManager.h"
#include "QNLog.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>

#include <dlfcn.h>

AudioManager* AudioManager::s_instance = nullptr;

namespace {

constexpr int kSilentRate = 44100;
// 44100 / 100 = 441 frames.
constexpr int kSilentFrames = kSilentRate / 100;  // 10 ms per block

// No effects are used: without auxiliary sends every one of the context's voices (allocated all at
// once when it is made) is smaller, 0.75 of its 8.3 MB less.
constexpr ALCint kNoSends[] = {ALC_MAX_AUXILIARY_SENDS, 0};

// ALSA's error handler type (its header is not needed for this alone).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

// ALSA's messages go to the debug log: a machine without a sound card would otherwise get ten
// lines of them on every start.
void LogAlsaError(const char* file, int line, const char* function, int error, const char* format, ...)
{
    if (!_QNLog::Instance().IsDebug() || format == nullptr)
        return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    _QNLog::Instance().Debug("ALSA %s:%d (%s): %s (%d)", file ? file : "?", line, function ? function : "?", text,
                             error);
}

// Before OpenAL Soft's first call: a missing device is said by our own one line, not by the
// libraries under it. OpenAL Soft reads its log level once, at start (a level the player set
// stays), and loads the same ALSA library whose handler is set here (kept loaded for it).
void QuietenAudioLibraries()
{
    // Once per process, even when the manager is disposed of and made again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The last argument, 0, keeps a value that is already in the environment.
        if (!_QNLog::Instance().IsDebug())
            setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The handle is never closed: unloading the library would lose the handler set in it.
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (alsa == nullptr)
            return;
        if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&LogAlsaError);
    });
}

// Asset names come from resource documents: a bare file name only.
bool IsSafeAssetName(const std::string& name)
{
    // Refuses separators, parent steps and embedded zero bytes, so the name joined to the asset
    // folder stays directly in it. "click.wav" passes; "a/b.wav" and "..x" do not.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

AudioManager* AudioManager::sharedInstance()
{
    if (s_instance == nullptr)
        s_instance = new AudioManager();
    return s_instance;
}

void AudioManager::dispose()
{
    delete s_instance;
    s_instance = nullptr;
}

AudioManager::AudioManager()
{
    // The output comes first because sounds need a current context, and the fader before the
    // worker because sounds are given its pointer when loaded.
    OpenOutput();
    _audioFaderQueue = std::make_unique<AudioFader>();
    _audioQueue = std::thread([this] { RunQueue(); });
}

// The order matters: the worker ends first so that no request can start a player or a fade, then
// the fader so that no step touches a sound, then the sounds, whose sources and buffers must be
// deleted while the context still exists.
AudioManager::~AudioManager()
{
    {
        std::lock_guard<std::mutex> guard(_queueLock);
        _queueQuit = true;
        _queue.clear();  // requests not yet run are dropped: everything stops below anyway
    }
    _queueWake.notify_all();
    _audioQueue.join();
    _audioFaderQueue.reset();  // cancels the fades and waits for them
    {
        // The sounds outlive the fader here; their Stop and destructor only touch the fade
        // operations, not the fader itself.
        std::lock_guard<std::mutex> guard(_soundsLock);
        for (auto& entry : _sounds)
            entry.second->Stop();
        _sounds.clear();
    }
    CloseOutput();
}

void AudioManager::OpenOutput()
{
    QuietenAudioLibraries();
    _device = alcOpenDevice(nullptr);
    if (_device == nullptr) {
        // No audio device: OpenAL still mixes, into a loopback output we drain at real-time pace.
        std::fprintf(stderr, "[SoundManager] No audio device; sound is silent.\n");
        // A loopback device mixes only when samples are requested from it, so without the thread
        // below no sound would ever advance or end.
        _device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (_device == nullptr)
            return;
        // Key and value pairs ended by 0. The format must match the block that RunSilentOutput
        // passes: interleaved stereo, 16 bits, 44100 Hz.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT, ALC_FREQUENCY, kSilentRate, kNoSends[0], kNoSends[1], 0};
        _context = alcCreateContext(_device, attributes);
        if (_context != nullptr) {
            alcMakeContextCurrent(_context);
            _silentOutput = std::thread([this] { RunSilentOutput(); });
        }
        return;
    }
    const ALCint attributes[] = {kNoSends[0], kNoSends[1], 0};
    _context = alcCreateContext(_device, attributes);
    if (_context != nullptr)
        alcMakeContextCurrent(_context);
    else
        std::fprintf(stderr, "[SoundManager] Cannot create the audio context; sound is silent.\n");
}

void AudioManager::CloseOutput()
{
    // The thread renders from the device, so it must be gone before the context and device are.
    if (_silentOutput.joinable()) {
        _silentQuit = true;
        _silentOutput.join();
    }
    if (_context != nullptr) {
        // A context should not be destroyed while it is current.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
        _context = nullptr;
    }
    if (_device != nullptr) {
        alcCloseDevice(_device);
        _device = nullptr;
    }
}

void AudioManager::RunSilentOutput()
{
    // Two channels of 441 frames: 882 shorts.
    std::vector<short> block(static_cast<std::size_t>(kSilentFrames) * 2u);
    auto next = std::chrono::steady_clock::now();
    while (!_silentQuit) {
        alcRenderSamplesSOFT(_device, block.data(), kSilentFrames);
        // Counted from the previous deadline, not from now, so delays do not add up. If the thread
        // wakes at 25 ms instead of 10, it renders two blocks back to back and then sleeps until
        // 30.
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

// A variable that is set but empty counts as unset. For /opt/game/bin/app the folder is
// /opt/game/bin/share/velmora if that exists, else /opt/game/share/velmora, which is returned
// without a check.
std::string AudioManager::GetAssetDirectory()
{
    if (const char* dir = std::getenv("VELMORA_ASSET_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "/usr/share/velmora";
    // Run from the build tree the assets sit beside the program; installed, in <prefix>/share.
    std::filesystem::path beside = exe.parent_path() / "share" / "velmora";
    if (std::filesystem::is_directory(beside, error))
        return beside.string();
    return (exe.parent_path().parent_path() / "share" / "velmora").string();
}

int AudioManager::Register(std::unique_ptr<AudioObject> sound)
{
    std::lock_guard<std::mutex> guard(_soundsLock);
    int id = sound->GetSoundId();
    _sounds[id] = std::move(sound);
    return id;
}

// The file is not looked at here: a missing one still gets an id, and the failure shows at the
// first play. Only a null or empty path gives 0, which is free as an error value because ids start
// at 1.
int AudioManager::LoadWithFileName(const char* path, int sampleLimit)
{
    if (path == nullptr || *path == '\0')
        return 0;
    return Register(std::make_unique<AudioObject>(std::string(path), _lastId++, sampleLimit,
                                                  _audioFaderQueue.get()));
}

int AudioManager::LoadWithAsset(const char* name, int sampleLimit)
{
    if (name == nullptr || !IsSafeAssetName(name))
        return 0;
    const std::string path = (std::filesystem::path(GetAssetDirectory()) / name).string();
    _QNFileBytes bytes;
    // A failed read, a file over the size limit and an empty file all give 0, before an id is used
    // up.
    if (_QNFileManager::ReadWholeFile(path.c_str(), kMaxSoundFileSize, _QNFileManager::kFollowLinks, bytes) !=
            _QNFileManager::kReadOk ||
        bytes.Size() == 0)
        return 0;
    std::vector<std::uint8_t> data(bytes.Data(), bytes.Data() + bytes.Size());
    return Register(std::make_unique<AudioObject>(std::move(data), _lastId++, sampleLimit,
                                                  _audioFaderQueue.get()));
}

// The pointer stays valid after the lock is released, because sounds leave the map only in the
// destructor, once the worker has ended.
AudioObject* AudioManager::Find(int soundId)
{
    std::lock_guard<std::mutex> guard(_soundsLock);
    auto it = _sounds.find(soundId);
    return it == _sounds.end() ? nullptr : it->second.get();
}

void AudioManager::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> guard(_queueLock);
        // After shutdown has begun, tasks are dropped without notice.
        if (_queueQuit)
            return;
        _queue.push_back(std::move(task));
    }
    _queueWake.notify_one();
}

void AudioManager::RunQueue()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(_queueLock);
            _queueWake.wait(guard, [this] { return _queueQuit || !_queue.empty(); });
            // Tested before the queue, so shutdown does not wait for pending tasks.
            if (_queueQuit)
                return;
            task = std::move(_queue.front());
            _queue.pop_front();
        }
        // Run without the lock, so a slow task, such as the first decode of a sound, does not
        // block callers of Post.
        task();
    }
}

void AudioManager::Play(int soundId, float volume, float rate, bool loop, float fadeIn, bool changeExisting)
{
    // The arguments are copied into the task, since the caller returns before it runs. An unknown
    // id is ignored.
    Post([=, this] {
        if (AudioObject* sound = Find(soundId))
            sound->PlayWithVolume(volume, rate, loop, fadeIn, changeExisting);
    });
}

void AudioManager::FadeIn(int soundId, float volume, float duration)
{
    Post([=, this] {
        if (AudioObject* sound = Find(soundId))
            sound->FadeIn(volume, duration);
    });
}

void AudioManager::FadeOut(int soundId, float volume, float duration, bool stopAfterFade)
{
    Post([=, this] {
        if (AudioObject* sound = Find(soundId))
            sound->FadeOut(volume, duration, stopAfterFade);
    });
}

void AudioManager::Stop(int soundId)
{
    Post([=, this] {
        if (AudioObject* sound = Find(soundId))
            sound->Stop();
    });
}

void AudioManager::SetMuted(bool muted)
{
    Post([=, this] {
        // The list is copied so that _soundsLock is not held while the sounds do their work, and
        // loading can go on meanwhile.
        std::vector<AudioObject*> sounds;
        {
            std::lock_guard<std::mutex> guard(_soundsLock);
            for (auto& entry : _sounds)
                sounds.push_back(entry.second.get());
        }
        for (AudioObject* sound : sounds)
            sound->Muted(muted);
    });
}

// Works because the queue is first in, first out on one thread: when the marker task runs,
// everything posted before it has finished. It must not be called from a task, which would wait
// for itself.
void AudioManager::Flush()
{
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Post([done] { done->set_value(); });
    finished.wait();
}

// Blocks the caller until the worker gets to it, so the same rule holds as for Flush. An unknown
// id gives an empty list.
std::vector<AudioPlayerState> AudioManager::GetPlayerStates(int soundId)
{
    auto result = std::make_shared<std::promise<std::vector<AudioPlayerState>>>();
    std::future<std::vector<AudioPlayerState>> states = result->get_future();
    Post([=, this] {
        AudioObject* sound = Find(soundId);
        result->set_value(sound != nullptr ? sound->GetPlayerStates() : std::vector<AudioPlayerState>{});
    });
    return states.get();
}

// Asks the fader directly, not through the queue: a fade whose request is still waiting there is
// not counted until Flush has returned.
bool AudioManager::IsFading()
{
    return !_audioFaderQueue->IsIdle();
}
