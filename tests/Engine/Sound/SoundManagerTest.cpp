/*
 * Drives the sound manager against the real audio layer and checks what is heard through the
 * states of its players. The fixture builds the needed engine services by hand, and the helpers
 * write a pack list, a sounds.xml and generated tones into temporary folders before Load reads
 * them. Volumes come from the options: an effect takes them up when it starts, while music already
 * chosen follows them through the event for changed volumes. The tests cover volume and rate,
 * limits on simultaneous samples, fades, muting, reloading and missing data.
 */
#include "AudioManager.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNResourceManager.h"
#include "QNPackList.h"
#include "QNResourcePack.h"
#include "QNSoundManager.h"

#include "AudioTestSounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The engine around the sound manager: event bus, file layer, options and a resource manager whose
// list holds the pack "sound_effects"; sounds and "sounds.xml" live in temporary folders.
class SoundManagerTest : public ::testing::Test
{
protected:
    // The folder variables are set before the file manager is created, and the sound manager comes
    // last, after the services around it.
    void SetUp() override
    {
        setenv("VELMORA_DATA_DIR", (sounds.Dir() + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (sounds.Dir() + "/cache").c_str(), 1);
        setenv("VELMORA_ASSET_DIR", (sounds.Dir() + "/assets").c_str(), 1);
        std::filesystem::create_directories(sounds.Dir() + "/assets");
        g_QNEventBus = new _QNEventBus();
        g_QNFileManager = new _QNFileManager();
        std::filesystem::create_directories(Downloads());
        g_QNConfig = new _QNConfig();
        g_QNResourceManager = new _QNResourceManager();
        g_QNSoundManager = new _QNSoundManager();
    }
    // Deletes the services in the reverse order of their creation and clears each global, so the
    // next test starts from nothing.
    void TearDown() override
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
        unsetenv("VELMORA_ASSET_DIR");
    }

    std::string Downloads() const { return sounds.Dir() + "/data/Downloads"; }
    std::string Assets() const { return sounds.Dir() + "/assets"; }

    // A packaged pack (location 1) or a downloaded one (3) with the given "sounds.xml".
    _QNResourcePack* Pack(int location, const std::string& soundsXml)
    {
        // The document has to be in its folder before the pack is registered and the sound manager
        // loads it.
        std::string folder = location == 1 ? Assets() : Downloads();
        std::ofstream(folder + "/sounds.xml") << soundsXml;
        return AddSoundPack(location);
    }

    // Without the announcement only the options change and the sound manager hears nothing of it.
    // That is enough for sounds started afterwards, but music that is already current needs the
    // event.
    void SetVolumes(int sound, int music, bool announce)
    {
        SetOptionVolumes(sound, music);
        if (announce)
            g_QNEventBus->Post(kEventVolumesChanged, nullptr);
    }

    // An unknown name gives an empty list, just like a known sound with no player, so an empty
    // result alone does not prove that the sound exists.
    std::vector<AudioPlayerState> Players(const char* name)
    {
        _QNSoundData* sound = g_QNSoundManager->Find(name);
        return sound == nullptr ? std::vector<AudioPlayerState>{}
                                : AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId());
    }

    // Loads the sounds most tests share. The tones last 5 s, long enough to be still playing when
    // the players are inspected. "click" and "slow" use the same file with different base volumes
    // and rates, and "click" allows two samples at once.
    void Standard()
    {
        sounds.Tone("assets/click.wav", 5.0);
        sounds.Tone("assets/theme.wav", 5.0);
        sounds.Tone("assets/other.wav", 5.0);
        Pack(1, R"(<sounds>
  <sound name="click" file="click.wav" volume="0.8" rate="1" loop="false" samples="2"/>
  <sound name="slow" file="click.wav" volume="0.4" rate="0.8" loop="false" samples="0"/>
  <sound name="menu" file="theme.wav" volume="0.6" rate="1" loop="true" samples="0"/>
  <sound name="shop" file="other.wav" volume="0.5" rate="1" loop="true" samples="0"/>
</sounds>)");
        g_QNSoundManager->Load();
    }

    _QNResourcePack* AddSoundPack(int location);
    void SetOptionVolumes(int sound, int music);

    AudioTestSounds sounds;
};

