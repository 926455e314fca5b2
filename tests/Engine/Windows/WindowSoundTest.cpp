#include "AudioManager.h"
#include "AudioTestSounds.h"
#include "QNBaseAlertWindow.h"
#include "QNBaseScrollWindow.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNGUIButton.h"
#include "QNKeyCode.h"
#include "QNNetworkPacket.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNSoundManager.h"
#include "ScreenScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

_QNBaseWindow* MakeOptions(_QNNetworkPacket* packet)
{
    delete packet;
    auto* window = new _QNBaseAlertWindow();
    window->_style = kAlertLarge;
    return window;
}
_QNBaseWindow* MakeBoard(_QNNetworkPacket* packet)
{
    delete packet;
    auto* window = new _QNBaseScrollWindow();
    window->_style = _QNBaseScrollWindow::kInfoBoard;
    return window;
}

// Windows with the sound manager playing into OpenAL's null output: the window sounds are tones
// in a packaged "sound_effects" pack, and a sound counts as played while a player of it lives.
struct SoundingWindows : ScreenScene
{
    SoundingWindows() : ScreenScene(569, 320, false, 1) {}

    void SetUp() override
    {
        ScreenScene::SetUp();
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        if (assets)
            savedAssets = assets;
        const std::string dir = sounds.Dir();
        setenv("VELMORA_DATA_DIR", (dir + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (dir + "/cache").c_str(), 1);
        setenv("VELMORA_ASSET_DIR", (dir + "/assets").c_str(), 1);
        std::filesystem::create_directories(dir + "/assets");
        g_QNEventBus = new _QNEventBus();
        g_QNFileManager = new _QNFileManager();
        std::filesystem::create_directories(dir + "/data/Downloads");
        g_QNConfig = new _QNConfig();
        g_QNConfig->_soundVolume = 100;
        g_QNResourceManager = new _QNResourceManager();
        std::string xml = "<sounds>";
        for (const char* name : {"button_sound", "wrap_scroll", "mech_movement", "tab_sound"})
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
        _QNBaseWindow::SetWindowFactory(kWindowOptions, &MakeOptions);
        _QNBaseWindow::SetWindowFactory(kWindowTournamentInfo, &MakeBoard);
        manager->SwitchScreen(kScreenMenu);
    }
    void TearDown() override
    {
        _QNBaseWindow::SetWindowFactory(kWindowOptions, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowTournamentInfo, nullptr);
        ScreenScene::TearDown();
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

TEST_F(SoundingWindows, TheCloseKeyClicksADimTapIsSilent)
{
    ASSERT_NE(g_QNSoundManager->Find("button_sound"), nullptr);
    manager->OpenWindow(kWindowOptions, nullptr);
    Frames(60);
    EXPECT_TRUE(gui->HandleKey(kKeyClose));
    EXPECT_EQ(Played("button_sound"), 1u);
    EXPECT_FALSE(manager->IsWindowOpen(kWindowOptions));
    Frames(60);
    ASSERT_EQ(manager->FindWindow(kWindowOptions), nullptr);

    manager->OpenWindow(kWindowOptions, nullptr);
    Frames(60);
    SimulateClick(manager->FindWindow(kWindowOptions)->GetCloseButton());
    EXPECT_FALSE(manager->IsWindowOpen(kWindowOptions));
    EXPECT_EQ(Played("button_sound"), 1u);
}

TEST_F(SoundingWindows, ScrollWindowsRustleOpenUnlessASwitchRunsOrTheyAreEmbedded)
{
    manager->OpenWindow(kWindowTournamentInfo, nullptr);
    EXPECT_EQ(Played("wrap_scroll"), 1u);
    Frames(60);
    // The information board's exit button closes it with the mechanical sound.
    SimulateClick(manager->FindWindow(kWindowTournamentInfo)->GetBackButton());
    EXPECT_EQ(Played("mech_movement"), 1u);
    Frames(60);

    manager->SwitchScreen(kScreenShop);
    ASSERT_TRUE(manager->_switching);
    manager->OpenWindow(kWindowTournamentInfo, nullptr);
    EXPECT_EQ(Played("wrap_scroll"), 1u);
    Frames(60);

    auto* embedded = new _QNBaseScrollWindow();
    embedded->_embedded = true;
    embedded->BuildUI();
    manager->GetScreen()->AddSubview(embedded);
    embedded->Show();
    EXPECT_EQ(Played("wrap_scroll"), 1u);
}

TEST_F(SoundingWindows, ChangingTabsTurnsThePageAndPlaysTheTabSound)
{
    auto* window = new _QNBaseAlertWindow();
    window->_style = kAlertLarge;
    window->BuildUI();
    window->Show();
    for (int id : {1, 2})
    {
        window->AddTab(id, "test_checker.png");
        window->AddPage(id);
    }
    window->SelectTab(1);
    Frames(60);
    SimulateClick(window->GetTab(1));  // the current tab: nothing
    EXPECT_EQ(Played("tab_sound"), 0u);
    SimulateClick(window->GetTab(2));
    EXPECT_EQ(Played("tab_sound"), 1u);
    EXPECT_EQ(window->GetCurrentTab(), 2);
    EXPECT_EQ(window->GetPage(2)->GetParent(), window->GetContent());
}

}  // namespace
