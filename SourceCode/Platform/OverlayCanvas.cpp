/*
 * Software canvas that draws fills, rounded rectangles and text into a four-byte-per-pixel buffer.
 * The drawing methods work out a coverage per pixel and pass it to Blend, which clips and
 * composites. Text goes through FreeType faces shared by all canvases; the pixel size is state of
 * the shared face, so it has to be set before glyphs are loaded.
 */
#include "OverlayCanvas.h"

#include "QNLog.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utf8.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// FreeType and the two faces, loaded on first use and kept for the process.
class Fonts
{
public:
    // The faces go first: closing the library destroys the faces that belong to it, and releasing
    // them afterwards would touch freed memory.
    ~Fonts()
    {
        for (FT_Face& face : _faces)
            if (face != nullptr)
                FT_Done_Face(face);
        if (_library != nullptr)
            FT_Done_FreeType(_library);
    }

    FT_Face Face(OverlayCanvas::Weight weight)
    {
        const int index = weight == OverlayCanvas::Weight::kBold ? 1 : 0;
        // A failure is remembered as well, so a missing font file is tried and logged once per
        // weight rather than at each draw.
        if (_faces[index] != nullptr || _failed[index])
            return _faces[index];
        if (_library == nullptr && FT_Init_FreeType(&_library) != 0) {
            _library = nullptr;
            _failed[index] = true;
            return nullptr;
        }
        const std::string file = OverlayCanvas::FontFile(weight);
        if (FT_New_Face(_library, file.c_str(), 0, &_faces[index]) != 0) {
            _faces[index] = nullptr;
            _failed[index] = true;
            _QNLog::Instance().WriteFormat(_QNLog::Error, "No font %s: the platform overlays show no text", file.c_str());
        }
        return _faces[index];
    }

private:
    FT_Library _library = nullptr;
    FT_Face _faces[2] = {nullptr, nullptr};
    bool _failed[2] = {false, false};
};

Fonts& SharedFonts()
{
    static Fonts fonts;
    return fonts;
}

std::vector<uint32_t> CodePoints(const std::string& text)
{
    std::string valid;
    // Malformed bytes become replacement characters first, because utf8to32 throws on invalid
    // input.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::vector<uint32_t> decoded;
    utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(decoded));
    return decoded;
}

bool SetSize(FT_Face face, float pixelSize)
{
    // Rounded to whole pixels and kept within 1 to 512: 13.4 gives 13 and 0.3 gives 1.
    const auto size = static_cast<FT_UInt>(std::clamp(std::lround(pixelSize), 1L, 512L));
    return FT_Set_Pixel_Sizes(face, 0, size) == 0;
}

}  // namespace

// Negative sizes become 0, which leaves an empty buffer that Blend's bounds test never indexes. A
// new canvas is fully transparent.
OverlayCanvas::OverlayCanvas(int width, int height)
    : _width(std::max(width, 0)), _height(std::max(height, 0)), _pixels(size_t(_width) * size_t(_height) * 4, 0)
{
}

