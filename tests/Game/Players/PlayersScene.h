#pragma once

#include "../../Engine/Widgets/WidgetScene.h"
#include "QNFileManager.h"
#include "QNGameServices.h"
#include "QNGameTime.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The documents and caches folders in a fresh folder of the test, with the file layer over them.
struct TestFolders
{
    TestFolders()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() / ("velmora-players-" + std::to_string(::getpid()) + "-" +
                                                         info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data" / "Downloads");
        setenv("VELMORA_DATA_DIR", (root / "data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (root / "cache").c_str(), 1);
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
    }
    ~TestFolders()
    {
        g_QNFileManager = nullptr;
        files.reset();
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    std::unique_ptr<_QNFileManager> files;
};

// Keeps the sounds the widgets ask for.
struct RecordingServices : _QNGameServices
{
    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }
    std::vector<std::string> sounds;
};

// The widget scene with recorded sounds and, while `game` is set, a running game clock that
// Step advances together with the frame.
struct PlayersScene : WidgetScene
{
    explicit PlayersScene(int width = 569, int height = 320, bool tablet = false, int scale = 1)
        : WidgetScene(width, height, tablet, scale)
    {
    }
    void SetUp() override
    {
        WidgetScene::SetUp();
        InstallGameServices(&services);
        host->Textures().LoadAtlas(("atlas_particles~" + std::to_string(host->Render().PixelWidth() / screen[0]) +
                                    "x~" + (tablet() ? "tablet" : "phone") + ".xml")
                                       .c_str(),
                                   1);
    }
    void TearDown() override
    {
        WidgetScene::TearDown();
        g_QNGameTime = nullptr;
        InstallGameServices(nullptr);
    }
    bool tablet() const { return (DeviceClassFlags & kDeviceClassTablet) != 0; }

    // A game clock past its seek point, so nothing fast-forwards.
    void StartGameClock()
    {
        gameTime.clock = 100.0f;
        gameTime.seekPoint = 0.0f;
        gameTime.paused = false;
        g_QNGameTime = &gameTime;
    }
    void Step(float seconds)
    {
        if (g_QNGameTime)
            gameTime.clock += seconds;
        Frame(seconds);
    }

    RecordingServices services;
    _QNGameTime gameTime;
};
