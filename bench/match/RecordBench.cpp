// The record of a long match: a computer-against-computer Backgammon match of 15 points played
// until one side is a point short (several thousand events), written, read back, and restored
// with every event applied in one frame.
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventQueue.h"
#include "QNGame.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLength = 15;

_QNGame* MakeGame()
{
    return CreateGame([] { return std::make_unique<_QNGame>(); }, 4, nullptr, false);
}

// The engine services and the long match's record, made once.
struct LongMatch
{
    LongMatch()
    {
        char folder[] = "/tmp/velmora-bench-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            documents = folder;
            setenv("VELMORA_DATA_DIR", folder, 1);
        }
        PlatformEnableVirtualClock(1700000000);
        g_QNEventBus = new _QNEventBus;
        g_QNTimerManager = new _QNTimerManager;
        g_QNRandom = new _QNRandom(5489u);
        g_QNConfig = new _QNConfig;
        g_QNConfig->_trainingVariant = 1;
        g_QNConfig->_matchLength = kLength;
        MakeGame();
        g_QNGameTime->timeScale = 0.25f;
        _QNMatch& match = *g_QNGame->GetMatch();
        match.Start();
        while (match._scores[0] < kLength - 1 && match._scores[1] < kLength - 1 && !match._finished) {
            PlatformAdvanceVirtualClock(kFrame);
            g_QNGame->Update();
            g_QNTimerManager->Update(kFrame);
        }
        events = match.GetEventQueue().GetHistory().size();
        std::unique_ptr<_QNNetworkPacket> written = match.WriteRecord();
        image.assign(written->GetContentData(), written->GetContentData() + written->GetContentSize());
    }
    ~LongMatch()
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
        std::error_code ignored;
        std::filesystem::remove_all(documents, ignored);
    }

    std::unique_ptr<_QNNetworkPacket> Record() const
    {
        return std::make_unique<_QNNetworkPacket>(image.data(), image.size());
    }

    std::string documents;
    std::vector<uint8_t> image;
    size_t events = 0;
};

LongMatch& Long()
{
    static LongMatch match;
    return match;
}

void Describe(benchmark::State& state)
{
    state.counters["events"] = static_cast<double>(Long().events);
    state.counters["bytes"] = static_cast<double>(Long().image.size());
}

void BM_WriteRecord(benchmark::State& state)
{
    LongMatch& long_ = Long();
    std::unique_ptr<_QNNetworkPacket> record = long_.Record();
    CreateGame([] { return std::make_unique<_QNGame>(); }, 4, std::move(record), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_QNGame->GetMatch()->WriteRecord());
    Describe(state);
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMillisecond);

// Reading: the match set up from the record, its events queued.
void BM_ReadRecord(benchmark::State& state)
{
    LongMatch& long_ = Long();
    for (auto _ : state) {
        state.PauseTiming();
        DestroyGame();
        std::unique_ptr<_QNNetworkPacket> record = long_.Record();
        state.ResumeTiming();
        benchmark::DoNotOptimize(CreateGame([] { return std::make_unique<_QNGame>(); }, 4, std::move(record), false));
    }
    Describe(state);
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);

// Restoring: read, then every event applied in the one catch-up step.
void BM_RestoreRecord(benchmark::State& state)
{
    LongMatch& long_ = Long();
    for (auto _ : state) {
        state.PauseTiming();
        DestroyGame();
        std::unique_ptr<_QNNetworkPacket> record = long_.Record();
        state.ResumeTiming();
        CreateGame([] { return std::make_unique<_QNGame>(); }, 4, std::move(record), false);
        g_QNGame->GetMatch()->Start();
    }
    state.counters["rounds"] = static_cast<double>(g_QNGame->GetMatch()->_roundCount);
    Describe(state);
}
BENCHMARK(BM_RestoreRecord)->Unit(benchmark::kMillisecond);

} // namespace
