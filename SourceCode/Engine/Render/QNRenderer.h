#pragma once

#include "QNGLStateCache.h"
#include "QNShaderRegistry.h"

#include <string>

// The drawing service: fixed GL state, the twelve shader programs and the projection matrix.
// Components draw themselves with the registered programs; the renderer only clears, asks the
// frame content to draw and flushes.
class _QNRenderer
{
public:
    // Column-major (as glUniformMatrix4fv takes it): logical points to clip space, origin top-left.
    static float ProjectionMatrix[16];

    _QNRenderer();
    ~_QNRenderer();

    // The drawable rectangle the frame fills (GL window coordinates: x, y from the bottom left, in
    // pixels) and its pixels per logical unit. The host sets it whenever the window's drawable
    // changes: a window of another shape than the frame gets the frame uniformly scaled, with bars.
    void SetViewport(float x, float y, float width, float height, float scale);
    struct PixelRect
    {
        int x, y, width, height;
    };
    static const PixelRect& Viewport();
    static float ViewportScale();

    // Clears the whole drawable (bars included) to black, then draws the frame content into the
    // viewport, scissored to it.
    void DrawFrame();

    // What DrawFrame draws between the clear and the flush (the GUI root's layers).
    using FrameContent = void (*)(void* user);
    static void SetFrameContent(FrameContent content, void* user);

    // The program, texture, array and uniform state of the drawing calls. Forgotten when a
    // renderer is created (its programs are new) and around every frame.
    static _QNGLStateCache& GLState();

    // The keys in build order.
    static const ShaderKey kProgramKeys[14];
    // The shader source of one program key (vertex or fragment); for tests and diagnostics.
    static std::string ShaderSource(ShaderKey key, bool fragment);
    // Info log of the last shader or program that failed to build, empty when none failed.
    static const std::string& LastBuildError();

private:
    static void BuildProgram(ShaderKey key);
    // BuildProgram for the keys of kProgramKeys; any other key stays unregistered.
    static void BuildKnownProgram(ShaderKey key);
};

extern _QNRenderer* g_QNRenderer;
