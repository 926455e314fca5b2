#include "QNGLStateCache.h"
#include "QNRenderer.h"
#include "QNShaderRegistry.h"
#include "QNTexture2D.h"
#include "RenderHost.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// What the cache is told is checked against what GL reports, so a call the cache wrongly skips
// shows up as GL holding the old state.
struct GLStateCache : ::testing::Test
{
    RenderHost host{8, 8, 1.0f};
    _QNGLStateCache& gl = _QNRenderer::GLState();
    GLuint textured = 0, masked = 0;

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        textured = static_cast<GLuint>(GetShaderLocation(kShaderTextured, kLocProgram));
        masked = static_cast<GLuint>(GetShaderLocation(kShaderMasked, kLocProgram));
    }
    void TearDown() override { gl.Invalidate(); }

    // The texture manager's bind on a unit, as the components make it.
    void Bind(int unit, GLuint name)
    {
        gl.ActiveTexture(unit);
        gl.BindTexture(name);
    }
    static GLint Get(GLenum name)
    {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
    static GLint BoundOn(int unit)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        return Get(GL_TEXTURE_BINDING_2D);
    }
    static std::uint32_t EnabledArrays()
    {
        std::uint32_t mask = 0;
        for (GLint i = 0; i < std::min<GLint>(Get(GL_MAX_VERTEX_ATTRIBS), 32); ++i)
        {
            GLint on = 0;
            glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
            if (on)
                mask |= 1u << i;
        }
        return mask;
    }
    static std::vector<float> UniformOf(GLuint program, GLint location, int count)
    {
        std::vector<float> values(16, -1.0f);
        glGetUniformfv(program, location, values.data());
        values.resize(static_cast<std::size_t>(count));
        return values;
    }
    static std::unique_ptr<_QNTexture2D> Solid()
    {
        auto texture = std::make_unique<_QNTexture2D>();
        const std::uint8_t texel[4] = {255, 255, 255, 255};
        texture->CreateFromPixels(texel, kPixelFormatRGBA8888, 1, 1, false, 1, 1);
        return texture;
    }
};

TEST_F(GLStateCache, UnitsAndArraysFollowEachRequest)
{
    gl.UseProgram(textured);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), static_cast<GLint>(textured));
    auto a = Solid(), b = Solid();
    Bind(0, a->GetName());
    Bind(1, b->GetName());
    Bind(0, b->GetName());
    EXPECT_EQ(BoundOn(0), static_cast<GLint>(b->GetName()));
    EXPECT_EQ(BoundOn(1), static_cast<GLint>(b->GetName()));
    gl.Invalidate();  // the probes above switched the active unit behind the cache

    gl.UseArrays(0b111);
    EXPECT_EQ(EnabledArrays(), 0b111u);
    gl.UseArrays(0b1011);  // a program with other attributes: the array it lacks goes off
    EXPECT_EQ(EnabledArrays(), 0b1011u);
    gl.UseArrays(0);
    EXPECT_EQ(EnabledArrays(), 0u);
}

