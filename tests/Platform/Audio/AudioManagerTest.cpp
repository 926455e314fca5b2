/*
 * Runs the process-wide AudioManager against OpenAL with generated sound files: it registers
 * sounds, sends play, stop, fade and mute calls and reads the outcome back as player states,
 * polling with WaitFor where playback or a fade has to finish. What reaches the output and what
 * the libraries print cannot be read that way, so two tests start this same binary again with a
 * changed environment and a filter for a single Child test, then examine the file it leaves. An
 * environment variable tells parent and child apart. Fixture tests dispose the manager at the end,
 * so each begins with fresh ids.
 */
#include "AudioManager.h"
#include "AudioTestSounds.h"

#include <gtest/gtest.h>

#include <AL/alc.h>
#include <AL/efx.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves the declaration of this variable to the program; the spawning tests copy it to
// build the child's environment.
extern char** environ;

namespace {

class AudioManagerTest : public ::testing::Test
{
protected:
    // The instance belongs to the process, so ids and players would otherwise carry over into the
    // next test. It also goes before `sounds`, as TearDown runs ahead of the members' destructors.
    void TearDown() override { AudioManager::dispose(); }
    // Asks for the instance on each call and keeps no pointer, because a test may dispose the
    // manager and go on with a new one.
    AudioManager& Audio() { return *AudioManager::sharedInstance(); }
    std::vector<AudioPlayerState> States(int id) { return Audio().GetPlayerStates(id); }
    // A five-second mono tone, registered once more on each call with the given sample limit.
    int LoadLongTone(int limit = 0)
    {
        // The file is made once per test, yet each call registers it anew, so each caller gets an
        // id with its own limit and players.
        if (_longTone.empty())
            _longTone = sounds.Tone("long.wav", 5.0);
        return Audio().LoadWithFileName(_longTone.c_str(), limit);
    }

    AudioTestSounds sounds;
    std::string _longTone;
};

TEST_F(AudioManagerTest, IdsCountFromOneAndRestartAfterDispose)
{
    std::string tone = sounds.Tone("a.wav", 0.1);
    EXPECT_EQ(Audio().LoadWithFileName(tone.c_str(), 0), 1);
    // The same path registered twice gets a second id; registrations are not merged.
    EXPECT_EQ(Audio().LoadWithFileName(tone.c_str(), 0), 2);
    // A file is not opened at registration: a missing one still gets an id.
    EXPECT_EQ(Audio().LoadWithFileName("/nonexistent/x.wav", 0), 3);
    EXPECT_EQ(Audio().LoadWithFileName(nullptr, 0), 0);
    AudioManager::dispose();
    EXPECT_EQ(Audio().LoadWithFileName(tone.c_str(), 0), 1);
}

TEST_F(AudioManagerTest, AssetsComeFromTheAssetFolderByBareName)
{
    sounds.Tone("click.wav", 0.1);
    sounds.Tone("empty.wav", 0.0);
    std::ofstream(sounds.Dir() + "/zero.wav").close();
    setenv("VELMORA_ASSET_DIR", sounds.Dir().c_str(), 1);
    EXPECT_EQ(Audio().LoadWithAsset("click.wav", 0), 1);
    // Unlike LoadWithFileName, which hands out an id for a missing file, an asset has to exist and
    // hold data when it is registered, or the result is 0.
    EXPECT_EQ(Audio().LoadWithAsset("missing.wav", 0), 0);
    EXPECT_EQ(Audio().LoadWithAsset("zero.wav", 0), 0);  // no data
    // An asset name has to be a bare file name: separators of either kind, a step to the parent
    // and an empty name all give 0.
    for (const char* bad : {"../click.wav", "sub/click.wav", "..", "/etc/passwd", "a\\b", ""})
        EXPECT_EQ(Audio().LoadWithAsset(bad, 0), 0) << bad;
    EXPECT_EQ(Audio().LoadWithAsset(nullptr, 0), 0);

    // The refused loads have not disturbed id 1, which still plays the click.
    Audio().Play(1, 0.5f, 1.0f, true, 0.0f, false);
    auto states = States(1);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].playing);
    // The variable belongs to the whole process, so it is removed before other tests run.
    unsetenv("VELMORA_ASSET_DIR");
}

