#pragma once
// A long stream into a reader whose reads rarely end on a frame's end: frames of 100,003 bytes of
// a type nobody handles, written as the platform tests write theirs (pieces of random sizes that
// run across the frames' ends), paced at about 1 MB/s for VELMORA_STREAM_SECONDS (60 unless set;
// 600 is the ten-minute run), the main loop turning between pieces. Reports the reader's buffer
// (the most it held after a turn, and at the end) and the process's resident memory at the start,
// at the end and at its highest.

#include "MainLoop.h"
#include "UnalignedStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

struct StreamReader
{
    std::function<size_t()> buffered;  // the bytes it holds
    std::function<long()> frames;      // the frames it handed on
    std::function<bool()> connected;
};

inline double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// Writes the stream to fd, the reader's peer.
inline void RunUnalignedStream(benchmark::State& state, int fd, const StreamReader& reader)
{
    constexpr int32_t kFrameBytes = 100003;
    constexpr double kBytesPerSecond = 1.0e6;
    const char* text = std::getenv("VELMORA_STREAM_SECONDS");
    const int seconds = text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 60;
    const int frames = int(seconds * kBytesPerSecond / kFrameBytes);
    MainLoop* loop = MainLoop::sharedInstance();
    const double rssStart = ResidentMiB();
    double rssMost = rssStart;
    size_t most = 0;
    uint64_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    auto nextSample = start;
    WriteUnaligned(fd, 7777, kFrameBytes, frames, [&](uint64_t sent) {
        written = sent;
        const auto due = start + std::chrono::duration<double>(double(sent) / kBytesPerSecond);
        do {
            loop->RunOnce(0.005);
            most = std::max(most, reader.buffered());
            if (std::chrono::steady_clock::now() >= nextSample) {
                rssMost = std::max(rssMost, ResidentMiB());
                nextSample += std::chrono::seconds(1);
            }
        } while (std::chrono::steady_clock::now() < due && reader.connected());
    });
    for (int i = 0; i < 1000 && reader.frames() < frames; ++i)
        loop->RunOnce(0.01);
    state.counters["seconds"] = seconds;
    state.counters["stream_MiB"] = double(written) / (1024.0 * 1024.0);
    state.counters["frames"] = double(reader.frames());
    state.counters["buffer_most_KiB"] = double(most) / 1024.0;
    state.counters["buffer_end_KiB"] = double(reader.buffered()) / 1024.0;
    state.counters["rss_start_MiB"] = rssStart;
    state.counters["rss_end_MiB"] = ResidentMiB();
    state.counters["rss_most_MiB"] = std::max(rssMost, ResidentMiB());
    state.counters["connected"] = reader.connected() ? 1 : 0;
}
