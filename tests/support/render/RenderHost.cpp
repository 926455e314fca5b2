/*
 * Sets up an off-screen surface with a renderer on it, and compares finished frames with stored
 * PNGs. The host publishes its renderer through a global for as long as it lives, so components
 * can draw without being handed one. The comparison works on plain RGBA bytes and needs no host:
 * it first checks that the GUI's texts fit, then either rewrites the reference or counts the
 * pixels that differ.
 */
#include <gtest/gtest.h>

#include "RenderHost.h"

#include "ImageCodec.h"
#include "TextFit.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

// Rounds to the nearest pixel, so 25 points at 1.5 give 38. When the surface cannot be created,
// the renderer stays null, the global is untouched and Ok() stays false; callers must check it
// before drawing.
RenderHost::RenderHost(int logicalWidth, int logicalHeight, float scale)
{
    int w = static_cast<int>(std::lround(logicalWidth * scale));
    int h = static_cast<int>(std::lround(logicalHeight * scale));
    if (!_surface.Create(w, h))
        return;
    _renderer = std::make_unique<_QNRenderer>();
    g_QNRenderer = _renderer.get();
    _renderer->SetViewport(0, 0, static_cast<float>(w), static_cast<float>(h), scale);
    _ok = true;
}

RenderHost::~RenderHost()
{
    // Another host may have put its own renderer there since, and that one must stay. The renderer
    // then goes before the surface it draws on.
    if (g_QNRenderer == _renderer.get())
        g_QNRenderer = nullptr;
    _renderer.reset();
    _surface.Destroy();
}

void RenderHost::Clear(float r, float g, float b, float a)
{
    // Clearing acts on whatever is bound, so this surface is bound first.
    _surface.Bind();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Reads back the whole frame for each call; to look at many pixels, take Pixels() once. The point
// must lie inside the frame: in one 100 pixels wide, (3, 2) starts at byte (2 * 100 + 3) * 4 =
// 812.
std::vector<int> RenderHost::Pixel(int x, int y)
{
    std::vector<std::uint8_t> pixels = _surface.ReadPixels();
    std::size_t at = (static_cast<std::size_t>(y) * _surface.Width() + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

::testing::AssertionResult MatchesReference(const std::vector<std::uint8_t>& rgba, int width, int height,
                                            const std::string& referenceFolder, const std::string& name,
                                            int tolerance, int maxBadPixels)
{
    // Every text of the GUI fits its box, in English and in the language runs, which compare no
    // frame: the references are English.
    const ::testing::AssertionResult fits = GuiTextsFit();
    ReportTextFit(referenceFolder + "/" + name, fits);
    // A failed fit also returns before the update branch, so a frame with overflowing text never
    // becomes a reference.
    if (InLanguageRun() || !fits)
        return fits;
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    std::string root = source ? source : VELMORA_SOURCE_FALLBACK;
    std::string path = root + "/tests/" + referenceFolder + "/references/" + name + ".png";
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    // Any value other than exactly "1" compares as usual. An update returns without looking at the
    // old reference.
    if (update && std::string(update) == "1")
    {
        if (!ImageCodec::WritePng(path, rgba.data(), width, height))
            return ::testing::AssertionFailure() << "cannot write reference " << path;
        return ::testing::AssertionSuccess();
    }
    int rw = 0, rh = 0;
    std::vector<std::uint8_t> reference;
    std::string actual = name + ".actual.png";
    if (!ImageCodec::ReadPngStraight(path, rw, rh, reference))
    {
        ImageCodec::WritePng(actual, rgba.data(), width, height);
        return ::testing::AssertionFailure() << "no reference " << path << " (frame written to " << actual << ")";
    }
    // Both buffers are indexed with the same offset below, which holds only for equal sizes.
    if (rw != width || rh != height)
        return ::testing::AssertionFailure() << "reference is " << rw << "x" << rh << ", frame " << width << "x"
                                             << height;
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            // A pixel counts once, by its worst channel, alpha included. With a tolerance of 3,
            // (10, 20, 30, 255) against (12, 24, 30, 255) differs by 4 and is bad.
            int diff = 0;
            for (int c = 0; c < 4; ++c)
                diff = std::max(diff, std::abs(int(rgba[at + c]) - int(reference[at + c])));
            if (diff > tolerance)
            {
                // The first bad pixel in reading order, top row first, is kept for the message.
                if (bad++ == 0)
                {
                    firstX = x;
                    firstY = y;
                }
                worst = std::max(worst, diff);
            }
        }
    // Exactly `maxBadPixels` bad pixels still pass.
    if (bad > maxBadPixels)
    {
        ImageCodec::WritePng(actual, rgba.data(), width, height);
        return ::testing::AssertionFailure() << bad << " pixels differ from " << path << " by more than "
                                             << tolerance << " (worst " << worst << ", first at " << firstX << ","
                                             << firstY << "); frame written to " << actual;
    }
    return ::testing::AssertionSuccess();
}
