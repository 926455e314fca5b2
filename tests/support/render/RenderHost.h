#pragma once

#include <gtest/gtest.h>

#include "HeadlessSurface.h"
#include "QNRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A headless GL context with the renderer started on it: what a rendering test draws into.
// Logical size (width, height) at `scale` pixels per point.
class RenderHost
{
public:
    RenderHost(int logicalWidth, int logicalHeight, float scale);
    ~RenderHost();

    bool Ok() const { return _ok; }
    const std::string& Error() const { return _surface.Error(); }
    HeadlessSurface& Surface() { return _surface; }
    int PixelWidth() const { return _surface.Width(); }
    int PixelHeight() const { return _surface.Height(); }

    void Clear(float r = 0, float g = 0, float b = 0, float a = 1);
    std::vector<std::uint8_t> Pixels() { return _surface.ReadPixels(); }
    // RGBA of one pixel (x right, y down) of the current frame.
    std::vector<int> Pixel(int x, int y);

private:
    HeadlessSurface _surface;
    std::unique_ptr<_QNRenderer> _renderer;
    bool _ok = false;
};

// Compares the frame with the stored reference PNG tests/<folder>/references/<name>.png, once every
// text of the running GUI fits its box (TextFit.h; in a language run that is all it checks).
// Each channel may differ by `tolerance`, and at most `maxBadPixels` pixels may exceed it.
// With VELMORA_UPDATE_REFERENCES=1 the frame is written as the new reference instead.
// On failure the frame is written next to the test binary as <name>.actual.png for inspection.
::testing::AssertionResult MatchesReference(const std::vector<std::uint8_t>& rgba, int width, int height,
                                            const std::string& referenceFolder, const std::string& name,
                                            int tolerance = 3, int maxBadPixels = 0);
