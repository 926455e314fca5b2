/*
 * Measures how well drawn texts stand out by comparing several renderings of one scene. The text
 * boxes are collected in drawing order and their glyph rectangles and colours noted; then the
 * scene is drawn without text, with white text and with black text. Pixels that change are
 * credited to the topmost text there, and a low percentile of their contrasts becomes that text's
 * result, which the final assertion holds against its threshold. The boxes themselves are altered
 * between draws, so each change is undone before the function returns.
 */
#include "Legibility.h"

#include "QNGUITextBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

namespace {

// Undoes the sRGB curve for a channel of 0..255: 0 gives 0, 255 gives 1 and 128 about 0.216. Near
// black the curve is a straight line, hence the two branches.
double Linear(double channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A text as it stood when the scene was first drawn: its glyph rectangles in pixels.
struct Measured
{
    // Not owned: the component tree must outlive the measurement.
    _QNGUITextBox* box = nullptr;
    struct Glyph
    {
        // Half-open pixel ranges: right and bottom lie just outside. They may reach beyond the
        // frame and are clamped when walked.
        int left, top, right, bottom;
        double colour[3];
        bool emoji;
    };
    std::vector<Glyph> glyphs;
    // Opacities here are 0..1, while colours stay 0..255 as Blend and ContrastRatio take them.
    double alpha = 1;
    bool outline = false;
    double outlineColour[3] = {0, 0, 0};
    double outlineAlpha = 0;
    // One contrast for each glyph pixel credited to this text, filled in the last pass.
    std::vector<double> ratios;
};

// Adds a parent before its subviews and siblings by index; the topmost-first pass below relies on
// this matching the drawing order. An invisible component ends the walk for its whole subtree, and
// a box with null or empty text is passed over while its subviews are still visited.
void Collect(_QNGUIComponent* component, std::vector<_QNGUITextBox*>& out)
{
    if (!component || !component->_visible)
        return;
    if (auto* text = dynamic_cast<_QNGUITextBox*>(component); text && text->GetText() && *text->GetText())
        out.push_back(text);
    for (int i = 0; i < component->GetSubviewCount(); ++i)
        Collect(component->GetSubview(i), out);
}

}  // namespace

// The weights add up to 1, so luminance runs from 0 for black to 1 for white.
double RelativeLuminance(double r, double g, double b)
{
    return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

// The order of the arguments does not matter. Equal colours give 1, and white against black gives
// 1.05 / 0.05 = 21.
double ContrastRatio(const double a[3], const double b[3])
{
    const double la = RelativeLuminance(a[0], a[1], a[2]);
    const double lb = RelativeLuminance(b[0], b[1], b[2]);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each channel is read before it is written, so `out` may be the same array as `bottom`; the
// outline step below depends on that.
void Blend(const double top[3], double alpha, const double bottom[3], double out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = top[c] * alpha + bottom[c] * (1.0 - alpha);
}

std::vector<TextContrast> MeasureTextContrast(const std::vector<_QNGUIComponent*>& roots, RenderHost& host,
                                              const std::function<void()>& draw)
{
    return MeasureTextContrast(roots, host.PixelWidth(), host.PixelHeight(), [&host] { return host.Pixels(); }, draw);
}

std::vector<TextContrast> MeasureTextContrast(const std::vector<_QNGUIComponent*>& roots, int width, int height,
                                              const std::function<std::vector<std::uint8_t>()>& pixels,
                                              const std::function<void()>& draw)
{
    std::vector<_QNGUITextBox*> boxes;
    for (_QNGUIComponent* root : roots)
        Collect(root, boxes);

    // Pixels per logical unit: a frame 2048 pixels wide over a screen of 1024 units gives 2. The
    // same factor serves both axes.
    const double scale = width / static_cast<double>(_QNGUIComponent::ScreenWidth());

    std::vector<Measured> measured;
    for (_QNGUITextBox* box : boxes)
    {
        Measured m;
        m.box = box;
        const _QNColor& colour = box->GetColor();
        m.alpha = colour.a / 255.0;
        m.outline = box->GetOutlineFont() != nullptr;
        const _QNColor& outline = box->GetOutlineColor();
        m.outlineColour[0] = outline.r;
        m.outlineColour[1] = outline.g;
        m.outlineColour[2] = outline.b;
        // The outline fades with its text: an opaque outline on a text of alpha 0.5 counts as 0.5.
        m.outlineAlpha = outline.a / 255.0 * m.alpha;
        // Local points to pixels through the box's screen bounds (boxes are not rotated).
        const float* bounds = box->GetBounds();
        // On-screen size over the box's own size, which takes in any scaling between the two. A
        // box without width or height gets 1 instead of a division by zero.
        const double sx = box->GetWidth() > 0 ? (bounds[2] - bounds[0]) / box->GetWidth() : 1.0;
        const double sy = box->GetHeight() > 0 ? (bounds[3] - bounds[1]) / box->GetHeight() : 1.0;
        for (const _QNGlyphQuad& q : box->GetQuads())
        {
            Measured::Glyph g;
            // The outline reaches past the glyph: its rectangle counts as the glyph's.
            const float x0 = q.outline ? std::min(q.x, q.outlineX) : q.x;
            const float y0 = q.outline ? std::min(q.y, q.outlineY) : q.y;
            const float x1 = q.outline ? std::max(q.x + q.w, q.outlineX + q.outlineW) : q.x + q.w;
            const float y1 = q.outline ? std::max(q.y + q.h, q.outlineY + q.outlineH) : q.y + q.h;
            // Rounded outwards with one more pixel of margin for smoothed edges: a left edge at
            // 24.5 becomes 23 and a right edge at 36.5 becomes 38. Too large a rectangle does no
            // harm, as pixels that do not change are dropped later.
            g.left = static_cast<int>(std::floor((bounds[0] + x0 * sx) * scale)) - 1;
            g.top = static_cast<int>(std::floor((bounds[1] + y0 * sy) * scale)) - 1;
            g.right = static_cast<int>(std::ceil((bounds[0] + x1 * sx) * scale)) + 1;
            g.bottom = static_cast<int>(std::ceil((bounds[1] + y1 * sy) * scale)) + 1;
            // The tint multiplies the text's colour: 200 with a tint of 127.5 gives 100.
            g.colour[0] = colour.r * q.tints[0][0] / 255.0;
            g.colour[1] = colour.g * q.tints[0][1] / 255.0;
            g.colour[2] = colour.b * q.tints[0][2] / 255.0;
            g.emoji = q.glyph && q.glyph->emoji;
            m.glyphs.push_back(g);
        }
        measured.push_back(std::move(m));
    }

    // What stands behind the glyphs: every text's glyphs and outlines hidden.
    // (Texts with links hide ranges of their own: those are put back as they were.)
    std::vector<std::vector<std::pair<float, float>>> hidden;
    for (Measured& m : measured)
    {
        // The ranges are saved before the blanket one is added, because clearing later removes
        // them all together. The glyph rectangles were copied earlier, so this rebuild cannot
        // disturb them.
        hidden.push_back(m.box->GetHiddenRanges());
        m.box->AddHiddenRange(0.0f, 1e9f);
        m.box->RebuildText();
    }
    draw();
    const std::vector<std::uint8_t> behind = pixels();
    for (size_t i = 0; i < measured.size(); ++i)
    {
        measured[i].box->ClearHiddenRanges();
        for (const auto& [start, end] : hidden[i])
            measured[i].box->AddHiddenRange(start, end);
        measured[i].box->RebuildText();
    }
    // Where the glyphs are, even those hardly seen: the texts drawn white, then black, without
    // outlines; a pixel either picture changes is a glyph's.
    const auto probe = [&](float value) {
        for (Measured& m : measured)
        {
            const _QNColor& outline = m.box->GetOutlineColor();
            // Full opacity makes even a nearly transparent text show up in the probe. The outline
            // keeps its colour and loses its alpha, so pixels it alone covers do not count as
            // glyph pixels.
            m.box->SetColor(value, value, value, 255.0f);
            m.box->SetOutlineColor(outline.r, outline.g, outline.b, 0.0f);
        }
        draw();
        return pixels();
    };
    // Copied before the first probe overwrites them. The value put back with SetColor comes from
    // GetOwnColor, whereas the measurement above used GetColor.
    std::vector<std::pair<_QNColor, _QNColor>> own;
    for (Measured& m : measured)
        own.emplace_back(m.box->GetOwnColor(), m.box->GetOutlineColor());
    const std::vector<std::uint8_t> white = probe(255.0f);
    const std::vector<std::uint8_t> black = probe(0.0f);
    for (size_t i = 0; i < measured.size(); ++i)
    {
        const auto& [colour, outline] = own[i];
        measured[i].box->SetColor(colour.r, colour.g, colour.b, colour.a);
        measured[i].box->SetOutlineColor(outline.r, outline.g, outline.b, outline.a);
    }
    // Leaves the frame showing the texts in their restored colours, for a caller that goes on to
    // read it.
    draw();

    std::vector<std::uint8_t> taken(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Topmost first: a pixel belongs to the last text drawn over it.
    for (auto it = measured.rbegin(); it != measured.rend(); ++it)
    {
        Measured& m = *it;
        for (const Measured::Glyph& g : m.glyphs)
            for (int y = std::max(0, g.top); y < std::min(height, g.bottom); ++y)
                for (int x = std::max(0, g.left); x < std::min(width, g.right); ++x)
                {
                    const size_t p = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                    // Largest change of any colour channel in either probe. Two probes are needed
                    // because white text vanishes on white and black text on black; on a channel
                    // of 128, full coverage still changes it by 127 or 128. The limit of 64 drops
                    // pixels covered by about a quarter or less, whose blended edge says little
                    // about the text.
                    int change = 0;
                    for (int c = 0; c < 3; ++c)
                        change = std::max({change, std::abs(int(white[p * 4 + c]) - int(behind[p * 4 + c])),
                                           std::abs(int(black[p * 4 + c]) - int(behind[p * 4 + c]))});
                    if (taken[p] || change <= 64)
                        continue;
                    // Claimed before the emoji test, so a text underneath is not credited with a
                    // pixel that an emoji covers.
                    taken[p] = 1;
                    if (g.emoji)
                        continue;
                    double back[3] = {double(behind[p * 4]), double(behind[p * 4 + 1]), double(behind[p * 4 + 2])};
                    // With an outline the glyph is seen against it, so the outline is laid over
                    // the background first. An opaque one replaces the background entirely.
                    if (m.outline)
                        Blend(m.outlineColour, m.outlineAlpha, back, back);
                    double front[3];
                    Blend(g.colour, m.alpha, back, front);
                    m.ratios.push_back(ContrastRatio(front, back));
                }
    }

    std::vector<TextContrast> results;
    for (Measured& m : measured)
    {
        // Also keeps the percentile below from indexing an empty vector.
        if (m.ratios.empty())
            continue;
        TextContrast result;
        result.text = m.box->GetText();
        result.fontSize = m.box->GetCurrentFontSize();
        result.needed = result.fontSize >= 24 ? 3.0 : 4.5;
        result.pixels = static_cast<int>(m.ratios.size());
        std::sort(m.ratios.begin(), m.ratios.end());
        // The value a tenth of the way up the sorted list: with 50 pixels it is index 5, so 45 of
        // them reach at least this ratio. Under ten pixels it is the lowest.
        result.ratio = m.ratios[m.ratios.size() / 10];
        results.push_back(result);
    }
    return results;
}

::testing::AssertionResult AllLegible(const std::vector<TextContrast>& texts)
{
    std::ostringstream failures;
    int failed = 0;
    // A ratio equal to the needed one passes, and so does an empty list.
    for (const TextContrast& t : texts)
        if (t.ratio < t.needed)
        {
            ++failed;
            failures << "\n  \"" << t.text << "\" (" << t.fontSize << " units): " << t.ratio << ":1 of "
                     << t.needed << ":1 over " << t.pixels << " pixels";
        }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failed << " of " << texts.size() << " texts too faint:" << failures.str();
}
