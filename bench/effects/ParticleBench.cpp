// 20 particle effects of 150 living particles each (emitting, dying, turning, scaling and fading all
// the time) on the default phone profile, headless on llvmpipe.
//   Update: the effects' update with the vertex fill, CPU time of the thread per frame.
//   Submit: the same plus the draw calls of the frame (no wait for the GPU); draw_calls counts them.

#include "PhoneScene.h"
#include "QNBaseParticleEffect.h"
#include "QNColorInterpolationAffector.h"
#include "QNRandom.h"
#include "QNRotationAffector.h"
#include "QNScaleAffector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kEffects = 20;
constexpr int kParticles = 150;

struct BusyEffect : _QNBaseParticleEffect
{
    BusyEffect()
    {
        SetTexture("particle_blink.png");
        SetParticleSizeFactor(12.0f, 12.0f);
        SetMaxParticles(kParticles);
        SetNewParticlesFirst(true);
        SetBlend(GL_DST_ALPHA, GL_ONE);
        auto* e = new _QNParticleEmitter(_QNParticleEmitter::kCircle);
        e->radius = 30.0f;
        e->spread = 360.0f;
        e->direction[1] = 1.0f;
        e->speed[0] = 5.0f;
        e->speed[1] = 20.0f;
        e->rate = 100.0f;  // more than die, so the effect stays full
        e->life[0] = 2.0f;
        e->life[1] = 2.4f;
        AddEmitter(e);
        auto* fade = new _QNColorInterpolationAffector;
        fade->SetStage(0, 0, 0, 0, 0, 0.0f);
        fade->SetStage(1, 200, 220, 255, 255, 0.3f);
        fade->SetStage(2, 0, 0, 0, 0, 1.0f);
        AddAffector(fade);
        AddAffector(new _QNRotationAffector(0.0f, 359.0f, -0.5f, 0.5f));
        AddAffector(new _QNScaleAffector(0.3f));
    }
};

struct Scene : PhoneScene
{
    std::vector<BusyEffect*> effects;
    _QNRandom random{7u};
    bool ok = false;

    Scene() : PhoneScene("atlas_particles~2x~phone.xml")
    {
        if (!started)
            return;
        g_QNRandom = &random;
        for (int i = 0; i < kEffects; ++i)
        {
            auto* effect = new BusyEffect;
            effect->SetPosition(40.0f + static_cast<float>(i % 5) * 110.0f, 50.0f + static_cast<float>(i / 5) * 70.0f);
            root->AddSubview(effect);
            effects.push_back(effect);
        }
        // Until every effect is full and particles die and are born every frame.
        for (int frame = 0; frame < 60 * 5; ++frame)
            root->Update(1.0f / 60.0f);
        ok = !effects.front()->IsInert();
    }

    ~Scene()
    {
        root.reset();
        g_QNRandom = nullptr;
    }

    int Living() const
    {
        int count = 0;
        for (const BusyEffect* effect : effects)
            count += effect->GetParticleCount();
        return count;
    }
};

void Measure(benchmark::State& state, bool submit)
{
    Scene scene;
    if (!scene.ok)
    {
        state.SkipWithError("no headless GL or no particle atlas");
        return;
    }
    std::vector<double> frames;
    long living = 0;
    std::uint64_t calls = 0;
    for (auto _ : state)
    {
        const std::uint64_t before = _QNGUIComponent::DrawCalls();
        const double start = ThreadSeconds();
        scene.root->Update(1.0f / 60.0f);
        if (submit)
        {
            _QNRenderer::GLState().Invalidate();
            glClear(GL_COLOR_BUFFER_BIT);
            scene.root->Draw();
            glFlush();
        }
        frames.push_back((ThreadSeconds() - start) * 1e3);
        calls += _QNGUIComponent::DrawCalls() - before;
        living += scene.Living();
        if (submit)
            glFinish();  // outside the measured time: the GPU's work is not the CPU's
    }
    std::sort(frames.begin(), frames.end());
    const double n = static_cast<double>(frames.size());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p90_ms"] = frames[frames.size() * 9 / 10];
    state.counters["particles"] = static_cast<double>(living) / n;
    state.counters["draw_calls"] = static_cast<double>(calls) / n;
}

void BM_Update(benchmark::State& state) { Measure(state, false); }
void BM_UpdateAndSubmit(benchmark::State& state) { Measure(state, true); }

BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_UpdateAndSubmit)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
