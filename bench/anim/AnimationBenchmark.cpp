// Animation costs per frame.
//   ManagerUpdate: the animation manager's update with 2,000 running animations of every kind
//                  (moves, fades, spring scales, pulses, turns, resizes), one per component, none
//                  ending during the run.
//   IdleFrame:     a frame of the started engine root with no input and no animation (update
//                  and draw, headless at 1334 x 750); allocations counts operator new per frame.
#include "AllocationCounter.h"
#include "BenchHome.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIComponent.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUIScaleAnimation.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLong = 1.0e6f;  // seconds: nothing ends while measured

void BM_ManagerUpdate(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    _QNGUIAnimationManager manager;
    g_QNGUIAnimationManager = &manager;
    {
        _QNGUIComponent root;
        root.SetSize(569, 320);
        for (int i = 0; i < count; ++i)
        {
            auto* c = new _QNGUIComponent();
            c->SetSize(20, 20);
            c->SetPosition(static_cast<float>(i % 500), static_cast<float>(i % 300));
            root.AddSubview(c);
            switch (i % 6)
            {
            case 0:
                c->MoveTo(nullptr, 300, 200, kLong);
                break;
            case 1:
                c->FadeOut(nullptr, true, kLong);
                break;
            case 2:
            {
                _QNGUIScaleAnimation* pop = c->ScaleTo(nullptr, 2, kLong);
                pop->_easing = kEasingSpring;
                break;
            }
            case 3:
            {
                _QNGUIPulseAnimation* pulse = c->Pulse();
                pulse->_period = 0.5f;
                pulse->_pulseScale = pulse->_pulseAlpha = true;
                pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.2f;
                pulse->_colorAmplitude = -0.5f;
                break;
            }
            case 4:
                c->RotateTo(nullptr, -1)->_speed = 90;
                break;
            default:
                c->ResizeTo(nullptr, 40, 30, kLong);
                break;
            }
        }
        manager.Update(kFrame);  // all join
        for (auto _ : state)
            manager.Update(kFrame);
        state.counters["running"] = static_cast<double>(manager.GetRunningCount());
    }
    g_QNGUIAnimationManager = nullptr;
}
BENCHMARK(BM_ManagerUpdate)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state)
{
    BenchHome home;
    HeadlessSurface surface;
    if (!MakePhoneSurface(surface))
    {
        state.SkipWithError(surface.Error().c_str());
        return;
    }
    std::unique_ptr<_QNCore> core = StartPhoneCore();
    // Past start-up: the first frames may still settle caches.
    for (int i = 0; i < 10; ++i)
    {
        core->Update(kFrame);
        core->Draw();
    }
    glFinish();
    long allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        long before = AllocationCount();
        core->Update(kFrame);
        core->Draw();
        allocations += AllocationCount() - before;
        ++frames;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["allocations"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    core->SaveState();
    core.reset();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
