/*
 * Checks the renderer's projection matrix and shader programs by drawing small quads and comparing
 * the pixels read back with values worked out by hand. The projection and program tests make their
 * own host and ask the registry directly. The shader tests share a fixture: a test fills a Draw,
 * Run turns it into vertices, uniforms and raw GL calls, and ExpectPixel compares the result.
 * Colours are given straight but reach GL premultiplied. The frame must be cleared between draws
 * within a test, since each expected value assumes a transparent background.
 */
#include "QNRenderer.h"
#include "QNShaderRegistry.h"
#include "QNVertex.h"
#include "RenderHost.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Draws fixtures 8 x 4 points at scale 1 onto a transparent frame, so a pixel read back is the
// premultiplied colour the fragment stage produced.
struct ShaderFixture : ::testing::Test
{
    RenderHost host{8, 4, 1.0f};
    std::vector<GLuint> textures;

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        host.Clear(0, 0, 0, 0);
    }
    // Runs while host is still alive, so the textures are deleted before the fixture's members are
    // destroyed.
    void TearDown() override
    {
        for (GLuint t : textures)
            glDeleteTextures(1, &t);
    }

    // texels: premultiplied RGBA, row 0 at the top.
    GLuint Texture(int w, int h, std::vector<std::uint8_t> texels)
    {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // Nearest filtering makes a pixel take exactly one texel, so expected values need no
        // blending between neighbours. The minifying filter must be set in any case: GL's default
        // wants mipmaps, and a texture without them counts as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        textures.push_back(t);
        return t;
    }

    // The defaults are neutral: white vertex colour, no adjustment, the whole texture as atlas,
    // one tile. A test sets only what it examines, and values the chosen program has no input for
    // are not sent.
    struct Draw
    {
        ShaderKey key = kShaderTextured;
        float color[4] = {1, 1, 1, 1};  // straight; premultiplied when put into the vertices
        float dark[4] = {0, 0, 0, 0};
        float cbs[3] = {0, 0, 0};
        float u0 = 0, u1 = 1;
        float tile[2] = {1, 1};
        float atlas[4] = {0, 0, 1, 1};
        float hue = 0;
        float blend = 1;
        GLuint texture = 0, mask = 0;
    };

    // Draws one quad over the whole 8 x 4 frame with the program of d.key. The registry decides
    // which optional inputs are set, so one method serves all the textured programs. The vertex
    // arrays are read from client memory, so v and darkColors must live until glDrawArrays.
    void Run(const Draw& d)
    {
        _QNVertex v[4];
        // Strip order: top left, bottom left, top right, bottom right. The texture's v coordinate
        // runs 0 to 1 downwards, matching texel row 0 at the top.
        const float xs[4] = {0, 0, 8, 8}, ys[4] = {0, 4, 0, 4};
        const float us[4] = {d.u0, d.u0, d.u1, d.u1}, vs[4] = {0, 1, 0, 1};
        // The colour is premultiplied here: (1, 0.5, 0, 0.5) is stored as (0.5, 0.25, 0, 0.5). The
        // mask coordinates repeat the texture coordinates, so mask and texture cover the quad
        // alike.
        for (int i = 0; i < 4; ++i)
            v[i] = {xs[i], ys[i], us[i], vs[i], d.color[0] * d.color[3], d.color[1] * d.color[3],
                    d.color[2] * d.color[3], d.color[3], us[i], vs[i]};
        auto loc = [&](ShaderLocation code) { return GetShaderLocation(d.key, code); };
        // Asking for the program links it on first use. This must precede the Has checks below,
        // because Has only looks and does not link.
        glUseProgram(static_cast<GLuint>(loc(kLocProgram)));
        // The kVertex offsets count floats from base, while the stride is in bytes.
        const float* base = &v[0].x;
        GLsizei stride = sizeof(_QNVertex);
        glVertexAttribPointer(loc(kLocPosition), 2, GL_FLOAT, GL_FALSE, stride, base + kVertexPosition);
        glEnableVertexAttribArray(loc(kLocPosition));
        glVertexAttribPointer(loc(kLocColor), 4, GL_FLOAT, GL_FALSE, stride, base + kVertexColor);
        glEnableVertexAttribArray(loc(kLocColor));
        glVertexAttribPointer(loc(kLocTexCoord), 2, GL_FLOAT, GL_FALSE, stride, base + kVertexTexCoord);
        glEnableVertexAttribArray(loc(kLocTexCoord));
        // Declared outside the branch so that the array GL points at survives until the draw.
        std::vector<float> darkColors;
        if (_QNShaderRegistry::Has(d.key, kLocDarkColor))
        {
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 4; ++c)
                    darkColors.push_back(d.dark[c]);
            glVertexAttribPointer(loc(kLocDarkColor), 4, GL_FLOAT, GL_FALSE, 0, darkColors.data());
            glEnableVertexAttribArray(loc(kLocDarkColor));
        }
        if (_QNShaderRegistry::Has(d.key, kLocMaskTexCoord))
        {
            glVertexAttribPointer(loc(kLocMaskTexCoord), 2, GL_FLOAT, GL_FALSE, stride, base + kVertexMaskCoord);
            glEnableVertexAttribArray(loc(kLocMaskTexCoord));
            // The mask goes on unit 1, and its sampler is told so. Unit 0 is selected again below
            // for the main texture, which also leaves it active for the next Texture call.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, d.mask);
            glUniform1i(loc(kLocMask), 1);
            glUniform1f(loc(kLocBlendOpacity), d.blend);
        }
        if (_QNShaderRegistry::Has(d.key, kLocTile))
        {
            glUniform2f(loc(kLocTile), d.tile[0], d.tile[1]);
            glUniform4f(loc(kLocAtlas), d.atlas[0], d.atlas[1], d.atlas[2], d.atlas[3]);
        }
        if (_QNShaderRegistry::Has(d.key, kLocHue))
            glUniform1f(loc(kLocHue), d.hue);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glUniform1i(loc(kLocTexture), 0);
        if (_QNShaderRegistry::Has(d.key, kLocCBS))
            glUniform3f(loc(kLocCBS), d.cbs[0], d.cbs[1], d.cbs[2]);
        glUniformMatrix4fv(loc(kLocMatrix), 1, GL_FALSE, _QNRenderer::ProjectionMatrix);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // An array left enabled would keep pointing at v or darkColors after they are gone, and a
        // later draw could read them.
        for (ShaderLocation code : {kLocPosition, kLocColor, kLocTexCoord})
            glDisableVertexAttribArray(loc(code));
        if (!darkColors.empty())
            glDisableVertexAttribArray(loc(kLocDarkColor));
        if (_QNShaderRegistry::Has(d.key, kLocMaskTexCoord))
            glDisableVertexAttribArray(loc(kLocMaskTexCoord));
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // One solid texel, premultiplied from straight 0..255 values.
    GLuint Solid(int r, int g, int b, int a)
    {
        // Adding 127 rounds to the nearest value: 128 at alpha 128 gives (16384 + 127) / 255 = 64.
        auto pm = [a](int c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
        return Texture(1, 1, {pm(r), pm(g), pm(b), static_cast<std::uint8_t>(a)});
    }
};

