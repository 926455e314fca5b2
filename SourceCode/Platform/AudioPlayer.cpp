/*
 * Wraps one OpenAL source that plays a shared buffer. The requested volume is stored apart from
 * the source's gain, so muting can silence the source and later restore it. If no source could be
 * made, the setters do nothing and the player counts as finished.
 */
#include "AudioPlayer.h"

#include "AudioObject.h"

#include <algorithm>

AudioPlayer::AudioPlayer(AudioObject* delegate, ALuint buffer) : _delegate(delegate)
{
    // Clears an older error that would otherwise be taken for a failure of alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0)
        return;
    _source = source;
    alSourcei(_source, AL_BUFFER, static_cast<ALint>(buffer));
    // Not positional: the listener hears every sound as it is, whatever its channel count.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
    // Silent until the first SetVolume.
    alSourcef(_source, AL_GAIN, 0.0f);
}

AudioPlayer::~AudioPlayer()
{
    if (_source != 0) {
        alSourceStop(_source);
        // Detaches the buffer so that the sound can delete it afterwards.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
}

void AudioPlayer::SetVolume(float volume)
{
    _muteVolume = volume;
    float gain = volume >= 0.0f ? std::min(volume, kMaxGain) : 0.0f;  // NaN and below 0 give 0
    if (_source != 0)
        alSourcef(_source, AL_GAIN, _muted ? 0.0f : gain);
}

void AudioPlayer::Mute(bool flag)
{
    if (flag == _muted)
        return;
    _muted = flag;
    // Applies the stored volume again: one of 0.7 gives gain 0 when muted and 0.7 when unmuted,
    // including changes made in between.
    SetVolume(_muteVolume);
}

void AudioPlayer::SetRate(float rate)
{
    // The comparison is false for NaN, which therefore gives kMinRate.
    float pitch = rate >= kMinRate ? std::min(rate, kMaxRate) : kMinRate;
    if (_source != 0)
        alSourcef(_source, AL_PITCH, pitch);
}

void AudioPlayer::SetLoops(int loops)
{
    // Any negative count loops without end; zero and positive counts play once.
    if (_source != 0)
        alSourcei(_source, AL_LOOPING, loops < 0 ? AL_TRUE : AL_FALSE);
}

void AudioPlayer::Play()
{
    if (_source != 0)
        alSourcePlay(_source);
}

void AudioPlayer::Stop()
{
    if (_stopped)
        return;
    // Set before the callback, so a second Stop does nothing.
    _stopped = true;
    if (_source != 0)
        alSourceStop(_source);
    _delegate->PlayerDidFinish(this);
}

bool AudioPlayer::HasFinished() const
{
    if (_source == 0)
        return true;
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // A source that was never played is AL_INITIAL and does not count as finished.
    return state == AL_STOPPED;
}

float AudioPlayer::GetGain() const
{
    ALfloat gain = 0.0f;
    if (_source != 0)
        alGetSourcef(_source, AL_GAIN, &gain);
    return gain;
}

float AudioPlayer::GetPitch() const
{
    ALfloat pitch = 1.0f;
    if (_source != 0)
        alGetSourcef(_source, AL_PITCH, &pitch);
    return pitch;
}

bool AudioPlayer::IsLooping() const
{
    ALint looping = AL_FALSE;
    if (_source != 0)
        alGetSourcei(_source, AL_LOOPING, &looping);
    return looping == AL_TRUE;
}

bool AudioPlayer::IsPlaying() const
{
    ALint state = AL_INITIAL;
    if (_source != 0)
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
