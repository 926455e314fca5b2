// The engine root on a headless GL context of the default phone profile (1334 x 750 pixels,
// 569 x 320 points): from making the context to the end of the first drawn frame, and the
// resident memory of the process after 120 frames.
#include "HeadlessSurface.h"
#include "QNCore.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

class TempHome
{
public:
    TempHome()
    {
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        _path = mkdtemp(pattern);
        setenv("VELMORA_DATA_DIR", (_path + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (_path + "/cache").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
    ~TempHome()
    {
        std::error_code error;
        std::filesystem::remove_all(_path, error);
    }

private:
    std::string _path;
};

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    TempHome home;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        HeadlessSurface surface;
        if (!surface.Create(1334, 750)) {
            state.SkipWithError(surface.Error().c_str());
            return;
        }
        surface.MakeCurrent();
        surface.Bind();
        auto core = std::make_unique<_QNCore>();
        core->width = 569.0f;
        core->height = 320.0f;
        core->contentScale = 750.0f / 320.0f;
        core->Init();
        core->Update(0.1f);
        core->Draw();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        core->SaveState();
        core.reset();
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ResidentAfter120Frames(benchmark::State& state)
{
    TempHome home;
    double mib = 0;
    for (auto _ : state) {
        HeadlessSurface surface;
        if (!surface.Create(1334, 750)) {
            state.SkipWithError(surface.Error().c_str());
            return;
        }
        surface.MakeCurrent();
        surface.Bind();
        _QNCore core;
        core.width = 569.0f;
        core.height = 320.0f;
        core.contentScale = 750.0f / 320.0f;
        core.Init();
        for (int frame = 0; frame < 120; ++frame) {
            core.Update(1.0f / 60.0f);
            core.Draw();
        }
        glFinish();
        mib = ResidentMiB();
        core.SaveState();
    }
    state.counters["resident_MiB"] = mib;
}
BENCHMARK(BM_ResidentAfter120Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