TEST_F(GLStateCache, UniformValuesAreRememberedPerProgram)
{
    GLint cbsTextured = GetShaderLocation(kShaderTextured, kLocCBS);
    GLint cbsMasked = GetShaderLocation(kShaderMasked, kLocCBS);
    gl.UseProgram(textured);
    gl.Uniform3f(cbsTextured, 0.1f, 0.2f, 0.3f);
    gl.UseProgram(masked);
    gl.Uniform3f(cbsMasked, 0.5f, 0.5f, 0.5f);
    // Back on the first program the value it holds is 0.1..0.3, whatever the other program got.
    gl.UseProgram(textured);
    gl.Uniform3f(cbsTextured, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(UniformOf(textured, cbsTextured, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    gl.Uniform3f(cbsTextured, -0.0f, 0.5f, 0.5f);  // compared bit for bit
    EXPECT_TRUE(std::signbit(UniformOf(textured, cbsTextured, 3)[0]));

    GLint sampler = GetShaderLocation(kShaderMasked, kLocMask);
    gl.UseProgram(masked);
    gl.Uniform1i(sampler, 1);
    EXPECT_EQ(UniformOf(masked, sampler, 1)[0], 1.0f);
    gl.Uniform1i(-1, 3);  // a location GL optimised away: nothing, and no error
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCache, ANewViewportUploadsTheNewProjection)
{
    GLint matrix = GetShaderLocation(kShaderTextured, kLocMatrix);
    gl.UseProgram(textured);
    gl.UniformMatrix4(matrix, _QNRenderer::ProjectionMatrix);
    g_QNRenderer->SetViewport(0, 0, 16, 16, 1);
    gl.UniformMatrix4(matrix, _QNRenderer::ProjectionMatrix);
    std::vector<float> uploaded = UniformOf(textured, matrix, 16);
    EXPECT_EQ(uploaded, std::vector<float>(_QNRenderer::ProjectionMatrix, _QNRenderer::ProjectionMatrix + 16));
    EXPECT_FLOAT_EQ(uploaded[0], 2.0f / 16);  // 2 / 8 before
}

// Each case changes GL state behind the cache the way the engine or the platform can, then asks
// the cache for the state it held before; GL must end up holding it.
TEST_F(GLStateCache, StateChangedElsewhereIsSetAgain)
{
    auto shown = Solid();
    GLuint name = shown->GetName();

    // A deleted texture is unbound by GL, and its name may return for a new texture.
    Bind(0, name);
    shown.reset();
    ASSERT_EQ(Get(GL_TEXTURE_BINDING_2D), 0);
    Bind(0, name);
    EXPECT_EQ(BoundOn(0), static_cast<GLint>(name));
    gl.Invalidate();

    // A texture reloaded in place gives up its old name the same way.
    auto photo = Solid();
    GLuint before = photo->GetName();
    Bind(0, before);
    photo->LoadImage("no_such_photo.png", 2, false);  // old texture deleted, nothing decoded
    ASSERT_EQ(photo->GetName(), 0u);
    Bind(0, before);
    EXPECT_EQ(BoundOn(0), static_cast<GLint>(before));
    gl.Invalidate();

    // An upload binds its new texture on the active unit.
    auto drawn = Solid();
    Bind(1, drawn->GetName());
    auto uploaded = Solid();  // unit 1 is active: GL now has the new texture there
    Bind(1, drawn->GetName());
    EXPECT_EQ(BoundOn(1), static_cast<GLint>(drawn->GetName()));
    gl.Invalidate();

    // So does a change of filters.
    gl.ActiveTexture(0);
    Bind(0, drawn->GetName());
    uploaded->SetParameters(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    Bind(0, drawn->GetName());
    EXPECT_EQ(BoundOn(0), static_cast<GLint>(drawn->GetName()));
    gl.Invalidate();

    // Code outside the cache (a screenshot, a platform surface) invalidates it before its calls.
    gl.UseProgram(textured);
    Bind(0, drawn->GetName());
    gl.UseArrays(0b11);
    gl.Invalidate();
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnableVertexAttribArray(5);  // left on by the other code
    gl.UseProgram(textured);
    Bind(0, drawn->GetName());
    gl.UseArrays(0b11);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), static_cast<GLint>(textured));
    EXPECT_EQ(BoundOn(0), static_cast<GLint>(drawn->GetName()));
    EXPECT_EQ(EnabledArrays(), 0b11u);
    gl.Invalidate();
    EXPECT_EQ(EnabledArrays(), 0u);  // nothing left pointing at vertices of the last draw
}

TEST_F(GLStateCache, ARebuiltRendererForgetsTheOldPrograms)
{
    // A program of a new renderer may carry the name of an old one (same shared context after an
    // engine restart), with its uniforms back at their defaults.
    GLint cbs = GetShaderLocation(kShaderTextured, kLocCBS);
    gl.UseProgram(textured);
    gl.Uniform3f(cbs, 0.25f, 0.25f, 0.25f);
    glUniform3f(cbs, 0.0f, 0.0f, 0.0f);  // as a fresh program of that name would hold
    glUseProgram(0);
    _QNRenderer rebuilt;
    gl.UseProgram(textured);
    gl.Uniform3f(cbs, 0.25f, 0.25f, 0.25f);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), static_cast<GLint>(textured));
    EXPECT_EQ(UniformOf(textured, cbs, 3), (std::vector<float>{0.25f, 0.25f, 0.25f}));

    gl.Uniform3f(cbs, 0.5f, 0.5f, 0.5f);
    glUniform3f(cbs, 0.0f, 0.0f, 0.0f);
    gl.ProgramDeleted(textured);  // reported deletion: same forgetting
    gl.UseProgram(textured);
    gl.Uniform3f(cbs, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(UniformOf(textured, cbs, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

TEST_F(GLStateCache, EveryFrameStartsFromWhatGLHolds)
{
    struct Probe
    {
        _QNGLStateCache* gl;
        GLuint program;
        GLint seen = -1;
        std::uint32_t arrays = 0;
    } probe{&gl, textured};
    gl.UseProgram(textured);
    gl.UseArrays(0b101);
    glUseProgram(0);  // between frames, behind the cache's back
    _QNRenderer::SetFrameContent(
        [](void* user) {
            auto* p = static_cast<Probe*>(user);
            p->gl->UseProgram(p->program);
            p->seen = Get(GL_CURRENT_PROGRAM);
            p->gl->UseArrays(0b1);
            p->arrays = EnabledArrays();
        },
        &probe);
    g_QNRenderer->DrawFrame();
    _QNRenderer::SetFrameContent(nullptr, nullptr);
    EXPECT_EQ(probe.seen, static_cast<GLint>(textured));
    EXPECT_EQ(probe.arrays, 0b1u);
    EXPECT_EQ(EnabledArrays(), 0u);  // the frame hands GL back with no array enabled
}

TEST_F(GLStateCache, BlendAndBufferBindsReachGL)
{
    gl.BlendFunc(GL_ONE, GL_ONE);
    EXPECT_EQ(Get(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(Get(GL_BLEND_DST_RGB), GL_ONE);
    // Changed behind the cache's back, then forgotten: the same call is issued again.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.Invalidate();
    gl.BlendFunc(GL_ONE, GL_ONE);
    EXPECT_EQ(Get(GL_BLEND_DST_RGB), GL_ONE);
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    EXPECT_EQ(Get(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    // GL unbinds a deleted buffer and may hand its name out again: binding that name is issued.
    glDeleteBuffers(1, &buffers[0]);
    gl.BufferDeleted(buffers[0]);
    EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), 0);
    GLuint again = 0;
    glGenBuffers(1, &again);
    gl.BindBuffer(GL_ARRAY_BUFFER, again);
    EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(again));
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Get(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    glDeleteBuffers(1, &again);
    glDeleteBuffers(1, &buffers[1]);
}

}  // namespace