// The default tolerance of 2 absorbs rounding to 8 bits in the texel, the shader and the expected
// value. The size check returns before a short result could be indexed.
void ExpectPixel(const std::vector<int>& got, std::vector<int> want, int tolerance = 2)
{
    ASSERT_EQ(got.size(), 4u);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c << " of (" << got[0] << "," << got[1] << ","
                                                << got[2] << "," << got[3] << ")";
}

TEST(RendererProjection, MapsTheLogicalScreenToClipSpace)
{
    RenderHost host(8, 4, 1.0f);
    ASSERT_TRUE(host.Ok()) << host.Error();
    // 1334 x 750 pixels at scale 2 make a logical screen of 667 x 375 points.
    g_QNRenderer->SetViewport(0, 0, 1334, 750, 2);
    const float* m = _QNRenderer::ProjectionMatrix;
    // The matrix is column-major, so the translation sits in m[12] and m[13]. The y axis flips:
    // the top of the screen, y = 0, lands at +1 and the bottom at -1.
    auto clip = [m](float x, float y) {
        return std::pair<float, float>(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
    };
    EXPECT_FLOAT_EQ(clip(667, 375).first, 1.0f);
    EXPECT_FLOAT_EQ(clip(667, 375).second, -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0).first, -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0).second, 1.0f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
}