TEST_F(AudioManagerTest, PlayerTakesVolumeRateAndLoop)
{
    // The first three fields go into Play, the last two are what the player should report. Volume
    // is reported as given while gain is held to 0 to 1, so 1.25 reads back as volume 1.25 and
    // gain 1. The rate is held to 0.5 to 2: 3 becomes 2, and 0 becomes 0.5.
    struct Case { float volume, rate; bool loop; float gain, pitch; };
    const Case cases[] = {
        {0.5f, 1.0f, true, 0.5f, 1.0f},
        {0.0f, 1.0f, false, 0.0f, 1.0f},
        {1.25f, 1.0f, true, 1.0f, 1.0f},  // above the back end's range: clamped
        {-0.3f, 1.0f, true, 0.0f, 1.0f},
        {0.8f, 1.5f, true, 0.8f, 1.5f},
        {0.8f, 0.7f, false, 0.8f, 0.7f},
        {0.8f, 3.0f, true, 0.8f, 2.0f},  // rates beyond the player's range are clamped
        {0.8f, 0.0f, true, 0.8f, 0.5f},
    };
    // Five seconds is long enough for the cases without a loop to be still playing when they are
    // read.
    std::string tone = sounds.Tone("long.wav", 5.0, 2);
    for (const Case& c : cases) {
        // A new id for each case keeps its state list down to one player.
        int id = Audio().LoadWithFileName(tone.c_str(), 0);
        Audio().Play(id, c.volume, c.rate, c.loop, 0.0f, false);
        auto states = States(id);
        ASSERT_EQ(states.size(), 1u) << c.volume << " " << c.rate;
        EXPECT_FLOAT_EQ(states[0].volume, c.volume);
        EXPECT_FLOAT_EQ(states[0].gain, c.gain);
        EXPECT_FLOAT_EQ(states[0].pitch, c.pitch);
        EXPECT_EQ(states[0].looping, c.loop);
        EXPECT_TRUE(states[0].playing);
    }
}

TEST_F(AudioManagerTest, SampleLimitBoundsLivePlayers)
{
    // A limit of 3 drops the fourth and fifth plays, while a limit of 0 means none: all five stay.
    int limited = LoadLongTone(3);
    int free = LoadLongTone();
    for (int i = 0; i < 5; ++i) {
        Audio().Play(limited, 0.5f, 1.0f, false, 0.0f, false);
        Audio().Play(free, 0.5f, 1.0f, false, 0.0f, false);
    }
    EXPECT_EQ(States(limited).size(), 3u);
    EXPECT_EQ(States(free).size(), 5u);

    // Stop has to give back the slots as well, or the next play would be refused as over the
    // limit.
    Audio().Stop(limited);
    EXPECT_TRUE(States(limited).empty());
    Audio().Play(limited, 0.5f, 1.0f, false, 0.0f, false);
    EXPECT_EQ(States(limited).size(), 1u);
}

// The context is made without effect sends (each voice is smaller then); sounds still play, as
// many at once as the whole sound set can ask for.
TEST_F(AudioManagerTest, TheContextHasNoEffectSendsAndStillPlaysManySounds)
{
    int id = LoadLongTone();
    for (int i = 0; i < 64; ++i)
        Audio().Play(id, 0.5f, 1.0f, false, 0.0f, false);
    auto states = States(id);
    ASSERT_EQ(states.size(), 64u);
    for (const AudioPlayerState& state : states)
        EXPECT_TRUE(state.playing);
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    // Starts at a value the check refuses, so a query that writes nothing cannot pass for 0.
    ALCint sends = -1;
    alcGetIntegerv(alcGetContextsDevice(context), ALC_MAX_AUXILIARY_SENDS, 1, &sends);
    EXPECT_EQ(sends, 0);
}

TEST_F(AudioManagerTest, FinishedPlayersLeaveAndFreeTheirSlot)
{
    std::string blip = sounds.Tone("blip.wav", 0.05);
    // With a limit of 1 the second play can only succeed once the first player has left by itself;
    // no Stop is called here.
    int id = Audio().LoadWithFileName(blip.c_str(), 1);
    Audio().Play(id, 0.5f, 1.0f, false, 0.0f, false);
    ASSERT_TRUE(WaitFor([&] { return States(id).empty(); }));
    Audio().Play(id, 0.7f, 1.0f, true, 0.0f, false);
    auto states = States(id);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FLOAT_EQ(states[0].volume, 0.7f);
}