// Writes a pack list that names just "sound_effects", has the resource manager read it and returns
// the entry found there. The pack stays with that list; the tests don't delete it.
_QNResourcePack* SoundManagerTest::AddSoundPack(int location)
{
    std::string folder = location == 1 ? Assets() : Downloads();
    std::ofstream(folder + "/" + _QNPackList::GetFileName())
        << R"(<packlist version="1"><pack name="sound_effects" file="sound_effects.zip" hash="" size="0"/></packlist>)";
    g_QNResourceManager->LoadPackLists();
    return g_QNResourceManager->GetPackList()->GetPack("sound_effects");
}

void SoundManagerTest::SetOptionVolumes(int sound, int music)
{
    g_QNConfig->_soundVolume = sound;
    g_QNConfig->_musicVolume = music;
}

// The expected volume is option / 100 × 1.25 × the sound's own volume × the caller's factor, cut
// off at 1. For "slow" that is 1 × 1.25 × 0.4 × 1 = 0.5. The pitch is the product of both rates. A
// rate of zero or less, an option of 0 or an unknown name starts no player, while a volume factor
// of 0 still starts a silent one.
TEST_F(SoundManagerTest, EffectVolumeAndRateFollowTheOptions)
{
    Standard();
    struct Case { const char* name; int optionVolume; float rate, volume; bool plays; float expectVolume, expectPitch; };
    const Case cases[] = {
        {"click", 50, 1.0f, 1.0f, true, 0.5f, 1.0f},    // 0.8 × 1.25 × 0.5
        {"click", 100, 1.0f, 0.5f, true, 0.5f, 1.0f},
        {"click", 100, 1.0f, 1.0f, true, 1.0f, 1.0f},   // exactly full scale
        {"click", 100, 1.0f, 2.0f, true, 1.0f, 1.0f},   // 2.0 clamped to the back end's range
        {"click", 100, 1.0f, 0.0f, true, 0.0f, 1.0f},   // volume factor 0 still asks
        {"slow", 100, 1.5f, 1.0f, true, 0.5f, 1.2f},    // base rate 0.8 × 1.5
        {"click", 100, 0.0f, 1.0f, false, 0, 0},
        {"click", 100, -1.0f, 1.0f, false, 0, 0},
        {"click", 0, 1.0f, 1.0f, false, 0, 0},           // effects off in the options
        {"missing", 100, 1.0f, 1.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SetVolumes(c.optionVolume, 100, false);
        // Both sounds are stopped first, so the player count shows this case alone and the limit
        // of two clicks can't interfere.
        g_QNSoundManager->StopSound("click");
        g_QNSoundManager->StopSound("slow");
        g_QNSoundManager->PlaySound(c.name, c.rate, c.volume);
        auto players = Players(c.name);
        ASSERT_EQ(players.size(), c.plays ? 1u : 0u) << c.name << " " << c.rate << " " << c.volume;
        if (c.plays) {
            EXPECT_NEAR(players[0].volume, c.expectVolume, 1e-6) << c.name << " " << c.volume;
            EXPECT_NEAR(players[0].pitch, c.expectPitch, 1e-6);
            EXPECT_FALSE(players[0].looping);
        }
    }
    // A null name has no player to check; the call just has to return.
    g_QNSoundManager->PlaySound(nullptr, 1.0f, 1.0f);
}

// Three starts against samples="2" leave two players, and one StopSound ends both. Unknown and
// null names are accepted without effect.
TEST_F(SoundManagerTest, SamplesLimitAndStop)
{
    Standard();
    for (int i = 0; i < 3; ++i)
        g_QNSoundManager->PlaySound("click", 1.0f, 1.0f);
    EXPECT_EQ(Players("click").size(), 2u);
    g_QNSoundManager->StopSound("click");
    EXPECT_TRUE(Players("click").empty());
    g_QNSoundManager->StopSound("missing");
    g_QNSoundManager->StopSound(nullptr);
}

// Starting the current music again must not add a second player. A switch makes the new music
// current at once, although the fade between the two is still to run.
TEST_F(SoundManagerTest, MusicStartsOnceAndSwitchesWithFades)
{
    Standard();
    SetVolumes(100, 50, false);
    g_QNSoundManager->PlayMusic("menu", 0.0f);
    g_QNSoundManager->PlayMusic("menu", 0.0f);  // already current: not restarted
    auto players = Players("menu");
    ASSERT_EQ(players.size(), 1u);
    // Here 0.5 × 1.25 × 0.6 gives 0.375: music uses the same 1.25 factor as effects, but the music
    // option instead of the effects option.
    EXPECT_NEAR(players[0].volume, 0.5f * 1.25f * 0.6f, 1e-6);
    EXPECT_TRUE(players[0].looping);

    // Switching with a fade: the old music fades out and stops, the new one rises.
    g_QNSoundManager->PlayMusic("shop", 0.1f);
    EXPECT_EQ(g_QNSoundManager->GetCurrentMusic(), g_QNSoundManager->Find("shop"));
    // The fade takes 0.1 s, so the final state can only be checked after the back end reports that
    // no fade is left. The check then reads the gain, which must have risen to 0.3125.
    AudioManager::sharedInstance()->Flush();
    ASSERT_TRUE(WaitFor([&] { return !AudioManager::sharedInstance()->IsFading(); }));
    EXPECT_TRUE(Players("menu").empty());
    players = Players("shop");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_NEAR(players[0].gain, 0.5f * 1.25f * 0.5f, 1e-6);

    // A fade time of 0 stops the player at once, and stopping also clears the current music.
    g_QNSoundManager->StopMusic(0.0f);
    EXPECT_TRUE(Players("shop").empty());
    EXPECT_EQ(g_QNSoundManager->GetCurrentMusic(), nullptr);
}

// Being current and being audible are separate: at music volume 0 the sound manager remembers the
// music without a player. Raising the volume starts it, changing it between nonzero values adjusts
// the one player, here from 0.45 to 0.6, and lowering it to 0 removes the player but not the
// choice.
TEST_F(SoundManagerTest, MusicFollowsTheMusicVolume)
{
    Standard();
    SetVolumes(100, 0, true);
    g_QNSoundManager->PlayMusic("menu", 0.0f);  // current, but silent
    EXPECT_TRUE(Players("menu").empty());
    SetVolumes(100, 60, true);                  // raising the volume starts it
    auto players = Players("menu");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_NEAR(players[0].volume, 0.6f * 1.25f * 0.6f, 1e-6);
    SetVolumes(100, 80, true);                  // the playing music changes volume in place
    players = Players("menu");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_NEAR(players[0].volume, 0.8f * 1.25f * 0.6f, 1e-6);
    SetVolumes(30, 80, true);                   // only the effects changed: music untouched
    EXPECT_EQ(Players("menu").size(), 1u);
    SetVolumes(30, 0, true);                    // down to 0: stopped at once, still current
    EXPECT_TRUE(Players("menu").empty());
    EXPECT_EQ(g_QNSoundManager->GetCurrentMusic(), g_QNSoundManager->Find("menu"));
    SetVolumes(30, 40, true);                   // up again: the same music from the start
    EXPECT_EQ(Players("menu").size(), 1u);
}

// Muting keeps the running music's player and sets its gain to 0, so Unmute can make the same
// player audible again. Effects and music requested in the meantime get no player at all.
TEST_F(SoundManagerTest, MuteKeepsNewSoundsFromStarting)
{
    Standard();
    g_QNSoundManager->PlayMusic("menu", 0.0f);
    g_QNSoundManager->Mute();
    auto players = Players("menu");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].gain, 0.0f);
    g_QNSoundManager->PlaySound("click", 1.0f, 1.0f);
    g_QNSoundManager->PlayMusic("shop", 0.0f);
    EXPECT_TRUE(Players("click").empty());
    EXPECT_TRUE(Players("shop").empty());
    g_QNSoundManager->Unmute();
    EXPECT_GT(Players("menu")[0].gain, 0.0f);

    // Unmute when not muted leaves the back end alone.
    AudioManager::sharedInstance()->SetMuted(true);
    g_QNSoundManager->Unmute();
    EXPECT_EQ(Players("menu")[0].gain, 0.0f);
}

