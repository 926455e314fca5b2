// From making the context to the end of the first frame that draws the main menu, on the default
// phone profile (1334 x 750 pixels, 569 x 320 points): headless, and in a window (needs a display,
// e.g. under xvfb-run). The first iteration of a process is cold (the graphics driver loads once
// per process); later ones are warm. The packs are this build's unless VELMORA_ASSET_DIR is set.
#include "BenchHome.h"
#include "GLViewController.h"
#include "MainLoop.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNGUIManager.h"
#include "QNMenuScreen.h"
#include "QNScreenFactory.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

void UseBuiltPacks()
{
    setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSET_DIR, 0);
}

// Frames of 1/60 s until the menu is the shown screen; false when it never comes.
template <typename Frame>
bool FramesUntilMenu(Frame frame)
{
    for (int i = 0; i < 120; ++i)
    {
        frame();
        if (GetMenuScreen() && GetMenuScreen()->GetParent())
            return true;
    }
    return false;
}

void BM_StartToFirstMenuFrame(benchmark::State& state)
{
    UseBuiltPacks();
    BenchHome home;
    RegisterGameScreens();
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        HeadlessSurface surface;
        if (!MakePhoneSurface(surface))
        {
            state.SkipWithError(surface.Error().c_str());
            return;
        }
        auto core = StartPhoneCore();
        const bool shown = FramesUntilMenu([&] {
            core->Update(1.0f / 60.0f);
            core->Draw();
        });
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        core->SaveState();
        core.reset();
        if (!shown)
        {
            state.SkipWithError("the menu never showed");
            return;
        }
    }
}
BENCHMARK(BM_StartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The window build's path: video start-up, window, context, engine start and the first menu frame
// shown. One iteration: the first window of a process is the one a player waits for (the shared
// context stays with it); run it alone for the start of a fresh process (--benchmark_filter=Window).
void BM_WindowStartToFirstMenuFrame(benchmark::State& state)
{
    UseBuiltPacks();
    BenchHome home;
    RegisterGameScreens();
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        auto view = std::make_unique<GLViewController>(*MainLoop::sharedInstance(), &_QNCoreRoot::Create);
        std::string error;
        if (!view->viewDidLoad(false, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        const bool shown = FramesUntilMenu([&] { view->render(); });
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        view->TerminateCore();
        if (!shown)
        {
            state.SkipWithError("the menu never showed");
            return;
        }
    }
}
BENCHMARK(BM_WindowStartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