TEST_F(AudioManagerTest, ChangeExistingTouchesOnlyTheOldestPlayer)
{
    // Play's last argument chooses between changing a player and adding one. States are listed
    // oldest first, so the third call must alter entry 0 and leave the second player at 0.3.
    int id = LoadLongTone();
    // Without a player it starts one.
    Audio().Play(id, 0.2f, 1.0f, true, 0.0f, true);
    Audio().Play(id, 0.3f, 1.0f, true, 0.0f, false);
    Audio().Play(id, 0.9f, 1.25f, true, 0.0f, true);
    auto states = States(id);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FLOAT_EQ(states[0].volume, 0.9f);
    EXPECT_FLOAT_EQ(states[0].pitch, 1.25f);
    EXPECT_FLOAT_EQ(states[1].volume, 0.3f);
    EXPECT_FLOAT_EQ(states[1].pitch, 1.0f);
    // A rate of exactly 1 leaves the rate alone.
    Audio().Play(id, 0.4f, 1.0f, true, 0.0f, true);
    states = States(id);
    EXPECT_FLOAT_EQ(states[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(states[0].pitch, 1.25f);
}

TEST_F(AudioManagerTest, ChangeExistingDoesNothingWhenTheLimitIsReached)
{
    int id = LoadLongTone(1);
    Audio().Play(id, 0.2f, 1.0f, true, 0.0f, false);
    // The limit is checked before the change is tried, so the call is dropped even though it would
    // add no player, and the volume stays 0.2.
    Audio().Play(id, 0.9f, 1.0f, true, 0.0f, true);
    auto states = States(id);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FLOAT_EQ(states[0].volume, 0.2f);
}

TEST_F(AudioManagerTest, MuteSilencesAndUnmuteRestoresTheLastVolume)
{
    int a = LoadLongTone();
    int b = LoadLongTone();
    Audio().Play(a, 0.6f, 1.0f, true, 0.0f, false);
    Audio().SetMuted(true);
    auto states = States(a);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].muted);
    // Muting takes the gain to 0 but the player keeps running, so the sound carries on from its
    // current place when unmuted.
    EXPECT_FLOAT_EQ(states[0].gain, 0.0f);
    EXPECT_TRUE(states[0].playing);

    // Volumes set while muted are remembered; new players start muted.
    Audio().Play(a, 0.3f, 1.0f, true, 0.0f, true);
    Audio().Play(b, 0.7f, 1.0f, true, 0.0f, false);
    EXPECT_FLOAT_EQ(States(a)[0].gain, 0.0f);
    EXPECT_FLOAT_EQ(States(b)[0].gain, 0.0f);

    Audio().SetMuted(false);
    // Back at 0.3, the volume set during the mute, not the 0.6 that was heard before it.
    EXPECT_FLOAT_EQ(States(a)[0].gain, 0.3f);
    EXPECT_FLOAT_EQ(States(b)[0].gain, 0.7f);
}

TEST_F(AudioManagerTest, FadesRampAndStop)
{
    int music = LoadLongTone();
    // The fifth argument is the length of the fade-in in seconds. The state is read at once, while
    // the ramp is still below its target.
    Audio().Play(music, 0.8f, 1.0f, true, 0.2f, false);
    auto states = States(music);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_LT(states[0].volume, 0.8f);  // rising from 0
    ASSERT_TRUE(WaitFor([&] { return !Audio().IsFading(); }));
    EXPECT_FLOAT_EQ(States(music)[0].gain, 0.8f);

    // The arguments are the target volume, the seconds and whether to stop at the end. Flush comes
    // before the polling, so that the wait ends when this fade finishes and not before it has
    // begun.
    Audio().FadeOut(music, 0.25f, 0.1f, false);
    Audio().Flush();
    ASSERT_TRUE(WaitFor([&] { return !Audio().IsFading(); }));
    states = States(music);
    // Without the stop flag the player lives on at the lower volume, ready for the FadeIn below.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FLOAT_EQ(states[0].gain, 0.25f);

    Audio().FadeIn(music, 0.5f, 0.05f);
    Audio().Flush();
    ASSERT_TRUE(WaitFor([&] { return !Audio().IsFading(); }));
    EXPECT_FLOAT_EQ(States(music)[0].gain, 0.5f);

    // With the stop flag set, reaching the target also removes the player.
    Audio().FadeOut(music, 0.0f, 0.1f, true);
    Audio().Flush();
    ASSERT_TRUE(WaitFor([&] { return !Audio().IsFading(); }));
    EXPECT_TRUE(States(music).empty());
}

