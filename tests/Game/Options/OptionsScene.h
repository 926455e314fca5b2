/*
 * Builds a private data folder with the packs, language table and optional sounds the options
 * window needs, starts the game's global services on it and opens the window through its factory.
 * SetUp writes the files first, because the managers created afterwards load from them, and
 * TearDown deletes those managers in reverse order. Tests then open the window, tap or drag its
 * controls and read the results from the global config, the event counters or the saved file. The
 * fixture derives from ListScene, which supplies the screen, the window manager and the touch
 * helpers used here.
 */
#pragma once

#include "../ShownTexts.h"
#include "ListScene.h"
#include "QNCallback.h"
#include "QNGUIButton.h"
#include "QNCheckBox.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNGUIImage.h"
#include "QNGUISlider.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNKeyCode.h"
#include "QNLocalization.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNOptions.h"
#include "RenderHost.h"
#include "QNSoundManager.h"
#include "AudioManager.h"
#include "AudioTestSounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Counts the posts of one bus event.
struct BusCounter
{
    // The posted argument is ignored; a test can tell how often an event came, not what it
    // carried.
    void Note(void*) { ++count; }
    int count = 0;
};

// The options window of a 1x phone, opened through the window factory, over options kept in a
// data folder of the test's own.
struct OptionsWindow : ListScene
{
    // The defaults describe a phone of 640 by 360; derived fixtures pass other sizes or the tablet
    // flag. The scale handed to ListScene stays 1.
    explicit OptionsWindow(int width = 640, int height = 360, bool tablet = false) : ListScene(width, height, tablet, 1)
    {
    }

    void SetUp() override
    {
        ListScene::SetUp();
        // The process id and the test name keep the folders of tests running side by side apart.
        dataDir = fs::temp_directory_path() /
                  ("velmora-options-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would bring its saved config along,
        // so it goes before the new one is made.
        fs::remove_all(dataDir);
        fs::create_directories(dataDir / "Downloads");
        setenv("VELMORA_DATA_DIR", dataDir.c_str(), 1);
        // The English table from the sources as the packaged localisation pack.
        fs::create_directories(dataDir / "assets");
        fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "Resources/localization/locale_en.xml",
                      dataDir / "assets/locale_en.xml");
        std::string packs = R"(<pack name="game_localization" file="l.zip" hash="" size="0"/>)";
        if (withSounds)
        {
            // Short tones under the effect names the window plays.
            std::string xml = "<sounds>";
            for (const char* name : {"button_sound", "tab_sound", "checker_move_3", "dice_pair_3"})
            {
                // The name is used for the tone file, its copy in the assets and the entry in the
                // sound table, so the three have to stay equal for Played to find the sound.
                fs::copy_file(sounds.Tone(std::string(name) + ".wav", 5.0), dataDir / "assets" / (std::string(name) + ".wav"));
                xml += std::string("<sound name=\"") + name + "\" file=\"" + name +
                       ".wav\" volume=\"1\" rate=\"1\" loop=\"false\" samples=\"8\"/>";
            }
            std::ofstream(dataDir / "assets/sounds.xml") << xml << "</sounds>";
            packs += R"(<pack name="sound_effects" file="s.zip" hash="" size="0"/>)";
        }
        // Written last, when the list of packs is complete: one entry normally, two with sounds.
        std::ofstream(dataDir / "assets" / _QNPackList::GetFileName()) << "<packlist version=\"1\">" << packs << "</packlist>";
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        // The value is copied into a string because the setenv below may invalidate the pointer
        // getenv returned. The pointer itself is afterwards tested for null alone, to tell an
        // unset variable from an empty one.
        const std::string savedAssets = assets ? assets : "";
        setenv("VELMORA_ASSET_DIR", (dataDir / "assets").c_str(), 1);
        // The order matters: the pack lists are loaded before the localisation and the sounds that
        // are described in them.
        g_QNEventBus = new _QNEventBus();
        g_QNFileManager = new _QNFileManager();
        g_QNResourceManager = new _QNResourceManager();
        g_QNResourceManager->LoadPackLists();
        g_QNLocalization = new _QNLocalization(0);
        g_QNLocalization->Load();
        if (withSounds)
        {
            g_QNSoundManager = new _QNSoundManager();
            g_QNSoundManager->Load();
        }
        // The test's asset folder is in force just while the packs load; whatever the environment
        // held before is put back here.
        if (assets)
            setenv("VELMORA_ASSET_DIR", savedAssets.c_str(), 1);
        else
            unsetenv("VELMORA_ASSET_DIR");
        g_QNConfig = new _QNConfig();
        // The event id is used directly as the index into posts, so an id added to this list has
        // to be below 80. The callbacks keep pointers into this fixture, and TearDown deletes the
        // bus before the fixture itself goes.
        for (int id : {kEventVolumesChanged, kEventWoodenBoardToggled, kEventOptionsChanged})
            g_QNEventBus->Subscribe(id, new _QNDefaultCallback<BusCounter>(&posts[id], &BusCounter::Note));
        _QNOptions::Register();
    }
    // Every text on the screen is the table's and reads on what it is drawn on.
    ::testing::AssertionResult Reads() { return ReadsWell(gui, host->Render()); }
    void TearDown() override
    {
        // The factory is a registration outside the fixture, so it is cleared here or the next
        // test would inherit it.
        _QNBaseWindow::SetWindowFactory(kWindowOptions, nullptr);
        // The scene is torn down while the config, sounds and texts still exist, since an open
        // window may use them as it goes.
        ListScene::TearDown();
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNSoundManager;
        g_QNSoundManager = nullptr;
        delete g_QNLocalization;
        g_QNLocalization = nullptr;
        delete g_QNResourceManager;
        g_QNResourceManager = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        fs::remove_all(dataDir);
    }

