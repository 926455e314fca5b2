// The board screen of a computer-against-computer match at the default phone profile (1334 x 750)
// on llvmpipe, well into the match: the side panels, the pip bar and the board with its pieces.
//   Submit: one frame's update (game, timers, animations, components) and the renderer's frame on
//           the CPU, without waiting for the GPU; draw_calls and gl_calls per frame.
//   Frame: the same and the wait for the GPU to finish: the whole frame.

#include "GLCallCounter.h"
#include "PhoneScene.h"
#include "QNBoardScreen.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNFont.h"
#include "QNGUIAnimationManager.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNMatch.h"
#include "QNRandom.h"
#include "QNStartNotification.h"
#include "QNTimerManager.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Scene : PhoneScene {
    _QNRandom random{2026u};
    _QNEventBus bus;
    _QNTimerManager timers;
    _QNGUIAnimationManager animations;
    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNConfig> config;
    _QNContentCatalog catalog;
    _QNBoardScreen* screen = nullptr;

    Scene() : PhoneScene("atlas_ui_font~2x.xml")
    {
        if (!started)
            return;
        if (std::getenv("VELMORA_ASSET_DIR") == nullptr)
            setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
        LoadBakedFonts();
        g_QNRandom = &random;
        g_QNEventBus = &bus;
        g_QNTimerManager = &timers;
        g_QNGUIAnimationManager = &animations;
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        config = std::make_unique<_QNConfig>();
        g_QNConfig = config.get();
        config->_uiMode = 0;
        config->_matchLength = 25;  // long enough to stay in the middle for every iteration
        catalog.LoadItems();
        g_QNContentCatalog = &catalog;
        CreateGame(_QNGameMode::ComputerOnly);
        screen = new _QNBoardScreen;
        root->AddSubview(screen);
        screen->BuildUI();
        screen->GetStartNotification()->Finish();
        _QNRenderer::SetFrameContent([](void* user) { static_cast<_QNGUIComponent*>(user)->Draw(); }, root.get());
        // Well into the match: the opening is over and checkers have moved.
        for (int i = 0; i < 60 * 20; ++i)
            Update();
    }

    ~Scene()
    {
        _QNRenderer::SetFrameContent(nullptr, nullptr);
        root.reset();
        DestroyGame();
        g_QNContentCatalog = nullptr;
        g_QNConfig = nullptr;
        config.reset();
        g_QNFileManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        g_QNEventBus = nullptr;
        g_QNRandom = nullptr;
    }

    bool Finished() const { return g_QNGame == nullptr || g_QNGame->GetMatch()->_finished; }

    void Update()
    {
        if (g_QNGame != nullptr)
            g_QNGame->GetMatch()->Update(kFrame);
        timers.Update(kFrame);
        animations.Update(kFrame);
        root->Update(kFrame);
    }

    void Submit()
    {
        Update();
        surface.Bind();
        renderer->DrawFrame();
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_BoardScreenSubmit(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.started) {
        state.SkipWithError("no headless context");
        return;
    }
    double calls = 0, glCalls = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        glFinish();  // llvmpipe's queue stays short, outside the timed part
        const std::uint64_t before = _QNGUIComponent::DrawCalls(), glBefore = GLCalls();
        state.ResumeTiming();
        scene.Submit();
        state.PauseTiming();
        calls += static_cast<double>(_QNGUIComponent::DrawCalls() - before);
        glCalls += static_cast<double>(GLCalls() - glBefore);
        frames += 1;
        state.ResumeTiming();
    }
    state.counters["draw_calls"] = calls / frames;
    state.counters["gl_calls"] = glCalls / frames;
    // 1 when the match was still running at the end: every frame was a mid-match one.
    state.counters["mid_match"] = scene.Finished() ? 0.0 : 1.0;
}

void BM_BoardScreenFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.started) {
        state.SkipWithError("no headless context");
        return;
    }
    for (auto _ : state) {
        scene.Submit();
        glFinish();
    }
}

BENCHMARK(BM_BoardScreenSubmit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardScreenFrame)->Unit(benchmark::kMicrosecond);

} // namespace
