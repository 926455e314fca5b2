#pragma once

// The engine services a game uses, for a benchmark's life: bus, timers, generator, options, the
// virtual clock, and a scratch documents folder for the archives finished matches write.
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNGame.h"
#include "QNGameTime.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

struct BenchEngine
{
    static constexpr float kFrame = 1.0f / 60.0f;

    // Backgammon matches of `length` points.
    explicit BenchEngine(int length)
    {
        char folder[] = "/tmp/velmora-bench-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            _documents = folder;
            setenv("VELMORA_DATA_DIR", folder, 1);
        }
        PlatformEnableVirtualClock(1700000000);
        g_QNEventBus = new _QNEventBus;
        g_QNTimerManager = new _QNTimerManager;
        g_QNRandom = new _QNRandom(5489u); // the Novice draws its choices here
        g_QNConfig = new _QNConfig;
        g_QNConfig->_trainingVariant = 1;
        g_QNConfig->_matchLength = length;
    }
    ~BenchEngine()
    {
        DestroyGame();
        delete g_QNConfig;
        delete g_QNTimerManager;
        delete g_QNRandom;
        delete g_QNEventBus;
        g_QNConfig = nullptr;
        g_QNTimerManager = nullptr;
        g_QNRandom = nullptr;
        g_QNEventBus = nullptr;
        PlatformDisableVirtualClock();
        if (!_documents.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(_documents, ignored);
        }
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    // The root's frame step: the game's update, then the timers.
    static void Frame()
    {
        PlatformAdvanceVirtualClock(kFrame);
        g_QNGame->Update();
        g_QNTimerManager->Update(kFrame);
    }

private:
    std::string _documents;
};
