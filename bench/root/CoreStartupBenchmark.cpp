// The engine root on the default phone profile (1334 x 750 pixels, 569 x 320 points): from
// making the context to the end of the first drawn frame, headless and in a window (needs a
// display, e.g. under xvfb-run), and the resident memory of the process after 120 frames.
// A single-iteration run is cold only as the first benchmark of its process: the graphics driver
// loads once per process. Run it alone for that figure (--benchmark_filter=Window).
#include "BenchHome.h"
#include "DeviceClass.h"
#include "GLViewController.h"
#include "HeadlessSurface.h"
#include "MainLoop.h"
#include "QNCore.h"
#include "QNCoreRoot.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    BenchHome home;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        HeadlessSurface surface;
        if (!MakePhoneSurface(surface)) {
            state.SkipWithError(surface.Error().c_str());
            return;
        }
        auto core = StartPhoneCore();
        core->Update(0.1f);
        core->Draw();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        core->SaveState();
        core.reset();
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The window build's path: video start-up, window, context, engine start and the first frame
// shown. One iteration: the first window of a process is the one a player waits for.
void BM_WindowStartToFirstFrame(benchmark::State& state)
{
    BenchHome home;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto view = std::make_unique<GLViewController>(*MainLoop::sharedInstance(), &_QNCoreRoot::Create);
        std::string error;
        if (!view->viewDidLoad(false, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        view->TerminateCore();
    }
}
BENCHMARK(BM_WindowStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResidentAfter120Frames(benchmark::State& state)
{
    BenchHome home;
    double mib = 0;
    for (auto _ : state) {
        HeadlessSurface surface;
        if (!MakePhoneSurface(surface)) {
            state.SkipWithError(surface.Error().c_str());
            return;
        }
        std::unique_ptr<_QNCore> core = StartPhoneCore();
        for (int frame = 0; frame < 120; ++frame) {
            core->Update(1.0f / 60.0f);
            core->Draw();
        }
        glFinish();
        mib = ResidentMiB();
        core->SaveState();
    }
    state.counters["resident_MiB"] = mib;
}
BENCHMARK(BM_ResidentAfter120Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