TEST(RendererPrograms, AllTwelveBuildWithTheirLocations)
{
    RenderHost host(8, 4, 1.0f);
    ASSERT_TRUE(host.Ok()) << host.Error();
    struct Case
    {
        ShaderKey key;
        std::vector<ShaderLocation> codes;
    };
    const std::vector<ShaderLocation> textured = {kLocPosition, kLocColor, kLocMatrix, kLocTexCoord, kLocTexture, kLocCBS};
    auto with = [&](std::vector<ShaderLocation> extra) {
        std::vector<ShaderLocation> all = textured;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // 0x300000 leaves out kLocCBS although it is registered, because GL gives a uniform the
    // program does not use the location -1, which would fail the check below.
    const Case cases[] = {
        {0, {kLocPosition, kLocColor, kLocMatrix}},
        {0x100000, textured},
        {0x102000, with({kLocTile, kLocAtlas})},
        {0x104100, with({kLocTile, kLocAtlas, kLocHue})},
        {0x102100, with({kLocHue})},
        {0x103000, textured},
        {0x101100, with({kLocDarkColor})},
        {0x200000, with({kLocMask, kLocMaskTexCoord, kLocBlendOpacity})},
        {0x202100, with({kLocMask, kLocMaskTexCoord, kLocBlendOpacity})},
        {0x203000, with({kLocMask, kLocMaskTexCoord, kLocBlendOpacity})},
        {0x300000, {kLocPosition, kLocColor, kLocMatrix, kLocTexCoord, kLocTexture}},
        {0x300007, textured},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "key 0x" << c.key);
        // GL program names start at 1 and 0 means failure, whereas 0 is a valid attribute or
        // uniform location; hence the different comparisons.
        EXPECT_GT(GetShaderLocation(c.key, kLocProgram), 0) << _QNRenderer::LastBuildError();
        for (ShaderLocation code : c.codes)
            EXPECT_GE(GetShaderLocation(c.key, code), 0) << "code 0x" << code;
    }
    // The plain simple program registers "u_cbs" too, but does not use it.
    EXPECT_TRUE(_QNShaderRegistry::Has(0x300000, kLocCBS));
    EXPECT_FALSE(_QNShaderRegistry::Has(0x103000, kLocTile));
}

// A software GL keeps megabytes per linked program: a program is linked when first asked for, and a
// new renderer (a new context) starts with none of the old one's.
TEST(RendererPrograms, LinkedWhenFirstAskedForAndForgottenByTheNextRenderer)
{
    {
        RenderHost host(8, 4, 1.0f);
        ASSERT_TRUE(host.Ok()) << host.Error();
        EXPECT_FALSE(_QNShaderRegistry::Has(kShaderMasked, kLocProgram));
        // Asking for any location, here a sampler, links the whole program; the other programs
        // stay unlinked.
        const std::int32_t masked = GetShaderLocation(kShaderMasked, kLocMask);
        EXPECT_GE(masked, 0);
        EXPECT_TRUE(_QNShaderRegistry::Has(kShaderMasked, kLocProgram));
        EXPECT_FALSE(_QNShaderRegistry::Has(kShaderSimple, kLocProgram));
        EXPECT_EQ(GetShaderLocation(kShaderMasked, kLocMask), masked);  // asked again: not linked again
    }
    // The block above has destroyed the first host, so this one brings up a new renderer with
    // nothing linked.
    RenderHost next(8, 4, 1.0f);
    ASSERT_TRUE(next.Ok()) << next.Error();
    EXPECT_FALSE(_QNShaderRegistry::Has(kShaderMasked, kLocProgram));
    EXPECT_GT(GetShaderLocation(kShaderMasked, kLocProgram), 0);
}

