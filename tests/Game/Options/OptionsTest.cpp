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

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Counts the posts of one bus event.
struct BusCounter
{
    void Note(void*) { ++count; }
    int count = 0;
};

// The options window of a 1x phone, opened through the window factory, over options kept in a
// data folder of the test's own.
struct OptionsWindow : ListScene
{
    explicit OptionsWindow(int width = 640, int height = 360, bool tablet = false) : ListScene(width, height, tablet, 1)
    {
    }

    void SetUp() override
    {
        ListScene::SetUp();
        dataDir = fs::temp_directory_path() /
                  ("velmora-options-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        fs::create_directories(dataDir / "Downloads");
        setenv("VELMORA_DATA_DIR", dataDir.c_str(), 1);
        // The English table from the sources as the packaged localisation pack.
        fs::create_directories(dataDir / "assets");
        fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "Resources/localization/locale_en.xml",
                      dataDir / "assets/locale_en.xml");
        std::ofstream(dataDir / "assets" / _QNPackList::GetFileName())
            << R"(<packlist version="1"><pack name="game_localization" file="l.zip" hash="" size="0"/></packlist>)";
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        const std::string savedAssets = assets ? assets : "";
        setenv("VELMORA_ASSET_DIR", (dataDir / "assets").c_str(), 1);
        g_QNEventBus = new _QNEventBus();
        g_QNFileManager = new _QNFileManager();
        g_QNResourceManager = new _QNResourceManager();
        g_QNResourceManager->LoadPackLists();
        g_QNLocalization = new _QNLocalization(0);
        g_QNLocalization->Load();
        if (assets)
            setenv("VELMORA_ASSET_DIR", savedAssets.c_str(), 1);
        else
            unsetenv("VELMORA_ASSET_DIR");
        g_QNConfig = new _QNConfig();
        for (int id : {kEventVolumesChanged, kEventWoodenBoardToggled, kEventOptionsChanged})
            g_QNEventBus->Subscribe(id, new _QNDefaultCallback<BusCounter>(&posts[id], &BusCounter::Note));
        _QNOptions::Register();
    }
    void TearDown() override
    {
        _QNBaseWindow::SetWindowFactory(kWindowOptions, nullptr);
        ListScene::TearDown();
        delete g_QNConfig;
        g_QNConfig = nullptr;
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

    _QNOptions* Open()
    {
        manager->OpenWindow(kWindowOptions, nullptr);
        auto* window = dynamic_cast<_QNOptions*>(manager->FindWindow(kWindowOptions));
        Frames(60);
        return window;
    }
    void Close()
    {
        EXPECT_TRUE(gui.HandleKey(kKeyClose));
        Frames(60);
        EXPECT_EQ(manager->FindWindow(kWindowOptions), nullptr);
    }
    static float MidY(const _QNGUIComponent* c) { return (c->GetBounds()[1] + c->GetBounds()[3]) * 0.5f; }
    static float MidX(const _QNGUIComponent* c) { return (c->GetBounds()[0] + c->GetBounds()[2]) * 0.5f; }
    void TapOn(const _QNGUIComponent* c)
    {
        Tap(MidX(c), MidY(c));
        Frame();
    }
    std::vector<unsigned char> ConfigBytes() const
    {
        std::ifstream in(dataDir / _QNConfig::kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dataDir;
    BusCounter posts[80];
};

struct OptionsOnATablet : OptionsWindow
{
    OptionsOnATablet() : OptionsWindow(1024, 768, true) {}
};

}  // namespace

TEST_F(OptionsWindow, SignedOutOnlyTheGeneralTabWithItsRowsAndTheShownHookPostsEventZero)
{
    _QNOptions* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetTab(_QNOptions::kTabGeneral), nullptr);
    EXPECT_EQ(window->GetTab(_QNOptions::kTabAccount), nullptr);
    EXPECT_EQ(window->GetCurrentTab(), _QNOptions::kTabGeneral);
    EXPECT_FALSE(window->GetCloseButton()->_visible);
    EXPECT_EQ(posts[kEventOptionsChanged].count, 1);
    for (int tag = _QNOptions::kSoundSlider; tag <= _QNOptions::kLanguageButton; ++tag)
        EXPECT_NE(window->FindControl(tag), nullptr) << tag;
}

TEST_F(OptionsOnATablet, WithoutRoomForSidePanelsTheLayoutRowIsAbsent)
{
    // 1024 - 1028 leaves no room for the tablet's 270 points of panels.
    EXPECT_FALSE(_QNOptions::HasRoomForSidePanels());
    _QNOptions* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FindControl(_QNOptions::kLayoutButtons), nullptr);
    EXPECT_NE(window->FindControl(_QNOptions::kLanguageButton), nullptr);
}

TEST_F(OptionsWindow, DraggingASliderStoresTruncatedPercentsAndPostsEveryChange)
{
    _QNOptions* window = Open();
    auto* sound = dynamic_cast<_QNGUISlider*>(window->FindControl(_QNOptions::kSoundSlider));
    auto* music = dynamic_cast<_QNGUISlider*>(window->FindControl(_QNOptions::kMusicSlider));
    ASSERT_TRUE(sound && music);
    EXPECT_FLOAT_EQ(sound->_value, 1.0f);  // the stored 100

    const float* b = sound->GetBounds();
    Drag(b[2] - 30, MidY(sound), -(b[2] - b[0]), 0, 10);
    Touch(kTouchEnded);
    Frame();
    EXPECT_EQ(g_QNConfig->_soundVolume, 0);
    EXPECT_GE(posts[kEventVolumesChanged].count, 5);
    EXPECT_EQ(g_QNConfig->_musicVolume, 100);

    // Every step stores its own percent, the boundary one included.
    for (int percent : {29, 57, 100, 0})
    {
        music->_value = static_cast<float>(percent) / 100.0f;
        music->_changeCallback->Invoke(music);
        EXPECT_EQ(g_QNConfig->_musicVolume, percent);
    }
}

