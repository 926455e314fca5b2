// The record of a long match: a computer-against-computer Backgammon match of 15 points played
// until one side is a point short (several thousand events), written, read back, and restored
// with every event applied in one frame.
#include "BenchEngine.h"
#include "QNEventQueue.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kLength = 15;

// A computer-against-computer game, from the record when there is one.
_QNGame* MakeGame(std::unique_ptr<_QNNetworkPacket> record = nullptr)
{
    return CreateGame([] { return std::make_unique<_QNGame>(); }, 4, std::move(record), false);
}

// The long match's record, made once.
struct LongMatch : BenchEngine
{
    LongMatch() : BenchEngine(kLength)
    {
        MakeGame();
        g_QNGameTime->timeScale = 0.25f;
        _QNMatch& match = *g_QNGame->GetMatch();
        match.Start();
        while (match._scores[0] < kLength - 1 && match._scores[1] < kLength - 1 && !match._finished)
            Frame();
        events = match.GetEventQueue().GetHistory().size();
        std::unique_ptr<_QNNetworkPacket> written = match.WriteRecord();
        image.assign(written->GetContentData(), written->GetContentData() + written->GetContentSize());
    }

    std::unique_ptr<_QNNetworkPacket> Record() const
    {
        return std::make_unique<_QNNetworkPacket>(image.data(), image.size());
    }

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
    MakeGame(Long().Record());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_QNGame->GetMatch()->WriteRecord());
    Describe(state);
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMillisecond);

// Reading sets the match up from the record with its events queued; restoring also applies
// every event in the one catch-up step.
void ReadBack(benchmark::State& state, bool restore)
{
    LongMatch& long_ = Long();
    for (auto _ : state) {
        state.PauseTiming();
        DestroyGame();
        std::unique_ptr<_QNNetworkPacket> record = long_.Record();
        state.ResumeTiming();
        MakeGame(std::move(record));
        if (restore)
            g_QNGame->GetMatch()->Start();
    }
    state.counters["rounds"] = static_cast<double>(g_QNGame->GetMatch()->_roundCount);
    Describe(state);
}
void BM_ReadRecord(benchmark::State& state)
{
    ReadBack(state, false);
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);
void BM_RestoreRecord(benchmark::State& state)
{
    ReadBack(state, true);
}
BENCHMARK(BM_RestoreRecord)->Unit(benchmark::kMillisecond);

} // namespace
