// A nearby peer's flood: 600,000 small game records (an all-zero body is a valid event of the
// nearby match, whose id is 0) handed to the nearby game at once, as they arrive between two frames
// when the link reads faster than the game draws; then frames until nothing is left to apply.
// Reports what the match took in, the wall time of the delivery and of the drain, the frames the
// drain took and the longest of them. The same 600,000 events put in the queue directly (past the
// caps on what comes from outside) show the frames' budget alone.
#include "BenchEngine.h"
#include "QNBaseNetworkGame.h"
#include "QNEventQueue.h"
#include "QNGameMode.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNUserEvent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kRecords = 600000;
// Match id, kind, time, side, then a user event's fields: 20 bytes.
constexpr int kBodyBytes = 20;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Frames until nothing waits: their number, the wall time and the longest frame.
void Drain(benchmark::State& state, const _QNEventQueue& queue)
{
    const auto drain = std::chrono::steady_clock::now();
    double longest = 0.0;
    int frames = 0;
    while (!queue.GetReady().empty() || !queue.GetPending().empty()) {
        const auto frame = std::chrono::steady_clock::now();
        BenchEngine::Frame();
        longest = std::max(longest, Since(frame));
        ++frames;
    }
    state.counters["drain_ms"] = Since(drain);
    state.counters["drain_frames"] = frames;
    state.counters["longest_frame_ms"] = longest;
}

void BM_NearbyRecordFlood(benchmark::State& state)
{
    BenchEngine engine(3);
    for (auto _ : state) {
        CreateGame(_QNGameMode::Nearby);
        auto* game = static_cast<_QNBaseNetworkGame*>(g_QNGame);
        _QNMatch& match = *game->GetMatch();
        match.Start();
        BenchEngine::Frame();
        const size_t before = match.GetEventQueue().GetHistory().size();

        const auto delivery = std::chrono::steady_clock::now();
        _QNNetworkPacket built(64);
        for (int i = 0; i < kBodyBytes; ++i)
            built.WriteByte(0);
        built.Build(50, 0);
        for (int i = 0; i < kRecords; ++i) {
            // As the link hands each received frame to the game; stopping the link once the match
            // is flooded is the link's part, left out here.
            _QNNetworkPacket record(built.GetContentData(), built.GetContentSize());
            game->ReceivePacket(record);
        }
        state.counters["delivery_ms"] = Since(delivery);
        const _QNEventQueue& queue = match.GetEventQueue();
        state.counters["taken"] = static_cast<double>(queue.GetHistory().size() - before);

        Drain(state, queue);
        DestroyGame();
    }
}
BENCHMARK(BM_NearbyRecordFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QueuedEventsDrain(benchmark::State& state)
{
    BenchEngine engine(3);
    for (auto _ : state) {
        CreateGame(_QNGameMode::Nearby);
        _QNMatch& match = *g_QNGame->GetMatch();
        match.Start();
        BenchEngine::Frame();
        for (int i = 0; i < kRecords; ++i) {
            auto* event = new _QNUserEvent;
            event->_side = 1;
            match.GetEventQueue().Push(event);
        }
        Drain(state, match.GetEventQueue());
        DestroyGame();
    }
}
BENCHMARK(BM_QueuedEventsDrain)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
