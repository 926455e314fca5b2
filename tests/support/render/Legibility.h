#pragma once

#include "QNGUIComponent.h"
#include "RenderHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Contrast of the texts a player reads, in the WCAG sense: relative luminance of sRGB colours and
// the ratio (L1 + 0.05) / (L2 + 0.05) of the lighter to the darker.
double RelativeLuminance(double r, double g, double b);
double ContrastRatio(const double a[3], const double b[3]);
// `top` at alpha (0..1) laid over `bottom`, as the renderer blends.
void Blend(const double top[3], double alpha, const double bottom[3], double out[3]);

// One visible text of a drawn scene and how well it stands out from what is drawn behind it.
struct TextContrast
{
    std::string text;
    int fontSize = 0;       // logical units, after shrinking
    double ratio = 0;       // what nine in ten of its glyph pixels reach at least
    double needed = 4.5;    // 3 from 24 units up
    int pixels = 0;         // glyph pixels measured
};

// Measures every visible text of the trees. The scene is drawn with every text's glyphs (and
// outlines) hidden: what stands behind them; then with the texts white and black: the pixels either
// changes are the glyphs'. Each glyph pixel's contrast is that of the text's colour (its alpha and
// the glyph's tint applied, over its outline when it has one) against the pixel behind it. Emoji
// and texts that draw no pixel are left out. `draw` lays out and draws a whole frame into the host
// without advancing time; the texts are as they were afterwards.
std::vector<TextContrast> MeasureTextContrast(const std::vector<_QNGUIComponent*>& roots, RenderHost& host,
                                              const std::function<void()>& draw);
// The same for a frame that another owner of the GL context draws (a whole program's window):
// `pixels` reads its frame, top row first, `width` x `height` pixels.
std::vector<TextContrast> MeasureTextContrast(const std::vector<_QNGUIComponent*>& roots, int width, int height,
                                              const std::function<std::vector<std::uint8_t>()>& pixels,
                                              const std::function<void()>& draw);

// Success when every measured text reaches its ratio; the failure lists the texts that do not.
::testing::AssertionResult AllLegible(const std::vector<TextContrast>& texts);
