// A frame of 500 images from one atlas plus 50 nine-piece frames at 1334 x 750 on llvmpipe.
//   Submit: the engine's update and the renderer's frame (clear, draw, flush) on the CPU, no wait
//           for the GPU; gl_calls counts the GL calls of one such frame.
//   Frame:  the same plus glFinish, i.e. the whole frame rendered by llvmpipe.
// "Moving" variants move every image each frame, so transforms and vertices are rebuilt.

#include "GLCallCounter.h"
#include "PhoneScene.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Scene : PhoneScene
{
    std::vector<_QNGUIImage*> images;
    bool ok = false;

    Scene() : PhoneScene("atlas_test~2x~phone.xml")
    {
        if (!started)
            return;
        const char* names[] = {"test_quads.png", "test_arrow.png", "test_dot.png", "test_bar.png", "test_frame.png"};
        for (int i = 0; i < 500; ++i)
        {
            auto* image = new _QNGUIImage();
            image->SetImage(names[i % 5]);
            image->SizeToImage();
            image->SetPosition(static_cast<float>((i * 37) % 540), static_cast<float>((i * 53) % 300));
            image->SetAlpha(static_cast<float>(128 + i % 128));
            root->AddSubview(image);
            images.push_back(image);
        }
        _QNStretchedImageDescription d;
        d.SetImage("test_frame.png");
        d.leftWidth = d.middleWidth = d.rightWidth = 10;
        d.topHeight = d.middleHeight = d.bottomHeight = 10;
        for (int i = 0; i < 50; ++i)
        {
            auto* frame = new _QNGUIStretchedImage();
            frame->SetSize(60.0f + i % 7 * 10.0f, 40.0f + i % 5 * 8.0f);
            frame->SetPosition(static_cast<float>((i * 71) % 480), static_cast<float>((i * 29) % 260));
            frame->Apply(d);
            root->AddSubview(frame);
        }
        _QNRenderer::SetFrameContent([](void* user) { static_cast<_QNGUIComponent*>(user)->Draw(); }, root.get());
        ok = textures->IsCached("atlas_test~2x~phone.png") || images[0]->GetTexture() != nullptr;
    }

    ~Scene() { _QNRenderer::SetFrameContent(nullptr, nullptr); }

    void Move(int frame)
    {
        for (std::size_t i = 0; i < images.size(); ++i)
            images[i]->SetPosition(static_cast<float>((i * 37 + frame) % 540), static_cast<float>((i * 53) % 300));
    }

    void Submit()
    {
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

void Run(benchmark::State& state, bool moving, bool finish)
{
    Scene& scene = TheScene();
    if (!scene.ok)
    {
        state.SkipWithError("no headless context or no atlas");
        return;
    }
    scene.Submit();
    glFinish();
    int frame = 0;
    std::uint64_t calls = 0, glCalls = 0;
    for (auto _ : state)
    {
        if (moving)
            scene.Move(++frame);
        std::uint64_t before = _QNGUIComponent::DrawCalls(), glBefore = GLCalls();
        scene.Submit();
        calls = _QNGUIComponent::DrawCalls() - before;
        glCalls = GLCalls() - glBefore;
        if (finish)
            glFinish();
        else
        {
            // Keep llvmpipe's queue from growing without bound, outside the timed part.
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.counters["draw_calls"] = static_cast<double>(calls);
    state.counters["gl_calls"] = static_cast<double>(glCalls);
}

void BM_SubmitStatic(benchmark::State& state) { Run(state, false, false); }
void BM_SubmitMoving(benchmark::State& state) { Run(state, true, false); }
void BM_FrameStatic(benchmark::State& state) { Run(state, false, true); }
void BM_FrameMoving(benchmark::State& state) { Run(state, true, true); }

BENCHMARK(BM_SubmitStatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameStatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMoving)->Unit(benchmark::kMillisecond);

}  // namespace