std::string OverlayCanvas::FontFile(Weight weight)
{
    return std::string(kFontFolder) + (weight == Weight::kBold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

void OverlayCanvas::Blend(int x, int y, float coverage, Colour colour)
{
    if (x < 0 || y < 0 || x >= _width || y >= _height || coverage <= 0.0f)
        return;
    // Source-over with the colour scaled by alpha, so the buffer holds premultiplied values. Red
    // 255 with a = 128 at coverage 0.5 has alpha 0.251 and turns an empty pixel into red 64, alpha
    // 64.
    const float alpha = std::min(coverage, 1.0f) * float(colour.a) / 255.0f;
    uint8_t* pixel = &_pixels[(size_t(y) * size_t(_width) + size_t(x)) * 4];
    const uint8_t source[4] = {colour.r, colour.g, colour.b, 255};
    for (int c = 0; c < 4; ++c)
        pixel[c] = uint8_t(std::lround(float(source[c]) * alpha + float(pixel[c]) * (1.0f - alpha)));
}

// Composites over what is there instead of replacing it, so a translucent colour lets earlier
// drawing show through.
void OverlayCanvas::Fill(Colour colour)
{
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x)
            Blend(x, y, 1.0f, colour);
}

void OverlayCanvas::FillRoundedRect(float x, float y, float width, float height, float radius, Colour colour)
{
    if (width <= 0.0f || height <= 0.0f)
        return;
    // Limited to half the shorter side: a 40 by 20 rectangle with radius 50 gets radius 10 and
    // becomes a pill.
    radius = std::clamp(radius, 0.0f, std::min(width, height) / 2.0f);
    const int x0 = std::max(0, int(std::floor(x)));
    const int y0 = std::max(0, int(std::floor(y)));
    const int x1 = std::min(_width, int(std::ceil(x + width)));
    const int y1 = std::min(_height, int(std::ceil(y + height)));
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    // Half the size of the inner rectangle that remains when the radius is taken off each side;
    // the distance below is measured from it.
    const float hx = width / 2.0f - radius, hy = height / 2.0f - radius;
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            // Signed distance of the pixel's centre from the rounded outline; half a pixel of ramp.
            const float dx = std::max(std::fabs(float(px) + 0.5f - cx) - hx, 0.0f);
            const float dy = std::max(std::fabs(float(py) + 0.5f - cy) - hy, 0.0f);
            const float distance = std::sqrt(dx * dx + dy * dy) - radius;
            // Straight edges: the share of the pixel inside the rectangle.
            const float left = std::clamp(float(px) + 1.0f - x, 0.0f, 1.0f);
            const float right = std::clamp(x + width - float(px), 0.0f, 1.0f);
            const float top = std::clamp(float(py) + 1.0f - y, 0.0f, 1.0f);
            const float bottom = std::clamp(y + height - float(py), 0.0f, 1.0f);
            // The side that cuts off most decides: with x = 10.25, column 10 has a left share of
            // 0.75.
            const float edge = std::min({left, right, top, bottom});
            Blend(px, py, std::min(std::clamp(0.5f - distance, 0.0f, 1.0f), edge), colour);
        }
    }
}

float OverlayCanvas::MeasureText(const std::string& utf8, Weight weight, float pixelSize)
{
    FT_Face face = SharedFonts().Face(weight);
    if (face == nullptr || !SetSize(face, pixelSize))
        return 0.0f;
    float advance = 0.0f;
    // Advances are in 1/64 pixel, so 640 adds 10. A glyph that fails to load adds nothing, just as
    // DrawText skips it, which keeps the centring in step.
    for (uint32_t point : CodePoints(utf8))
        if (FT_Load_Char(face, point, FT_LOAD_DEFAULT) == 0)
            advance += float(face->glyph->advance.x) / 64.0f;
    return advance;
}

bool OverlayCanvas::DrawText(const std::string& utf8, Weight weight, float pixelSize, float centreX, float centreY,
                             Colour colour)
{
    FT_Face face = SharedFonts().Face(weight);
    if (face == nullptr || !SetSize(face, pixelSize))
        return false;
    const float ascent = float(face->size->metrics.ascender) / 64.0f;
    // FreeType gives the descender as a negative number below the baseline, hence the sign change.
    // With ascent 15, descent 5 and centreY 50 the baseline is 55, and the line spans 40 to 60.
    const float descent = float(-face->size->metrics.descender) / 64.0f;
    float penX = centreX - MeasureText(utf8, weight, pixelSize) / 2.0f;
    // MeasureText sets the size of the same shared face, so it is set again before the glyphs are
    // rendered.
    SetSize(face, pixelSize);
    const float baseline = centreY + (ascent - descent) / 2.0f;
    for (uint32_t point : CodePoints(utf8)) {
        if (FT_Load_Char(face, point, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = int(std::lround(penX)) + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows count downwards: baseline 55 and
        // bitmap_top 12 put the first row at 43. Only the position is rounded; penX keeps its
        // fraction for the next glyph.
        const int top = int(std::lround(baseline)) - glyph->bitmap_top;
        // Other pixel modes are not drawn but still move the pen. Rows are stepped by the pitch,
        // which may be wider than the glyph.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column)
                    Blend(left + int(column), top + int(row),
                          float(bitmap.buffer[size_t(row) * size_t(std::abs(bitmap.pitch)) + column]) / 255.0f, colour);
        }
        penX += float(glyph->advance.x) / 64.0f;
    }
    return true;
}
