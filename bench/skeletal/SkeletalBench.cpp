// Our animations on the default phone profile, headless on llvmpipe (1334 x 750).
//   TenEmotes: ten emote skeletons playing their loop. Update: CPU time of the thread per frame for
//              the animation state, pose and world transforms; UpdateAndDraw: the same plus the batch
//              building and the draw calls (draw_calls counts them).
//   Chest:     the Spriter chest opening, looping: its update (keys, corners, vertices), and that
//              plus its one draw call.
#include "PhoneScene.h"
#include "QNFileManager.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIDynamicImage.h"
#include "QNGUISkeletalAnimation.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Scene : PhoneScene
{
    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNGUIAnimationManager> manager;
    bool ok = false;

    Scene() : PhoneScene("atlas_chest~2x~phone.xml")
    {
        if (!started)
            return;
        if (!std::getenv("VELMORA_ASSET_DIR"))
            setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        manager = std::make_unique<_QNGUIAnimationManager>();
        g_QNGUIAnimationManager = manager.get();
        ok = true;
    }
    ~Scene()
    {
        g_QNGUIAnimationManager = nullptr;
        manager.reset();
        root.reset();
        g_QNFileManager = nullptr;
    }
};

// The update and the draw calls (batch building and submission); with `draw` false the update only.
// Clearing, flushing and waiting for the frame stay outside the measured time: the rasteriser's
// work is not the components'.
double Frame(Scene& scene, bool draw)
{
    _QNRenderer::GLState().Invalidate();
    glClear(GL_COLOR_BUFFER_BIT);
    const double start = ThreadSeconds();
    scene.root->Update(1.0f / 60.0f);
    if (draw)
        scene.root->Draw();
    const double spent = (ThreadSeconds() - start) * 1e3;
    glFinish();
    return spent;
}

void Measure(benchmark::State& state, Scene& scene, bool draw)
{
    std::vector<double> frames;
    std::uint64_t calls = 0;
    for (auto _ : state)
    {
        const std::uint64_t before = _QNGUIComponent::DrawCalls();
        frames.push_back(Frame(scene, draw));
        calls += _QNGUIComponent::DrawCalls() - before;
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p90_ms"] = frames[frames.size() * 9 / 10];
    state.counters["draw_calls"] = static_cast<double>(calls) / static_cast<double>(frames.size());
}

void TenEmotes(benchmark::State& state, bool draw)
{
    Scene scene;
    std::vector<_QNGUISkeletalAnimation*> emotes;
    for (int i = 0; scene.ok && i < 10; ++i)
    {
        auto* emote = new _QNGUISkeletalAnimation();
        emote->Load("emote", "atlas_emotes");
        _QNSkeletalAnimationDescription idle("idle");
        idle.loop = true;
        idle.timeScale = 1.0f + 0.1f * static_cast<float>(i);
        if (!emote->Play(idle))
            scene.ok = false;
        emote->SetPosition(20.0f + static_cast<float>(i % 5) * 100.0f, 30.0f + static_cast<float>(i / 5) * 120.0f);
        scene.root->AddSubview(emote);
    }
    if (!scene.ok)
    {
        state.SkipWithError("no headless GL or no emote assets");
        return;
    }
    Measure(state, scene, draw);
}

void Chest(benchmark::State& state, bool draw)
{
    Scene scene;
    _QNGUIDynamicImage* chest = nullptr;
    if (scene.ok)
    {
        chest = new _QNGUIDynamicImage();
        chest->SetModel("chest_opening", false);
        chest->_loopCount = 0;
        chest->SetPosition(280.0f, 250.0f);
        scene.root->AddSubview(chest);
        chest->Play(nullptr);
    }
    if (!chest || chest->GetObjects().empty())
    {
        state.SkipWithError("no headless GL or no chest assets");
        return;
    }
    Measure(state, scene, draw);
}

void BM_TenEmotesUpdate(benchmark::State& state) { TenEmotes(state, false); }
void BM_TenEmotesUpdateAndDraw(benchmark::State& state) { TenEmotes(state, true); }
void BM_ChestUpdate(benchmark::State& state) { Chest(state, false); }
void BM_ChestUpdateAndDraw(benchmark::State& state) { Chest(state, true); }

BENCHMARK(BM_TenEmotesUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_TenEmotesUpdateAndDraw)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_ChestUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_ChestUpdateAndDraw)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