TEST_F(AudioManagerTest, StopCancelsARunningFade)
{
    int id = LoadLongTone();
    // Thirty seconds is far longer than the calls take, so the fade is surely running when Stop
    // arrives. If it were not cancelled, IsFading would stay true.
    Audio().Play(id, 0.8f, 1.0f, true, 30.0f, false);
    Audio().Stop(id);
    EXPECT_TRUE(States(id).empty());
    ASSERT_TRUE(WaitFor([&] { return !Audio().IsFading(); }));
    // Disposing while fades run waits for them and leaves nothing behind.
    Audio().Play(id, 0.8f, 1.0f, true, 30.0f, false);
    Audio().Flush();
    // TearDown disposes once more after this, so dispose has to accept being called with no
    // instance left.
    AudioManager::dispose();
}

TEST_F(AudioManagerTest, BadInputIsIgnored)
{
    std::string garbage = sounds.Garbage("bad.wav");
    int bad = Audio().LoadWithFileName(garbage.c_str(), 0);
    int missing = Audio().LoadWithFileName("/nonexistent/sound.ogg", 0);
    // Two registered ids whose files cannot be played, the 0 that a refused load returns, and two
    // ids never handed out. None may produce a player, whichever call comes.
    for (int id : {bad, missing, 0, -4, 999}) {
        Audio().Play(id, 1.0f, 1.0f, false, 0.0f, false);
        Audio().FadeOut(id, 0.0f, 1.0f, true);
        Audio().FadeIn(id, 1.0f, 1.0f);
        Audio().Stop(id);
        EXPECT_TRUE(States(id).empty()) << id;
    }
}

