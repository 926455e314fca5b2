#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNTimerManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Counter {
    int64_t hits = 0;
    void Hit(void*) { ++hits; }
};

// One post reaching ten subscribers.
void BM_EventBusPostTenSubscribers(benchmark::State& state)
{
    _QNEventBus bus;
    std::vector<Counter> counters(10);
    for (Counter& counter : counters)
        bus.Subscribe(21, new _QNDefaultCallback<Counter>(&counter, &Counter::Hit));
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.Post(21, nullptr));
    benchmark::DoNotOptimize(counters[9].hits);
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_EventBusPostTenSubscribers);

// One 60 Hz frame over 1,000 repeating timers whose intervals spread from 0.1 s to 10 s, so a few
// fire in most frames, as in a busy screen.
void BM_TimerManagerUpdateThousandTimers(benchmark::State& state)
{
    _QNTimerManager manager;
    g_QNTimerManager = &manager;
    Counter counter;
    for (int i = 0; i < 1000; ++i)
        manager.Schedule(new _QNDefaultCallback<Counter>(&counter, &Counter::Hit), nullptr, true,
                         0.1f + 9.9f * static_cast<float>(i) / 999.0f);
    for (auto _ : state)
        manager.Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(counter.hits);
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["fired/frame"] = benchmark::Counter(static_cast<double>(counter.hits) / static_cast<double>(state.iterations()));
    g_QNTimerManager = nullptr;
}
BENCHMARK(BM_TimerManagerUpdateThousandTimers);

} // namespace
