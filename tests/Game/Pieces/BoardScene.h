#pragma once

#include "../../Engine/Widgets/WidgetScene.h"

#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNBoardSound.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNFileManager.h"
#include "QNGame.h"
#include "QNGameDevice.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNRound.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A sound request the board made.
struct BoardSoundCall {
    std::string name;
    float rate;
    float volume;
};

// Keeps the crash reports the board writes.
struct ReportingServices : _QNGameServices {
    void WriteCrashReport(const std::string& text) override { reports.push_back(text); }
    std::vector<std::string> reports;
};

// A headless screen at a device profile with the engine services the board leans on: the catalog
// from the built "items.xml", options, a game (match and game clock, not fast-forwarding) and a
// recorder of the board's sound requests.
struct BoardScene : WidgetScene {
    BoardScene(int width, int height, bool tablet, int scale) : WidgetScene(width, height, tablet, scale)
    {
        OverrideDeviceClassFlags(tablet ? 0x4u : 0x2u);
    }
    ~BoardScene() override { ClearDeviceClassFlagsOverride(); }

    void SetUp() override
    {
        WidgetScene::SetUp();
        // Options and files of the test's own, never the user's.
        dataDir = ::testing::TempDir() + "velmora-pieces-" + std::to_string(getpid());
        setenv("VELMORA_DATA_DIR", dataDir.c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (dataDir + "/cache").c_str(), 1);
        fileManager = std::make_unique<_QNFileManager>();
        g_QNFileManager = fileManager.get();
        options = std::make_unique<_QNConfig>();
        g_QNConfig = options.get();
        catalog = std::make_unique<_QNContentCatalog>();
        catalog->LoadItems();
        g_QNContentCatalog = catalog.get();
        InstallGameServices(&services);
        game = std::make_unique<_QNGame>();
        match = game->GetMatch();
        match->_boardSkin = 1;
        g_QNGameTime->clock = 1.0f;  // past the seek point: moves animate and sound
        _QNBoardSound::SetListener([this](const char* name, float rate, float volume) {
            sounds.push_back({name, rate, volume});
        });
    }

    void TearDown() override
    {
        _QNBoardSound::SetListener(nullptr);
        WidgetScene::TearDown();
        game.reset();
        InstallGameServices(nullptr);
        g_QNContentCatalog = nullptr;
        catalog.reset();
        g_QNConfig = nullptr;
        options.reset();
        g_QNFileManager = nullptr;
        fileManager.reset();
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    // A board on the window layer at the screen's top left.
    _QNBoard* MakeBoard()
    {
        board = Add(new _QNBoard(match));
        return board;
    }

    // Frames of 1/60 s until `seconds` have passed.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 60.0f)
            Frame();
    }

    static _QNBoardPosition Start(int variant) { return _QNRound::InitialPosition(variant); }

    std::string dataDir;
    std::unique_ptr<_QNFileManager> fileManager;
    std::unique_ptr<_QNConfig> options;
    std::unique_ptr<_QNContentCatalog> catalog;
    ReportingServices services;
    std::unique_ptr<_QNGame> game;
    _QNMatch* match = nullptr;
    _QNBoard* board = nullptr;
    std::vector<BoardSoundCall> sounds;
};

struct PhoneBoard : BoardScene {
    PhoneBoard() : BoardScene(569, 320, false, 2) {}
};

struct TabletBoard : BoardScene {
    TabletBoard() : BoardScene(1366, 768, true, 1) {}
};