TEST_F(AudioManagerTest, DecodesOggAndFlac)
{
    // libsndfile describes a format as a container combined with an encoding by a bitwise or.
    for (auto [name, format] : {std::pair{"t.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                std::pair{"t.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        std::string path = sounds.Tone(name, 3.0, 2, 0.5, format);
        int id = Audio().LoadWithFileName(path.c_str(), 0);
        Audio().Play(id, 0.5f, 1.0f, true, 0.0f, false);
        // A file that cannot be decoded leaves no player, as the garbage file above shows, so one
        // player means the format was read.
        EXPECT_EQ(States(id).size(), 1u) << name;
    }
}

// What actually reaches the output: a child process of this test plays into OpenAL's wave writer.
TEST(AudioWaveOutput, Child)
{
    const char* out = std::getenv("VELMORA_AUDIO_WAVE_CHILD");
    if (out == nullptr)
        GTEST_SKIP() << "runs only as the child of AudioWaveOutput.PlaysAtTheRequestedGain";
    AudioTestSounds sounds;
    std::string tone = sounds.Tone("tone.wav", 0.6, 1, 0.8);
    AudioManager* audio = AudioManager::sharedInstance();
    int loud = audio->LoadWithFileName(tone.c_str(), 0);
    audio->Play(loud, 0.5f, 1.0f, false, 0.0f, false);
    // The first sound must have ended before the mute, or part of it would be silenced and the two
    // would overlap.
    ASSERT_TRUE(WaitFor([&] { return audio->GetPlayerStates(loud).empty(); }));
    audio->SetMuted(true);
    // Played at full volume while muted, so a mute that failed would raise the recorded peak from
    // about 0.4 to 0.8.
    audio->Play(loud, 1.0f, 1.0f, false, 0.0f, false);
    ASSERT_TRUE(WaitFor([&] { return audio->GetPlayerStates(loud).empty(); }));
    // Closes the output, which lets the wave writer complete its file before the parent opens it.
    AudioManager::dispose();
}

TEST(AudioWaveOutput, PlaysAtTheRequestedGain)
{
    // Keeps a child from starting children of its own.
    if (std::getenv("VELMORA_AUDIO_WAVE_CHILD") != nullptr)
        GTEST_SKIP();
    AudioTestSounds files;
    std::string wav = files.Dir() + "/out.wav";
    std::string conf = files.Dir() + "/alsoft.conf";
    // The wave driver writes the mix to a file in place of a sound device, so the test needs no
    // hardware.
    std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=22050\nchannels=mono\nsample-type=int16\n"
                        << "[wave]\nfile=" << wav << "\n";
    std::string confEnv = "ALSOFT_CONF=" + conf;
    std::string childEnv = "VELMORA_AUDIO_WAVE_CHILD=" + wav;
    // Inherited ALSOFT_ settings are left out, as they could override the configuration written
    // above.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("ALSOFT_", 0) != 0)
            env.push_back(*e);
    // The list holds pointers into these strings, so both have to outlive the spawn. The null
    // entry marks the end.
    env.push_back(confEnv.data());
    env.push_back(childEnv.data());
    env.push_back(nullptr);
    std::string filter = "--gtest_filter=AudioWaveOutput.Child";
    // On Linux this path leads to the running binary. It is an array and not a literal because
    // argv takes pointers to non-const characters.
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A failed check in the child gives a non-zero exit status. A skipped child would still exit
    // with 0, but then the wave file would be missing and the open below would fail.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // sf_readf_float counts in frames, so the buffer needs room for frames times channels.
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    // The tone peaks at 0.8 and plays at gain 0.5 once, then muted: the loudest sample is near 0.4.
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.4f, 0.05f);
}

// A machine whose sound library has no playback device: the child opens the output and ends; the
// parent judges what it printed.
TEST(AudioWithoutDevice, Child)
{
    if (std::getenv("VELMORA_AUDIO_QUIET_CHILD") == nullptr)
        GTEST_SKIP() << "runs only as the child of AudioWithoutDevice.SaysSoInOneLine";
    // Nothing is played: opening the output is enough to bring out the message.
    AudioManager::sharedInstance();
    AudioManager::dispose();
}

TEST(AudioWithoutDevice, SaysSoInOneLine)
{
    if (std::getenv("VELMORA_AUDIO_QUIET_CHILD") != nullptr)
        GTEST_SKIP();
    AudioTestSounds files;
    // ALSA with an empty configuration knows no "default" device, on any machine.
    const std::string config = files.Dir() + "/asound.conf";
    std::ofstream(config).close();
    // `env` is added to the child's environment, and `openALSpeaks` says whether OpenAL's own line
    // is expected beside ours.
    struct Case
    {
        const char* what;
        std::vector<std::string> env;
        bool openALSpeaks;
    };
    const std::string ours = "[SoundManager] No audio device; sound is silent.\n";
    const Case cases[] = {
        {"quiet libraries", {}, false},
        // A log level the player chose stays: OpenAL Soft's own line comes too, ALSA's never.
        {"player's OpenAL log level", {"ALSOFT_LOGLEVEL=1"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Restricting OpenAL to ALSA and pointing ALSA at the empty configuration leaves it no
        // device to open, even on a machine that has one.
        std::vector<std::string> own = {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + config,
                                        "VELMORA_AUDIO_QUIET_CHILD=1"};
        // All entries go in before pointers are taken below, because a growing vector may move its
        // strings and leave those pointers dangling.
        own.insert(own.end(), c.env.begin(), c.env.end());
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry(*e);
            // Log and driver settings of whoever runs the tests are dropped, so that only the
            // entries of this case decide what is printed.
            if (entry.rfind("ALSOFT_", 0) != 0 && entry.rfind("ALSA_", 0) != 0 && entry.rfind("VELMORA_LOG=", 0) != 0)
                env.push_back(*e);
        }
        for (std::string& entry : own)
            env.push_back(entry.data());
        env.push_back(nullptr);
        const std::string errors = files.Dir() + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions take effect in the child alone: its test report on standard output is
        // discarded and standard error goes to the file. Both cases use the same file, so it is
        // truncated to keep the first case's text out of the second.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string filter = "--gtest_filter=AudioWithoutDevice.Child";
        char exe[] = "/proc/self/exe";
        char* argv[] = {exe, filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe, &actions, nullptr, argv, env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Having no device is no error: the child still has to finish normally.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::stringstream printed;
        printed << std::ifstream(errors).rdbuf();
        const std::string text = printed.str();
        EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
        // The text "ALSA lib" does not contain "AL lib", so this check and the one above judge the
        // two libraries separately.
        EXPECT_EQ(text.find("AL lib") != std::string::npos, c.openALSpeaks) << text;
        // Beside OpenAL's own output our line only has to be present; otherwise the whole text
        // must equal it, so a single extra line fails the case.
        if (c.openALSpeaks)
            EXPECT_NE(text.find(ours), std::string::npos) << text;
        else
            EXPECT_EQ(text, ours);
    }
}

}  // namespace