    // Returns null when the window did not open or is of another type, so callers check the result
    // before using it. The 60 frames let the opening finish, and controls have their resting
    // bounds when a test taps them.
    _QNOptions* Open()
    {
        manager->OpenWindow(kWindowOptions, nullptr);
        auto* window = dynamic_cast<_QNOptions*>(manager->FindWindow(kWindowOptions));
        Frames(60);
        return window;
    }
    void Close()
    {
        // The key goes in through the GUI, as a real key press would, rather than to the window
        // directly. The window must be gone 60 frames later.
        EXPECT_TRUE(gui.HandleKey(kKeyClose));
        Frames(60);
        EXPECT_EQ(manager->FindWindow(kWindowOptions), nullptr);
    }
    // Bounds hold the two x values at 0 and 2 and the two y values at 1 and 3, so a control from y
    // 100 to 140 has its middle at 120.
    static float MidY(const _QNGUIComponent* c) { return (c->GetBounds()[1] + c->GetBounds()[3]) * 0.5f; }
    static float MidX(const _QNGUIComponent* c) { return (c->GetBounds()[0] + c->GetBounds()[2]) * 0.5f; }
    void TapOn(const _QNGUIComponent* c)
    {
        // The extra frame lets the interface act on the tap before the test looks at the outcome.
        Tap(MidX(c), MidY(c));
        Frame();
    }
    std::vector<unsigned char> ConfigBytes() const
    {
        std::ifstream in(dataDir / _QNConfig::kFileName, std::ios::binary);
        // A file that does not exist gives an empty vector, so callers check the size before they
        // index.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Players alive of the named effect.
    std::size_t Played(const char* name)
    {
        // An unknown name and a fixture without sounds both count as 0, so a zero alone does not
        // prove that the sound was loaded but silent.
        _QNSoundData* sound = g_QNSoundManager ? g_QNSoundManager->Find(name) : nullptr;
        return sound ? AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId()).size() : 0;
    }
    // The first button below the component showing the picture.
    static _QNGUIButton* FindButton(_QNGUIComponent* parent, const std::string& picture)
    {
        // The search goes depth first: a child is tested before its own subviews, and those before
        // the next sibling. The parent itself is not tested, and a null parent gives null.
        for (int i = 0; parent && i < parent->GetSubviewCount(); ++i)
        {
            _QNGUIComponent* child = parent->GetSubview(i);
            auto* button = dynamic_cast<_QNGUIButton*>(child);
            if (button && button->GetImageLayer() && button->GetImageLayer()->GetImageName() == picture)
                return button;
            if (_QNGUIButton* found = FindButton(child, picture))
                return found;
        }
        return nullptr;
    }

    // SetUp reads this, so a fixture that wants sounds has to set it in its constructor.
    bool withSounds = false;
    AudioTestSounds sounds;
    fs::path dataDir;
    BusCounter posts[80];
};