TEST(RendererProgramsDeathTest, UnregisteredKeyIsFatal)
{
    // In this style the child process runs the test again from the start and sets up its own host,
    // instead of carrying on from a fork of a process that already uses GL.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RenderHost host(8, 4, 1.0f);
    ASSERT_TRUE(host.Ok()) << host.Error();
    // Tiling with inversion names no program.
    EXPECT_DEATH(GetShaderLocation(0x105000, kLocProgram), "GetShaderLocation");
}

TEST_F(ShaderFixture, TexturedWithNeutralSettingsReproducesTheTexel)
{
    struct Case
    {
        int r, g, b, a;
    };
    // The rows go from opaque to fully transparent. The last would expose a shader that divides by
    // alpha without guarding against 0.
    for (Case c : {Case{200, 100, 50, 255}, Case{255, 0, 128, 128}, Case{10, 240, 90, 64}, Case{0, 0, 0, 0}})
    {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b << "," << c.a);
        host.Clear(0, 0, 0, 0);
        Draw d;
        d.texture = Solid(c.r, c.g, c.b, c.a);
        Run(d);
        int pm = c.a;
        // Premultiplied expectation: (255, 0, 128) at alpha 128 reads back as (128, 0, 64, 128).
        ExpectPixel(host.Pixel(3, 2), {c.r * pm / 255, c.g * pm / 255, c.b * pm / 255, c.a});
    }
}

TEST_F(ShaderFixture, VertexColourMultipliesAndZeroAlphaStaysFinite)
{
    Draw d;
    d.texture = Solid(255, 255, 255, 255);
    d.color[0] = 1.0f;
    d.color[1] = 0.5f;
    d.color[2] = 0.0f;
    d.color[3] = 0.5f;
    Run(d);
    ExpectPixel(host.Pixel(1, 1), {128, 64, 0, 128});
    host.Clear(0, 0, 0, 0);
    // Run now stores an all-zero vertex colour. The tolerance is 0 because nothing at all may be
    // drawn.
    d.color[3] = 0.0f;
    Run(d);
    ExpectPixel(host.Pixel(1, 1), {0, 0, 0, 0}, 0);
}

TEST_F(ShaderFixture, ColourAdjustments)
{
    struct Case
    {
        float c, b, s;
        std::vector<int> want;
    };
    // Texel (200, 100, 50): luminance 0.2125*200 + 0.7154*100 + 0.0721*50 = 116.65.
    const Case cases[] = {
        {0, 0, -1, {117, 117, 117, 255}},
        {-1, 0, 0, {128, 128, 128, 255}},
        {0, -0.5f, 0, {100, 50, 25, 255}},
        {0, 0.2f, 0, {240, 120, 60, 255}},
    };
    GLuint texture = Solid(200, 100, 50, 255);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "cbs " << c.c << " " << c.b << " " << c.s);
        // Both programs take the same adjustments and must give the same colours.
        for (ShaderKey key : {ShaderKey(0x100000), ShaderKey(0x300007)})
        {
            host.Clear(0, 0, 0, 0);
            Draw d;
            d.key = key;
            d.texture = texture;
            d.cbs[0] = c.c;
            d.cbs[1] = c.b;
            d.cbs[2] = c.s;
            Run(d);
            ExpectPixel(host.Pixel(4, 2), c.want);
        }
    }
}

TEST_F(ShaderFixture, HueShiftInTurns)
{
    GLuint red = Solid(255, 0, 0, 255);
    // A full turn returns to red and half a turn gives cyan. A third gives green, which fixes the
    // direction, since turning the other way would give blue.
    const std::pair<float, std::vector<int>> cases[] = {
        {1.0f, {255, 0, 0, 255}},
        {0.5f, {0, 255, 255, 255}},
        {1.0f / 3.0f, {0, 255, 0, 255}},
    };
    for (const auto& [hue, want] : cases)
    {
        host.Clear(0, 0, 0, 0);
        Draw d;
        d.key = 0x102100;
        d.texture = red;
        d.hue = hue;
        Run(d);
        SCOPED_TRACE(hue);
        ExpectPixel(host.Pixel(2, 2), want, 3);
    }
}

