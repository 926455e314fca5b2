// Writing and reading back one million mixed record fields.
#include "QNNetworkPacket.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The loops advance six fields at a time, so a pass handles 166,667 groups, or 1,000,002 fields,
// slightly over this nominal figure.
constexpr int kFields = 1000000;

// Cycles through the field kinds: Bool, Byte, Int, Long, Float, String.
void WriteFields(_QNPacket& record)
{
    for (int i = 0; i < kFields; i += 6) {
        record.WriteBool((i & 1) != 0);
        record.WriteByte(i & 0xff);
        record.WriteInt(i);
        // Widened before the shift: as a 32-bit int the result would overflow from i = 2052 on,
        // since 2048 << 20 is already 2^31.
        record.WriteLong(static_cast<int64_t>(i) << 20);
        // i is even here, so the half is a whole number (6 gives 3.0) and the cast back in
        // ReadFields loses nothing.
        record.WriteFloat(static_cast<float>(i) * 0.5f);
        record.WriteString("checker", " ");
    }
}

// The reads must follow the order and types of WriteFields. Folding each value into the sum gives
// the caller one result that depends on all the reads; the Longs add up to about 8.7e16, well
// within int64_t.
int64_t ReadFields(_QNPacket& record)
{
    int64_t sum = 0;
    for (int i = 0; i < kFields; i += 6) {
        sum += record.ReadBool();
        sum += record.ReadByte();
        sum += record.ReadInt();
        sum += record.ReadLong();
        sum += static_cast<int64_t>(record.ReadFloat());
        // The caller owns the returned array, so it is freed on each pass; a null result adds 0.
        std::unique_ptr<char[]> text(record.ReadString());
        sum += text != nullptr ? text[0] : 0;
    }
    return sum;
}

std::unique_ptr<_QNNetworkPacket> Built()
{
    auto record = std::make_unique<_QNNetworkPacket>(1024);
    WriteFields(*record);
    record->Build(1, 0);
    return record;
}

void BM_RecordWrite(benchmark::State& state)
{
    uint64_t bytes = 0;
    for (auto _ : state) {
        auto record = Built();
        bytes += record->GetContentSize();
        benchmark::DoNotOptimize(record->GetContentData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["fields"] = kFields;
}

void BM_RecordRead(benchmark::State& state)
{
    // Built once outside the loop, so only reading is timed.
    const auto record = Built();
    for (auto _ : state) {
        // Rewinds to the first field, as the previous iteration's reads moved the offset on.
        record->ResetOffset();
        benchmark::DoNotOptimize(ReadFields(*record));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * record->GetContentSize()));
    state.counters["fields"] = kFields;
}

// Builds the record and reads every field back from it.
void BM_RecordWriteAndReadBack(benchmark::State& state)
{
    uint64_t bytes = 0;
    for (auto _ : state) {
        auto record = Built();
        benchmark::DoNotOptimize(ReadFields(*record));
        bytes += record->GetContentSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["fields"] = kFields;
}

// The same, reading a received copy of the image as a loaded file or server message would be.
void BM_RecordWriteAndReadCopy(benchmark::State& state)
{
    uint64_t bytes = 0;
    for (auto _ : state) {
        // Building stays inside the timed loop, so the figure covers writing, constructing the
        // second packet and reading.
        auto record = Built();
        _QNNetworkPacket received(record->GetContentData(), record->GetContentSize());
        benchmark::DoNotOptimize(ReadFields(received));
        bytes += record->GetContentSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["fields"] = kFields;
}

} // namespace

BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordWriteAndReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordWriteAndReadCopy)->Unit(benchmark::kMillisecond);
