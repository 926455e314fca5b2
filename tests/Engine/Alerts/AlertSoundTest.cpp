#include "AlertScene.h"
#include "AudioManager.h"
#include "AudioTestSounds.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNSoundManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Alerts and banners with the sound manager playing into OpenAL's null output: the sounds are
// tones in a packaged "sound_effects" pack, and a sound counts as played while a player of it lives.
struct SoundingAlerts : AlertScene
{
    void SetUp() override
    {
        AlertScene::SetUp();
        if (const char* assets = std::getenv("VELMORA_ASSET_DIR"))
            savedAssets = assets;
        const std::string dir = sounds.Dir();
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
        for (const char* name : {"button_sound", "request", "notification"})
        {
            sounds.Tone(std::string("assets/") + name + ".wav", 5.0);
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
    void TearDown() override
    {
        AlertScene::TearDown();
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
        if (savedAssets)
            setenv("VELMORA_ASSET_DIR", savedAssets->c_str(), 1);
        else
            unsetenv("VELMORA_ASSET_DIR");
    }
    std::size_t Played(const char* name)
    {
        _QNSoundData* sound = g_QNSoundManager->Find(name);
        return sound ? AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId()).size() : 0;
    }

    AudioTestSounds sounds;
    std::optional<std::string> savedAssets;
};

TEST_F(SoundingAlerts, AButtonClicksWhenItAnswersADismissalIsSilent)
{
    ASSERT_NE(g_QNSoundManager->Find("button_sound"), nullptr);
    manager->EnqueueAlert(Model(0, "No", "Yes"));
    SimulateClick(manager->GetAlert()->GetRightButton());
    EXPECT_EQ(Played("button_sound"), 1u);
    Frames(60);
    manager->EnqueueAlert(Model(kAlertPushedAway, "No"));
    manager->EnqueueAlert(Model(0));
    EXPECT_EQ(answers.tags, (std::vector<int>{1, 0}));
    EXPECT_EQ(Played("button_sound"), 1u);
}

TEST_F(SoundingAlerts, ServerErrorsAndInvitationsAskWithTheRequestSoundADroppedDuplicateDoesNot)
{
    manager->ShowServerError(kServerErrorServer);
    EXPECT_EQ(Played("request"), 1u);
    manager->ShowServerError(7);
    EXPECT_EQ(Played("request"), 1u);
    _QNIntent invitation(kIntentInvitation | kIntentAskFirst);
    manager->ShowInvitationAlert(&invitation);
    EXPECT_EQ(Played("request"), 2u);
    manager->ShowInvitationAlert(&invitation);
    EXPECT_EQ(Played("request"), 2u);
    manager->ClearAlerts();
}

TEST_F(SoundingAlerts, BannersSoundOnlyWhenNoneShowsOrTheLowestHasFinished)
{
    manager->ShowNotification("One", kNotificationSound, nullptr, 2);
    EXPECT_EQ(Played("notification"), 1u);
    Frames(50);
    manager->ShowNotification("Two", kNotificationSound | kNotificationAnnouncement, nullptr, 5);
    EXPECT_EQ(Played("notification"), 1u);
    // Without the bit it never sounds.
    Frames(400);
    manager->ShowNotification("Three", 0, nullptr, 5);
    EXPECT_EQ(Played("notification"), 1u);
    Frames(600);  // every banner has faded
    manager->ShowNotification("Four", kNotificationSound, nullptr, 5);
    EXPECT_EQ(Played("notification"), 2u);
}

}  // namespace