TEST_F(ShaderFixture, InversionFlipsStraightColour)
{
    Draw d;
    d.key = 0x103000;
    d.texture = Solid(200, 100, 50, 255);
    Run(d);
    // Each colour channel becomes 255 minus itself, 255 - 200 = 55 for red, while alpha stays.
    ExpectPixel(host.Pixel(2, 2), {55, 155, 205, 255});
}

TEST_F(ShaderFixture, TilingRepeatsInsideTheAtlasRectangle)
{
    // Blue borders outside the atlas rectangle must never be sampled.
    Draw d;
    d.key = 0x102000;
    // The texels are blue, red, green, blue. The atlas rectangle starts at 0.25 and is 0.5 wide,
    // so it holds just red and green. With a tile of 0.5 the pair repeats twice over 8 pixels, two
    // pixels per texel, giving rrggrrgg.
    d.texture = Texture(4, 1, {0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
    d.u0 = 0.25f;
    d.u1 = 0.75f;
    d.atlas[0] = 0.25f;
    d.atlas[2] = 0.5f;
    d.tile[0] = 0.5f;
    d.tile[1] = 0.5f;
    Run(d);
    std::vector<std::uint8_t> px = host.Pixels();
    std::string row;
    for (int x = 0; x < 8; ++x)
    {
        // Reads row 1 of the 8 pixel wide frame, 4 bytes per pixel.
        const std::uint8_t* p = &px[(1 * 8 + x) * 4];
        row += p[0] > 200 ? 'r' : p[1] > 200 ? 'g' : p[2] > 200 ? 'b' : '?';
    }
    EXPECT_EQ(row, "rrggrrgg");
}

TEST_F(ShaderFixture, MaskAndBlendOpacityScaleAlpha)
{
    Draw d;
    d.key = 0x200000;
    d.texture = Solid(255, 255, 255, 255);
    // Both mask texels are black and differ only in alpha, 255 on the left and 0 on the right.
    // White showing through on the left proves that the mask's alpha counts and its colour does
    // not.
    d.mask = Texture(2, 1, {0, 0, 0, 255, 0, 0, 0, 0});
    d.blend = 0.5f;
    Run(d);
    ExpectPixel(host.Pixel(1, 1), {128, 128, 128, 128});
    ExpectPixel(host.Pixel(6, 1), {0, 0, 0, 0}, 0);

    host.Clear(0, 0, 0, 0);
    d.key = 0x202100;  // greyscale through the mask
    d.texture = Solid(200, 100, 50, 255);
    d.blend = 1.0f;
    Run(d);
    // This program weighs the channels 0.3, 0.59 and 0.11, giving about 124.5. The luminance
    // weights of the colour adjustment would give 117, outside the tolerance.
    int grey = static_cast<int>(std::lround(0.3 * 200 + 0.59 * 100 + 0.11 * 50));
    ExpectPixel(host.Pixel(1, 1), {grey, grey, grey, 255});
}

TEST_F(ShaderFixture, SimpleAndTwoColourTint)
{
    Draw d;
    d.key = 0x300000;
    d.texture = Solid(200, 100, 50, 255);
    d.color[1] = 0.5f;
    Run(d);
    // Only green is tinted: 100 * 0.5 = 50.
    ExpectPixel(host.Pixel(1, 1), {200, 50, 50, 255});

    host.Clear(0, 0, 0, 0);
    Draw t;
    t.key = 0x101100;
    t.texture = Solid(255, 255, 255, 255);
    t.color[0] = 0.5f;
    t.color[1] = 0.5f;
    t.color[2] = 0.5f;
    // White texel: the dark term (t.a - 1) * D.a + 1 - t.rgb is 0, so only the light colour shows.
    t.dark[0] = 1.0f;
    t.dark[3] = 1.0f;
    Run(t);
    ExpectPixel(host.Pixel(1, 1), {128, 128, 128, 255});

    host.Clear(0, 0, 0, 0);
    t.texture = Solid(0, 0, 0, 255);  // black texel: the dark colour shows
    // With a black opaque texel the dark term is (1 - 1) * 1 + 1 - 0 = 1, so the dark red shows in
    // full, and the light colour is multiplied by 0.
    Run(t);
    ExpectPixel(host.Pixel(1, 1), {255, 0, 0, 255});
}

}  // namespace
