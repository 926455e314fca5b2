// Queueing many small records back to back, as the game-server connection does between sends.
#include "QNByteBuffer.h"
#include "QNNetworkPacket.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ByteBufferSmallAppends(benchmark::State& state)
{
    // A move-sized record: a few Ints behind the header.
    _QNNetworkPacket record(64);
    for (int i = 0; i < 4; ++i)
        record.WriteInt(i);
    record.Build(40, 0);
    const int64_t appends = state.range(0);
    for (auto _ : state) {
        _QNByteBuffer queue;
        for (int64_t i = 0; i < appends; ++i)
            queue.Append(record);
        benchmark::DoNotOptimize(queue.GetData());
    }
    state.SetItemsProcessed(state.iterations() * appends);
    state.SetBytesProcessed(state.iterations() * appends * static_cast<int64_t>(record.GetContentSize()));
}

} // namespace

BENCHMARK(BM_ByteBufferSmallAppends)->Arg(16)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