TEST_F(OptionsWindow, CheckBoxesToggleTheirOptionsAndTheWoodenBoardTellsTheBus)
{
    g_QNConfig->_chatNotification = true;
    g_QNConfig->_autoLogin = true;
    g_QNConfig->_woodenBoardByDefault = false;
    _QNOptions* window = Open();
    const struct
    {
        int tag;
        bool* option;
    } rows[] = {
        {_QNOptions::kChatNotificationBox, &g_QNConfig->_chatNotification},
        {_QNOptions::kAutoLoginBox, &g_QNConfig->_autoLogin},
        {_QNOptions::kWoodenBoardBox, &g_QNConfig->_woodenBoardByDefault},
    };
    for (const auto& row : rows)
    {
        auto* box = dynamic_cast<_QNCheckBox*>(window->FindControl(row.tag));
        ASSERT_NE(box, nullptr) << row.tag;
        const bool before = *row.option;
        EXPECT_EQ(box->IsChecked(), before) << row.tag;
        TapOn(box);
        EXPECT_EQ(*row.option, !before) << row.tag;
        EXPECT_EQ(box->IsChecked(), !before) << row.tag;
    }
    EXPECT_EQ(posts[kEventWoodenBoardToggled].count, 1);
}

TEST_F(OptionsWindow, ALayoutTapStoresItsModeAndLightsItsPictureTheCurrentOneChangesNothing)
{
    g_QNConfig->_uiMode = 1;
    _QNOptions* window = Open();
    _QNGUIComponent* buttons = window->FindControl(_QNOptions::kLayoutButtons);
    ASSERT_NE(buttons, nullptr);
    window->GetGeneralBox()->ScrollToBottom();  // the row lies below the fold
    Frame();
    auto picture = [&](int tag) {
        auto* image = dynamic_cast<_QNGUIImage*>(buttons->FindSubviewByTag(tag));
        return image ? image->GetImageName() : std::string();
    };
    EXPECT_EQ(picture(1), "button_ui_set3_on.png");
    EXPECT_EQ(picture(0), "button_ui_set2_off.png");
    EXPECT_EQ(picture(2), "button_ui_set3_off.png");

    TapOn(buttons->FindSubviewByTag(2));
    EXPECT_EQ(g_QNConfig->_uiMode, 2);
    EXPECT_EQ(picture(1), "button_ui_set3_off.png");
    EXPECT_EQ(picture(2), "button_ui_set3_on.png");
    TapOn(buttons->FindSubviewByTag(2));
    EXPECT_EQ(g_QNConfig->_uiMode, 2);
    TapOn(buttons->FindSubviewByTag(0));
    EXPECT_EQ(g_QNConfig->_uiMode, 0);
    EXPECT_EQ(picture(0), "button_ui_set2_on.png");
}

TEST_F(OptionsWindow, TheFileIsWrittenWhenTheWindowHasClosedAndHoldsTheNewChoices)
{
    g_QNConfig->_autoLogin = true;
    g_QNConfig->_woodenBoardByDefault = false;
    g_QNConfig->_uiMode = 1;
    _QNOptions* window = Open();
    const float* b = window->FindControl(_QNOptions::kSoundSlider)->GetBounds();
    Drag(b[2] - 30, MidY(window->FindControl(_QNOptions::kSoundSlider)), -(b[2] - b[0]), 0, 5);
    Touch(kTouchEnded);
    Frame();
    TapOn(window->FindControl(_QNOptions::kAutoLoginBox));
    TapOn(window->FindControl(_QNOptions::kWoodenBoardBox));
    window->GetGeneralBox()->ScrollToBottom();
    Frame();
    TapOn(window->FindControl(_QNOptions::kLayoutButtons)->FindSubviewByTag(2));
    EXPECT_FALSE(fs::exists(dataDir / _QNConfig::kFileName));  // nothing is written while it is open

    Close();
    const std::vector<unsigned char> bytes = ConfigBytes();
    ASSERT_GT(bytes.size(), 130u);
    EXPECT_EQ(bytes[114], 0);  // sound volume
    EXPECT_EQ(bytes[27], 1);   // wooden board
    EXPECT_EQ(bytes[43], 0);   // automatic sign-in
    EXPECT_EQ(bytes[17], 2);   // in-game layout

    _QNConfig reloaded;
    EXPECT_EQ(reloaded._soundVolume, 0);
    EXPECT_TRUE(reloaded._woodenBoardByDefault);
    EXPECT_FALSE(reloaded._autoLogin);
    EXPECT_EQ(reloaded._uiMode, 2);
}

TEST_F(OptionsWindow, TheGeneralTabAsDrawn)
{
    g_QNConfig->_soundVolume = 40;
    g_QNConfig->_musicVolume = 100;
    g_QNConfig->_woodenBoardByDefault = true;
    g_QNConfig->_uiMode = 1;
    g_QNConfig->SetLanguage(0);
    ASSERT_STREQ(g_QNLocalization->GetText("SoundChange"), "Sound");
    ASSERT_NE(Open(), nullptr);
    Frame();
    EXPECT_TRUE(MatchesReference(host->Pixels(), screen[0], screen[1], "Game/Options", "options_phone"));
}