TEST_F(SoundManagerTest, LoadingReadsTheDocumentOnceUnlessThePackAsksForAReload)
{
    sounds.Tone("assets/a.wav", 1.0);
    // Mixes usable entries with ones that must be left out: a second "a", a file that does not
    // exist, a path that climbs out of the folder and an element that is not a sound. "bare" has
    // no volume or loop attribute and is still kept, with volume 0 and no looping.
    _QNResourcePack* pack = Pack(1, R"(<sounds>
  <sound name="a" file="a.wav" volume="0.5" rate="1" loop="true" samples="0"/>
  <sound name="a" file="a.wav" volume="0.9" rate="2" loop="false" samples="0"/>
  <sound name="gone" file="missing.wav" volume="0.5" rate="1"/>
  <sound name="sneaky" file="../a.wav" volume="0.5" rate="1"/>
  <sound name="bare" file="a.wav"/>
  <other name="x" file="a.wav"/>
</sounds>)");
    g_QNSoundManager->Load();
    ASSERT_TRUE(g_QNSoundManager->IsLoaded());
    _QNSoundData* a = g_QNSoundManager->Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetVolume(), 0.5f);  // the first definition wins
    EXPECT_TRUE(a->IsLooping());
    EXPECT_EQ(g_QNSoundManager->Find("gone"), nullptr);
    EXPECT_EQ(g_QNSoundManager->Find("sneaky"), nullptr);
    EXPECT_EQ(g_QNSoundManager->Find("x"), nullptr);
    _QNSoundData* bare = g_QNSoundManager->Find("bare");  // missing attributes count as empty
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetVolume(), 0.0f);
    EXPECT_FALSE(bare->IsLooping());

    // Loaded once: a changed document is not read again...
    std::ofstream(Assets() + "/sounds.xml") << R"(<sounds><sound name="b" file="a.wav" volume="1"/></sounds>)";
    // The file now defines only "b", so finding "a" and not "b" shows that this Load did not read
    // it again.
    g_QNSoundManager->Load();
    EXPECT_NE(g_QNSoundManager->Find("a"), nullptr);
    EXPECT_EQ(g_QNSoundManager->Find("b"), nullptr);
    // ...until the pack asks for a reload; the music playing then is forgotten.
    g_QNSoundManager->PlayMusic("a", 0.0f);
    // The flag is a one-time request: Load carries out the reload and clears it. Sounds are looked
    // up by name again afterwards, since the earlier set has been replaced.
    pack->SetFlag(_QNResourcePack::kReloadWanted, true);
    g_QNSoundManager->Load();
    EXPECT_FALSE(pack->HasFlag(_QNResourcePack::kReloadWanted));
    EXPECT_EQ(g_QNSoundManager->Find("a"), nullptr);
    ASSERT_NE(g_QNSoundManager->Find("b"), nullptr);
    EXPECT_EQ(g_QNSoundManager->Find("b")->GetSoundId(), 1);  // a fresh back end
    EXPECT_EQ(g_QNSoundManager->GetCurrentMusic(), nullptr);
}

