// Computer-against-computer Backgammon matches of 7 points, played the way the engine plays them:
// the virtual clock, frames of 1/60 s, the game's update then the timers, at four times the speed.
#include "BenchEngine.h"
#include "QNMatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kMatchLength = 7;

struct Engine : BenchEngine
{
    Engine() : BenchEngine(kMatchLength) {}

    // A new match, seeded by the wall clock, started at timeScale 0.25.
    _QNMatch& NewMatch()
    {
        PlatformAdvanceVirtualClock(1.0); // a new second: a new seed
        CreateGame(4);
        g_QNGameTime->timeScale = 0.25f;
        _QNMatch& match = *g_QNGame->GetMatch();
        match.Start();
        return match;
    }
};

// CPU time of one frame (the game's update and the timers), averaged over whole matches.
void BM_MatchFrame(benchmark::State& state)
{
    Engine engine;
    _QNMatch* match = &engine.NewMatch();
    for (auto _ : state) {
        Engine::Frame();
        if (match->_finished) {
            state.PauseTiming();
            match = &engine.NewMatch();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MatchFrame)->Iterations(500000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// How frames spread: each frame timed on the monotonic clock (the frames that choose a move are
// the long ones).
void BM_MatchFrameSpread(benchmark::State& state)
{
    Engine engine;
    _QNMatch* match = &engine.NewMatch();
    std::vector<double> frames;
    frames.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Engine::Frame();
        frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (match->_finished) {
            state.PauseTiming();
            match = &engine.NewMatch();
            state.ResumeTiming();
        }
    }
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames[static_cast<size_t>(q * static_cast<double>(frames.size() - 1))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = frames.back();
}
BENCHMARK(BM_MatchFrameSpread)->Iterations(500000)->Unit(benchmark::kMicrosecond);

// Whole matches: set-up, every frame and the end.
void BM_WholeMatch(benchmark::State& state)
{
    Engine engine;
    int64_t frames = 0;
    for (auto _ : state) {
        _QNMatch& match = engine.NewMatch();
        while (!match._finished) {
            Engine::Frame();
            ++frames;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_match"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeMatch)->Iterations(40)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
