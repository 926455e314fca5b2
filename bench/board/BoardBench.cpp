// The board of a match at the default phone profile on llvmpipe while all 30 checkers fly between
// the starting position and the trays.
//   Submit: the engine's update of the board (the checkers step their moves) and the renderer's
//           frame on the CPU, without waiting for the GPU; draw_calls and gl_calls per frame,
//           allocs the operator new calls per frame, in_flight the checkers moving in that frame.
//   CheckerUpdate: the checkers' own per-frame step alone.

#include "AllocationCounter.h"
#include "GLCallCounter.h"
#include "PhoneScene.h"
#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNContentCatalog.h"
#include "QNFileManager.h"
#include "QNGUIAnimationManager.h"
#include "QNGame.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNRandom.h"
#include "QNRound.h"
#include "QNVariant.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

struct Scene : PhoneScene {
    _QNRandom random{2026u};
    _QNGUIAnimationManager animations;
    std::unique_ptr<_QNFileManager> files;
    _QNContentCatalog catalog;
    std::unique_ptr<_QNGame> game;
    _QNBoard* board = nullptr;
    _QNBoardPosition start = _QNRound::InitialPosition(_QNVariant::Backgammon);
    _QNBoardPosition trays;
    bool toStart = true;

    Scene() : PhoneScene("atlas_test~2x~phone.xml")
    {
        if (!started)
            return;
        if (std::getenv("VELMORA_ASSET_DIR") == nullptr)
            setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        catalog.LoadItems();
        g_QNContentCatalog = &catalog;
        game = std::make_unique<_QNGame>();
        game->GetMatch()->_boardSkin = 1;
        g_QNGameTime->clock = 1.0f;  // not fast-forwarding: every move animates
        trays.SetVariant(_QNVariant::Backgammon);
        trays.SetBorneOff(0, 15);
        trays.SetBorneOff(1, 15);
        board = new _QNBoard(game->GetMatch());
        root->AddSubview(board);
        _QNRenderer::SetFrameContent([](void* user) { static_cast<_QNGUIComponent*>(user)->Draw(); }, root.get());
    }

    ~Scene()
    {
        _QNRenderer::SetFrameContent(nullptr, nullptr);
        root.reset();
        game.reset();
        g_QNContentCatalog = nullptr;
        g_QNFileManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNRandom = nullptr;
    }

    int InFlight() const
    {
        int moving = 0;
        for (const _QNBoardChip* checker : board->GetCheckers())
            moving += checker->IsMoving() ? 1 : 0;
        return moving;
    }

    // Sends every checker on its way again once they have all landed.
    void KeepFlying()
    {
        if (InFlight() > 0)
            return;
        board->ShowPosition(toStart ? start : trays);
        toStart = !toStart;
    }

    void Submit()
    {
        animations.Update(1.0f / 60.0f);
        root->Update(1.0f / 60.0f);
        surface.Bind();
        renderer->DrawFrame();
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_BoardSubmitInFlight(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.started) {
        state.SkipWithError("no headless context");
        return;
    }
    double calls = 0, glCalls = 0, allocations = 0, inFlight = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        glFinish();  // llvmpipe's queue stays short, outside the timed part
        scene.KeepFlying();
        inFlight += scene.InFlight();
        const std::uint64_t before = _QNGUIComponent::DrawCalls(), glBefore = GLCalls();
        const long allocBefore = AllocationCount();
        state.ResumeTiming();
        scene.Submit();
        state.PauseTiming();
        calls += static_cast<double>(_QNGUIComponent::DrawCalls() - before);
        glCalls += static_cast<double>(GLCalls() - glBefore);
        allocations += static_cast<double>(AllocationCount() - allocBefore);
        frames += 1;
        state.ResumeTiming();
    }
    state.counters["draw_calls"] = calls / frames;
    state.counters["gl_calls"] = glCalls / frames;
    state.counters["allocs"] = allocations / frames;
    state.counters["in_flight"] = inFlight / frames;
}

void BM_CheckerUpdateInFlight(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.started) {
        state.SkipWithError("no headless context");
        return;
    }
    double allocations = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.KeepFlying();
        const long before = AllocationCount();
        state.ResumeTiming();
        for (_QNBoardChip* checker : scene.board->GetCheckers())
            checker->Update(1.0f / 60.0f);
        state.PauseTiming();
        allocations += static_cast<double>(AllocationCount() - before);
        frames += 1;
        state.ResumeTiming();
    }
    state.counters["allocs"] = allocations / frames;
}

BENCHMARK(BM_BoardSubmitInFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckerUpdateInFlight)->Unit(benchmark::kMicrosecond);

} // namespace