// A pack at location 3 takes its document and its sound files from Downloads; d.wav is not in the
// assets folder, so a player proves where the file came from.
TEST_F(SoundManagerTest, DownloadedPackPlaysFilesOfTheDownloadsFolder)
{
    sounds.Tone("data/Downloads/d.wav", 2.0);
    Pack(3, R"(<sounds><sound name="d" file="d.wav" volume="0.8" rate="1" loop="true" samples="1"/></sounds>)");
    g_QNSoundManager->Load();
    g_QNSoundManager->PlaySound("d", 1.0f, 1.0f);
    EXPECT_EQ(Players("d").size(), 1u);
}

// With no pack, Load leaves the manager unloaded and a later call may try again. A document that
// can't be parsed yields no sounds, and playing or stopping must then return quietly.
TEST_F(SoundManagerTest, WithoutPackOrDocumentNothingPlays)
{
    g_QNSoundManager->Load();  // no pack
    EXPECT_FALSE(g_QNSoundManager->IsLoaded());
    Pack(1, "<sounds><sound name=");  // broken document
    g_QNSoundManager->Load();
    EXPECT_EQ(g_QNSoundManager->Find("x"), nullptr);
    g_QNSoundManager->PlaySound("x", 1.0f, 1.0f);
    g_QNSoundManager->PlayMusic("x", 1.0f);
    g_QNSoundManager->StopMusic(1.0f);
}


}  // namespace
