/*
 * Turns one registered sound into playing sources. The first play decodes the file or byte block
 * into a single OpenAL buffer, which all players of the sound then share. Requests first drop
 * players that have ended, then act on the remaining list under the sound's lock; fades are built
 * here, stored in their player and queued on the fader, which takes the same lock for each step.
 * The lock is recursive because a stopping player calls back into the sound that is stopping it.
 */
#include "AudioObject.h"

#include "AudioFadeOperation.h"
#include "AudioFader.h"
#include "AudioPlayer.h"
#include "QNFileManager.h"

#include <AL/alc.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Decoded sounds stay in memory; this bounds what one broken or hostile file can take.
constexpr std::size_t kMaxSamples = 16u * 1024u * 1024u;

// libsndfile reading from a byte block in memory.
struct MemoryStream
{
    // Borrowed: the vector must outlive the open sound file.
    const std::vector<std::uint8_t>* data;
    // In bytes, kept between 0 and the size by the functions below.
    sf_count_t position;
};

sf_count_t MemoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryStream*>(user)->data->size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    sf_count_t size = static_cast<sf_count_t>(stream->data->size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? stream->position : size;
    sf_count_t target = base + offset;
    // The end itself is a valid target; a refused seek leaves the position as it was.
    if (target < 0 || target > size)
        return -1;
    stream->position = target;
    return target;
}

sf_count_t MemoryRead(void* buffer, sf_count_t count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    sf_count_t size = static_cast<sf_count_t>(stream->data->size());
    // With 100 bytes, position 90 and a request for 64, this gives 10; at the end it gives 0,
    // which the reader takes as end of data.
    sf_count_t n = std::min(count, size - stream->position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, stream->data->data() + stream->position, static_cast<std::size_t>(n));
    stream->position += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*)
{
    // The stream is opened for reading only; the function just fills its place in the table.
    return 0;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<MemoryStream*>(user)->position;
}

}  // namespace

AudioObject::AudioObject(std::string path, int soundId, int sampleLimit, AudioFader* fader)
    : _sampleLimit(sampleLimit), _soundId(soundId), _path(std::move(path)), _faderQueue(fader)
{
}

AudioObject::AudioObject(std::vector<std::uint8_t> data, int soundId, int sampleLimit, AudioFader* fader)
    : _sampleLimit(sampleLimit), _soundId(soundId), _data(std::move(data)), _faderQueue(fader)
{
}

// Cancelling the fades also releases the references they and the players hold on each other;
// without that the players would not be destroyed here. The buffer goes last, as OpenAL refuses to
// delete one that a source still uses.
AudioObject::~AudioObject()
{
    {
        std::lock_guard<std::recursive_mutex> guard(_lock);
        for (auto& player : _players)
            CancelFade(*player);
        _players.clear();  // deletes the sources before their buffer
    }
    if (_buffer != 0)
        alDeleteBuffers(1, &_buffer);
}

// Fills _buffer at the first play and answers from the stored result afterwards. A failure is kept
// too: later plays return at once, without opening the file or printing again.
bool AudioObject::Decode()
{
    if (_buffer != 0)
        return true;
    if (_decodeFailed)
        return false;
    _decodeFailed = true;  // until it worked

    SF_INFO info{};
    SNDFILE* file = nullptr;
    MemoryStream stream{&_data, 0};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    if (!_path.empty()) {
        // Through the file layer: a FIFO or a device in a pack never stalls the game.
        const int fd = _QNFileManager::OpenForReading(_path.c_str(), _QNFileManager::kFollowLinks);
        // SF_TRUE hands the descriptor over, so sf_close closes it as well.
        file = fd >= 0 ? sf_open_fd(fd, SFM_READ, &info, SF_TRUE) : nullptr;
    } else
        file = sf_open_virtual(&io, SFM_READ, &info, &stream);
    if (file == nullptr) {
        std::fprintf(stderr, "[SoundManager] Error occurs during initialitizing AVAudioPlayer, \n%s\n",
                     sf_strerror(nullptr));
        return false;
    }
    // Only mono and stereo have a buffer format below, and the rate is passed on to OpenAL.
    if ((info.channels != 1 && info.channels != 2) || info.samplerate <= 0) {
        std::fprintf(stderr, "[SoundManager] Error occurs during initialitizing AVAudioPlayer, \n%s\n",
                     "unsupported channel layout");
        sf_close(file);
        return false;
    }

    // Read in blocks up to the end, whatever the header claims.
    std::vector<short> samples;
    // Room for 4096 frames: 4096 shorts in mono, 8192 in stereo.
    std::vector<short> block(4096u * static_cast<unsigned>(info.channels));
    bool truncated = false;
    for (;;) {
        sf_count_t frames = sf_readf_short(file, block.data(), 4096);
        if (frames <= 0)
            break;
        std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels);
        // The limit counts shorts over all channels: 16,777,216 of them are 32 MiB, or about 190
        // seconds of stereo at 44100 Hz. The block that would pass it is left out whole.
        if (samples.size() + count > kMaxSamples) {
            truncated = true;
            break;
        }
        samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // Both are fetched before sf_close, which ends the handle; the text is copied for the same
    // reason.
    int error = sf_error(file);
    std::string message = sf_strerror(file);
    sf_close(file);
    if (samples.empty() || error != SF_ERR_NO_ERROR) {
        std::fprintf(stderr, "[SoundManager] Error occurs during decoding audio, \n%s\n",
                     samples.empty() && error == SF_ERR_NO_ERROR ? "no audio data" : message.c_str());
        // A file that breaks off partway is still played as far as it was decoded.
        if (samples.empty())
            return false;
    }
    if (truncated)
        std::fprintf(stderr, "[SoundManager] Error occurs during decoding audio, \n%s\n",
                     "sound too long; only its beginning is played");

    // Clears an older error, so the checks below judge only these calls.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR || buffer == 0)
        return false;
    // The size is in bytes, not samples. OpenAL copies the data, so the vector may go when the
    // function returns.
    alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(short)), info.samplerate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return false;
    }
    _buffer = buffer;
    _decodeFailed = false;
    return true;
}

