#include "OwnGlyphs.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace own_glyphs {

namespace {

constexpr std::uint32_t kCircledStar = 0x235F;  // the points sign of the statistics
constexpr double kPi = 3.14159265358979323846;

// What the sign takes from its face, in pixels at the current size.
struct Measures
{
    double height = 0;   // of "O", overshoot included
    double bearing = 0;  // left side bearing of "O"
    double stem = 0;     // width of "l"
    bool ok = false;
};

Measures Measure(FT_Face face)
{
    Measures m;
    if (FT_Load_Char(face, 'O', FT_LOAD_NO_HINTING) != 0)
        return m;
    m.height = face->glyph->metrics.height / 64.0;
    m.bearing = face->glyph->metrics.horiBearingX / 64.0;
    if (FT_Load_Char(face, 'l', FT_LOAD_NO_HINTING) != 0)
        return m;
    m.stem = face->glyph->metrics.width / 64.0;
    m.ok = m.height > 0 && m.stem > 0;
    return m;
}

// Contours of points in pixels (y up) with FreeType tags.
struct Path
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;

    void Point(double x, double y, char tag)
    {
        points.push_back({std::lround(x * 64), std::lround(y * 64)});
        tags.push_back(tag);
    }
    void Close() { ends.push_back(static_cast<short>(points.size() - 1)); }

    // A circle of eight conic arcs; counter-clockwise, or clockwise for a hole.
    void Circle(double cx, double cy, double r, bool hole)
    {
        const double control = r / std::cos(kPi / 8);
        for (int k = 0; k < 8; ++k)
        {
            const double a = (hole ? -1 : 1) * k * kPi / 4, b = a + (hole ? -1 : 1) * kPi / 8;
            Point(cx + r * std::cos(a), cy + r * std::sin(a), FT_CURVE_TAG_ON);
            Point(cx + control * std::cos(b), cy + control * std::sin(b), FT_CURVE_TAG_CONIC);
        }
        Close();
    }
    // A five-pointed star, one point up; counter-clockwise.
    void Star(double cx, double cy, double outer, double inner)
    {
        for (int k = 0; k < 10; ++k)
        {
            const double a = kPi / 2 + k * kPi / 5, r = k % 2 == 0 ? outer : inner;
            Point(cx + r * std::cos(a), cy + r * std::sin(a), FT_CURVE_TAG_ON);
        }
        Close();
    }
};

// The sign's contours and advance.
bool Draw(const Measures& m, std::uint32_t cp, Path& path, double& advance)
{
    if (cp != kCircledStar || !m.ok)
        return false;
    // A ring as tall as "O" with the face's stem, the star filling its inside with a small gap.
    const double r = m.height / 2, ring = std::min(m.stem * 0.85, r * 0.3), gap = ring * 0.6;
    const double cx = m.bearing + r, cy = r;
    path.Circle(cx, cy, r, false);
    path.Circle(cx, cy, r - ring, true);
    const double star = r - ring - gap;
    path.Star(cx, cy - star * 0.05, star, star * 0.42);
    advance = 2 * r + 2 * m.bearing;
    return true;
}

}  // namespace

bool Has(std::uint32_t cp)
{
    return cp == kCircledStar;
}

int Advance(FT_Face face, std::uint32_t cp)
{
    Path path;
    double advance = 0;
    if (!Draw(Measure(face), cp, path, advance))
        return 0;
    return static_cast<int>(std::lround(advance));
}

FT_Glyph Make(FT_Face face, std::uint32_t cp)
{
    Path path;
    double advance = 0;
    if (!Draw(Measure(face), cp, path, advance))
        return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_New_Glyph(face->glyph->library, FT_GLYPH_FORMAT_OUTLINE, &glyph) != 0)
        return nullptr;
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    if (FT_Outline_New(face->glyph->library, static_cast<FT_UInt>(path.points.size()),
                       static_cast<FT_Int>(path.ends.size()), &outline) != 0)
    {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    std::copy(path.points.begin(), path.points.end(), outline.points);
    std::copy(path.tags.begin(), path.tags.end(), outline.tags);
    std::copy(path.ends.begin(), path.ends.end(), outline.contours);
    glyph->advance.x = static_cast<FT_Pos>(std::lround(advance * 65536));  // 16.16
    return glyph;
}

}  // namespace own_glyphs
