// A seek to the end of a recorded 7-point match with the board on screen: the replay toolbar's
// restart (bus 44), then the record read again and every event applied in one frame, the board
// reacting to each (CPU time; the target is under 50 ms). events: the record's events.

#include "BenchEngine.h"
#include "PhoneScene.h"
#include "QNBoard.h"
#include "QNContentCatalog.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNGUIAnimationManager.h"
#include "QNGameMode.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNEventQueue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kLength = 7;

struct Scene : BenchEngine, PhoneScene {
    _QNGUIAnimationManager animations;
    std::unique_ptr<_QNFileManager> files;
    _QNContentCatalog catalog;
    _QNBoard* board = nullptr;
    std::string record;
    double events = 0;

    Scene() : BenchEngine(kLength), PhoneScene("atlas_test~2x~phone.xml")
    {
        if (!started)
            return;
        if (std::getenv("VELMORA_ASSET_DIR") == nullptr)
            setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
        g_QNGUIAnimationManager = &animations;
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        catalog.LoadItems();
        g_QNContentCatalog = &catalog;
        // The computer plays both sides to the end; the finished match is archived.
        CreateGame([] { return std::make_unique<_QNGame>(); }, _QNGameMode::ComputerOnly, nullptr, false);
        g_QNGameTime->timeScale = 0.25f;
        _QNMatch& match = *g_QNGame->GetMatch();
        match.Start();
        while (!match._finished)
            Frame();
        events = static_cast<double>(match.GetEventQueue().GetHistory().size());
        record = GetDocumentsFile("archive_single.bin");
        OpenReplay(_QNGameMode::ComputerOnly, record, 0.0f);
        board = new _QNBoard(g_QNGame->GetMatch());
        root->AddSubview(board);
        g_QNGame->GetMatch()->Start();
    }

    ~Scene()
    {
        root.reset();
        DestroyGame();
        g_QNContentCatalog = nullptr;
        g_QNFileManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
    }

    // The frame after the seek: the game, the timers, the animations and the board's update.
    void Step()
    {
        Frame();
        animations.Update(kFrame);
        root->Update(kFrame);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_SeekToTheEndWithTheBoard(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.started) {
        state.SkipWithError("no headless context");
        return;
    }
    for (auto _ : state) {
        g_QNEventBus->Post(kEventReplaySeek, nullptr);
        g_QNGame->SeekReplay(1.0f);
        scene.Step();
    }
    state.counters["events"] = scene.events;
}
BENCHMARK(BM_SeekToTheEndWithTheBoard)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