// Returns null when there is no context, no decodable sound or no free source. The context is
// tested first, so a missing one is not recorded as a decoding failure.
std::shared_ptr<AudioPlayer> AudioObject::CreateAudioPlayer()
{
    if (alcGetCurrentContext() == nullptr || !Decode())
        return nullptr;
    auto player = std::make_shared<AudioPlayer>(this, _buffer);
    if (!player->IsValid()) {
        std::fprintf(stderr, "[SoundManager] Error occurs during initialitizing AVAudioPlayer, \n%s\n",
                     "no free audio source");
        return nullptr;
    }
    // Set before the caller gives a volume, so a player made while the sound is muted starts
    // silent.
    player->SetMuted(_muted);
    return player;
}

// Call with the sound's lock held. The fader may still have the operation in its list; the flag
// makes its next step end without touching the volume, and the fader then drops it.
void AudioObject::CancelFade(AudioPlayer& player)
{
    if (player.fadeOperation) {
        player.fadeOperation->Cancel();
        player.fadeOperation.reset();
    }
}

void AudioObject::CleanUp()
{
    // Players that were stopped, and those that played to their end (the platform's finish notice).
    std::lock_guard<std::recursive_mutex> guard(_lock);
    std::erase_if(_players, [this](const std::shared_ptr<AudioPlayer>& player) {
        if (!player->IsStopped() && !player->HasFinished())
            return false;
        CancelFade(*player);
        return true;
    });
}

void AudioObject::PlayWithVolume(float volume, float rate, bool loop, float fadeIn, bool changeExisting)
{
    // Must precede the limit check, or players that have already ended would take up places.
    CleanUp();
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // A limit of 0 or less means no limit. With a limit of 3 and three live players the request is
    // dropped without a message.
    if (_sampleLimit > 0 && _players.size() >= static_cast<std::size_t>(_sampleLimit))
        return;
    if (changeExisting && !_players.empty()) {
        AudioPlayer& oldest = *_players.front();
        oldest.SetVolume(volume);
        if (rate != 1.0f)
            oldest.SetRate(rate);
        return;
    }
    std::shared_ptr<AudioPlayer> player = CreateAudioPlayer();
    if (!player)
        return;
    player->SetVolume(volume);
    if (rate != 1.0f)
        player->SetRate(rate);
    // The fade reads its start volume from the player at its first step, so the player must be at
    // 0 by then, and before Play so that no loud moment is heard.
    if (fadeIn != 0.0f)
        player->SetVolume(0.0f);
    player->SetLoops(loop ? -1 : 0);
    _players.push_back(player);
    player->Play();
    if (fadeIn != 0.0f) {
        auto fade = std::make_shared<AudioFadeOperation>(this, player, volume, fadeIn, false);
        // The lock is still held, so the fader cannot step this fade before the request is
        // complete.
        player->fadeOperation = fade;
        _faderQueue->Add(std::move(fade));
    }
}

void AudioObject::FadeIn(float volume, float duration)
{
    CleanUp();
    std::lock_guard<std::recursive_mutex> guard(_lock);
    for (auto& player : _players) {
        CancelFade(*player);
        auto fade = std::make_shared<AudioFadeOperation>(this, player, volume, duration, false);
        player->fadeOperation = fade;
        _faderQueue->Add(std::move(fade));
    }
}

void AudioObject::FadeOut(float volume, float duration, bool stopAfterFade)
{
    CleanUp();
    std::lock_guard<std::recursive_mutex> guard(_lock);
    for (auto& player : _players) {
        if (player->IsStopped())
            continue;
        CancelFade(*player);
        auto fade = std::make_shared<AudioFadeOperation>(this, player, volume, duration, stopAfterFade);
        player->fadeOperation = fade;
        _faderQueue->Add(std::move(fade));
    }
}

void AudioObject::Stop()
{
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // Stop calls PlayerDidFinish, which erases from _players and would break a loop over it. The
    // copy also keeps each player alive until its fade is cancelled.
    auto players = _players;  // a stopping player leaves the list
    for (auto& player : players) {
        player->Stop();
        CancelFade(*player);
    }
    _players.clear();
}

void AudioObject::Muted(bool flag)
{
    // Kept for players created later; the loop below handles those alive now.
    _muted = flag;
    CleanUp();
    std::lock_guard<std::recursive_mutex> guard(_lock);
    for (auto& player : _players)
        player->Mute(flag);
}

std::vector<AudioPlayerState> AudioObject::GetPlayerStates()
{
    CleanUp();
    std::lock_guard<std::recursive_mutex> guard(_lock);
    std::vector<AudioPlayerState> states;
    for (auto& player : _players)
        states.push_back({player->GetMuteVolume(), player->GetGain(), player->GetPitch(), player->IsLooping(),
                          player->IsPlaying(), player->IsMuted()});
    return states;
}

// Takes the lock again on the thread that already holds it. The caller of the player's Stop must
// hold its own reference, or the erase could destroy the player while it is still running Stop.
void AudioObject::PlayerDidFinish(AudioPlayer* player)
{
    std::lock_guard<std::recursive_mutex> guard(_lock);
    std::erase_if(_players, [player](const std::shared_ptr<AudioPlayer>& p) { return p.get() == player; });
}
