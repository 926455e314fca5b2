// Bakes the sprite fonts: every glyph rendered with FreeType into a cell one line high with the
// baseline at a fixed row and the advance as its width, packed (trimmed) into one atlas page per
// device scale, and the glyph document that maps code points and sequences to the sprites.
//
//   velmora_fontbaker --out DIR [--glyphs FILE] --regular TTF --bold TTF --display TTF --emoji TTF [--text FILE]...
//                     [--emoji-text FILE]... [--page NAME]... [--scale N]...
//
// --page and --scale bake only those pages and scales (every one by default; "--page none" for the
// glyph document alone), so a build can bake them side by side; the glyph document is written when
// --glyphs names it.
//
// Fonts: "1" regular, "2" bold, "3" the bold glyphs stroked (cells as "2", the stroke kept inside),
// "4" the display face of counters and titles, "5" colour emoji. "1" and "2" share the page
// "atlas_ui_font"; "3" has "atlas_ui_outline", "4" "atlas_ui_display" (only the board shows it), "5"
// "atlas_ui_emoji". The text pages hold white glyphs, so they are stored as coverage (grey and
// alpha) and kept in half the memory; only the emoji page has colours. Each page is decoded when
// first drawn, so a page no screen shows yet costs nothing; a text box draws the merged emoji from
// their own page.
// Cells are sized at 1x in whole pixels and multiplied by the scale, so the metrics in points are
// the same at every scale and text lines up alike on every device.

#include "AtlasPack.h"
#include "EmojiClusters.h"
#include "OwnGlyphs.h"
#include "QNSkinTone.h"
#include "XmlEscape.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kNominal = 34;
constexpr double kPhoneFactor = 1.29375;
constexpr double kEmojiFactor = 0.714;
constexpr int kScales[] = {1, 2, 3};
constexpr const char* kPages[] = {"atlas_ui_font", "atlas_ui_outline", "atlas_ui_display", "atlas_ui_emoji"};

bool IsPage(const std::string& name)
{
    return std::find(std::begin(kPages), std::end(kPages), name) != std::end(kPages);
}

bool IsScale(int scale)
{
    return std::find(std::begin(kScales), std::end(kScales), scale) != std::end(kScales);
}

// Line height of a cell at 1x, in pixels: the nominal size at the sprite-font density.
int TextCellHeight() { return static_cast<int>(std::lround(kNominal * kPhoneFactor)); }
int EmojiCellHeight() { return static_cast<int>(std::lround(kNominal * kPhoneFactor * kEmojiFactor)); }

std::string Utf8(const std::vector<std::uint32_t>& cps)
{
    std::string out;
    for (std::uint32_t c : cps)
    {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Code points of a UTF-8 file; malformed bytes are skipped.
std::vector<std::uint32_t> ReadCodePoints(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();)
    {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
        {
            ++i;
            continue;
        }
        std::uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += len;
    }
    return out;
}

struct Image
{
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;  // straight
    Image(int width, int height) : w(width), h(height), rgba(static_cast<std::size_t>(width) * height * 4, 0) {}
};

// Blends a coverage bitmap in white into the cell at (left, top), clipped to the cell.
void PutCoverage(Image& cell, const FT_Bitmap& bitmap, int left, int top)
{
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned col = 0; col < bitmap.width; ++col)
        {
            int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= cell.w || y >= cell.h)
                continue;
            std::uint8_t a = bitmap.buffer[row * bitmap.pitch + col];
            std::uint8_t* p = &cell.rgba[(static_cast<std::size_t>(y) * cell.w + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = std::max(p[3], a);
        }
}

struct Glyph
{
    std::string id;      // UTF-8 of the sequence
    std::string sprite;  // sprite name without ".png"
};

struct Baked
{
    std::vector<Glyph> glyphs;                                // in document order
    std::map<int, std::vector<atlas::Sprite>> spritesByScale;
};

class TextFace
{
public:
    TextFace(FT_Library lib, const std::string& path) { _ok = FT_New_Face(lib, path.c_str(), 0, &_face) == 0; }
    ~TextFace()
    {
        if (_ok)
            FT_Done_Face(_face);
    }
    bool Ok() const { return _ok; }
    bool Has(std::uint32_t cp) const { return FT_Get_Char_Index(_face, cp) != 0; }
    // The face's glyph, else a sign of our own sized to the face.
    bool CanDraw(std::uint32_t cp) const { return Has(cp) || own_glyphs::Has(cp); }

    // Em size in pixels for a cell height: ascender to descender fill the line.
    double EmFor(int cellHeight) const
    {
        double line = static_cast<double>(_face->ascender - _face->descender) / _face->units_per_EM;
        return cellHeight / line;
    }
    int Baseline1x() const
    {
        return static_cast<int>(std::lround(EmFor(TextCellHeight()) * _face->ascender / _face->units_per_EM));
    }
    // Advance at 1x in whole pixels (0 for a glyph without advance).
    int Advance1x(std::uint32_t cp)
    {
        SetEm(EmFor(TextCellHeight()));
        if (!Has(cp))
            return own_glyphs::Advance(_face, cp);
        if (FT_Load_Char(_face, cp, FT_LOAD_NO_HINTING) != 0)
            return 0;
        return static_cast<int>(std::lround(_face->glyph->advance.x / 64.0));
    }
    // The glyph in a cell of the given size; with a stroke radius (pixels) its stroked outline.
    bool Render(std::uint32_t cp, int scale, int cellW, double stroke, Image& cell)
    {
        SetEm(EmFor(TextCellHeight()) * scale);
        FT_Glyph glyph = nullptr;
        if (!Has(cp))
        {
            glyph = own_glyphs::Make(_face, cp);
            if (!glyph)
                return false;
        }
        else if (FT_Load_Char(_face, cp, FT_LOAD_NO_HINTING) != 0 || FT_Get_Glyph(_face->glyph, &glyph) != 0)
            return false;
        if (stroke > 0.0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_Stroker stroker = nullptr;
            FT_Stroker_New(glyph->library, &stroker);
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(stroke * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_Stroke(&glyph, stroker, 1);
            FT_Stroker_Done(stroker);
        }
        bool ok = FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
        if (ok)
        {
            auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            (void)cellW;
            PutCoverage(cell, bitmapGlyph->bitmap, bitmapGlyph->left, Baseline1x() * scale - bitmapGlyph->top);
        }
        FT_Done_Glyph(glyph);
        return ok;
    }

private:
    void SetEm(double em) { FT_Set_Char_Size(_face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72); }

    FT_Face _face = nullptr;
    bool _ok = false;
};

std::string Hex(std::uint32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x", cp);
    return buf;
}

// One text font: every code point the face has, each a cell (advance x line height) per scale.
void BakeText(TextFace& face, const std::string& prefix, const std::vector<std::uint32_t>& codePoints,
              const std::map<std::uint32_t, int>& advances, double stroke1x, const std::vector<int>& scales, Baked& out)
{
    for (std::uint32_t cp : codePoints)
    {
        auto adv = advances.find(cp);
        if (adv == advances.end() || adv->second <= 0)
            continue;
        Glyph g{Utf8({cp}), prefix + Hex(cp)};
        for (int scale : scales)
        {
            Image cell(adv->second * scale, TextCellHeight() * scale);
            face.Render(cp, scale, cell.w, stroke1x * scale, cell);
            out.spritesByScale[scale].push_back(
                atlas::MakeSprite(g.sprite + ".png", cell.rgba, cell.w, cell.h, false, false));
        }
        out.glyphs.push_back(g);
    }
}

// Area-averaging downscale of a premultiplied BGRA bitmap into a straight RGBA square of `size`,
// the picture centred and kept in proportion.
void ScaleEmoji(const FT_Bitmap& bitmap, int size, int top, Image& cell)
{
    int sw = static_cast<int>(bitmap.width), sh = static_cast<int>(bitmap.rows);
    double k = static_cast<double>(size) / std::max(sw, sh);
    int dw = std::max(1, static_cast<int>(std::lround(sw * k))), dh = std::max(1, static_cast<int>(std::lround(sh * k)));
    int ox = (cell.w - dw) / 2, oy = top + (size - dh) / 2;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            double x0 = x / k, x1 = (x + 1) / k, y0 = y / k, y1 = (y + 1) / k;
            double acc[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < std::min(sh, static_cast<int>(std::ceil(y1))); ++sy)
                for (int sx = static_cast<int>(x0); sx < std::min(sw, static_cast<int>(std::ceil(x1))); ++sx)
                {
                    double wx = std::min<double>(x1, sx + 1) - std::max<double>(x0, sx);
                    double wy = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
                    double wgt = wx * wy;
                    if (wgt <= 0)
                        continue;
                    const std::uint8_t* p = &bitmap.buffer[sy * bitmap.pitch + sx * 4];  // B G R A
                    acc[0] += p[2] * wgt;
                    acc[1] += p[1] * wgt;
                    acc[2] += p[0] * wgt;
                    acc[3] += p[3] * wgt;
                    area += wgt;
                }
            int px = ox + x, py = oy + y;
            if (area <= 0 || px < 0 || py < 0 || px >= cell.w || py >= cell.h)
                continue;
            double a = acc[3] / area;
            std::uint8_t* q = &cell.rgba[(static_cast<std::size_t>(py) * cell.w + px) * 4];
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<std::uint8_t>(a > 0 ? std::clamp(std::lround(acc[c] / area * 255.0 / a), 0L, 255L) : 0);
            q[3] = static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L));
        }
}

struct EmojiEntry
{
    std::vector<std::uint32_t> sequence;  // the glyph's id
    std::uint32_t picture;                // the code point whose picture it shows
    unsigned glyph = 0;                   // else the face's glyph that shaping gave the sequence
    bool operator==(const EmojiEntry& other) const { return sequence == other.sequence; }
};

std::vector<EmojiEntry> EmojiSet()
{
    std::vector<EmojiEntry> set;
    // The fallback, the banner prefixes, a few everyday faces and signs, and the game clock's hourglass
    // and alarm clock.
    for (std::uint32_t cp : {0x274Cu, 0x2757u, 0x1F4E3u, 0x1F4DCu, 0x2764u, 0x2B50u, 0x1F600u, 0x1F602u, 0x1F609u,
                             0x1F60Du, 0x1F622u, 0x1F621u, 0x1F642u, 0x1F389u, 0x1F3B2u, 0x1F3C6u, 0x1F525u, 0x1F4B0u,
                             0x23F3u, 0x231Bu, 0x23F0u})
        set.push_back({{cp}, cp});
    // The bases of the skin-tone table (a modifier after them is dropped when the text is read).
    for (std::uint32_t cp : kFixedSkinToneBases)
        if (std::find(set.begin(), set.end(), EmojiEntry{{cp}, cp}) == set.end())
            set.push_back({{cp}, cp});
    // Joined sequences drawn with the single code point of their meaning (no shaping here).
    const std::uint32_t zwj = 0x200D;
    set.push_back({{0x1F468, zwj, 0x1F469, zwj, 0x1F467, zwj, 0x1F466}, 0x1F46A});  // family
    set.push_back({{0x1F468, zwj, 0x1F469, zwj, 0x1F466}, 0x1F46A});
    set.push_back({{0x1F469, zwj, 0x2764, zwj, 0x1F468}, 0x1F491});                  // couple with heart
    set.push_back({{0x1F469, zwj, 0x2764, zwj, 0x1F48B, zwj, 0x1F468}, 0x1F48F});    // kiss
    return set;
}

bool BakeEmoji(FT_Library lib, const std::string& path, const std::vector<std::string>& emojiTexts,
               const std::vector<int>& scales, Baked& out, std::string& error)
{
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
    {
        error = "cannot open " + path;
        return false;
    }
    if (face->num_fixed_sizes > 0)
        FT_Select_Size(face, 0);
    const int cell1x = EmojiCellHeight();
    std::vector<EmojiEntry> set = EmojiSet();
    // Every emoji of the lists, shaped: a sequence of the fixed set takes its real glyph.
    emoji_clusters::Result shaped;
    for (const std::string& file : emojiTexts)
        if (!emoji_clusters::ShapeFile(face, file, shaped, error))
        {
            FT_Done_Face(face);
            return false;
        }
    for (const std::vector<std::uint32_t>& refused : shaped.refused)
        std::fprintf(stderr, "velmora_fontbaker: the emoji face draws \"%s\" with no single glyph\n", Utf8(refused).c_str());
    for (const emoji_clusters::Cluster& c : shaped.clusters)
    {
        auto known = std::find(set.begin(), set.end(), EmojiEntry{c.codePoints, 0});
        if (known != set.end())
            known->glyph = c.glyph;
        else
            set.push_back({c.codePoints, 0, c.glyph});
    }
    for (const EmojiEntry& e : set)
    {
        if (e.glyph == 0 && FT_Get_Char_Index(face, e.picture) == 0)
        {
            std::fprintf(stderr, "velmora_fontbaker: the emoji face lacks U+%04X\n", e.picture);
            continue;
        }
        std::string name = "e_";
        for (std::size_t i = 0; i < e.sequence.size(); ++i)
            if (e.sequence[i] != 0x200D)
                name += (name.size() > 2 ? "_" : "") + Hex(e.sequence[i]);
        Glyph g{Utf8(e.sequence), name};
        for (int scale : scales)
        {
            // A square cell with a small margin: the picture fills 88 % of the line, centred.
            int h = cell1x * scale, side = static_cast<int>(std::lround(h * 0.88));
            Image cell(h, h);
            const FT_Error loaded = e.glyph != 0 ? FT_Load_Glyph(face, e.glyph, FT_LOAD_COLOR)
                                                 : FT_Load_Char(face, e.picture, FT_LOAD_COLOR);
            if (loaded == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
                ScaleEmoji(face->glyph->bitmap, side, (h - side) / 2, cell);
            out.spritesByScale[scale].push_back(atlas::MakeSprite(g.sprite + ".png", cell.rgba, cell.w, cell.h, false, false));
        }
        out.glyphs.push_back(g);
    }
    FT_Done_Face(face);
    return true;
}

void WriteFont(std::ostream& xml, const std::string& name, const std::string& atlasName, const Baked& baked)
{
    xml << "  <font name=\"" << name << "\" atlas=\"" << atlasName << "\">\n";
    for (const Glyph& g : baked.glyphs)
        xml << "    <g id=\"" << tools::XmlEscape(g.id) << "\" t=\"" << g.sprite << "\"/>\n";
    xml << "  </font>\n";
}

}  // namespace

int Bake(FT_Library lib, int argc, char** argv)
{
    std::string out, glyphs, regular, bold, display, emoji;
    std::vector<std::string> texts, emojiTexts, pageNames;
    std::vector<int> scales;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--out")
            out = value;
        else if (arg == "--glyphs")
            glyphs = value;
        else if (arg == "--regular")
            regular = value;
        else if (arg == "--bold")
            bold = value;
        else if (arg == "--display")
            display = value;
        else if (arg == "--emoji")
            emoji = value;
        else if (arg == "--text")
            texts.push_back(value);
        else if (arg == "--emoji-text")
            emojiTexts.push_back(value);
        else if (arg == "--page" && (value == "none" || IsPage(value)))
            pageNames.push_back(value);
        else if (arg == "--scale" && IsScale(std::atoi(value.c_str())))
            scales.push_back(std::atoi(value.c_str()));
        else
        {
            std::fprintf(stderr, "velmora_fontbaker: unknown option %s %s\n", arg.c_str(), value.c_str());
            return 2;
        }
    }
    if (out.empty() || regular.empty() || bold.empty() || display.empty() || emoji.empty())
    {
        std::fprintf(stderr,
                     "usage: velmora_fontbaker --out DIR [--glyphs FILE] --regular TTF --bold TTF --display TTF --emoji TTF "
                     "[--text FILE]... [--emoji-text FILE]... [--page NAME|none]... [--scale 1|2|3]...\n");
        return 2;
    }
    if (pageNames.empty())
        pageNames.assign(std::begin(kPages), std::end(kPages));
    if (scales.empty())
        scales.assign(std::begin(kScales), std::end(kScales));
    // A font is rendered at the scales of its page when that page is baked; the glyph document
    // needs only its glyphs' names.
    auto scalesOf = [&](const char* page) {
        return std::find(pageNames.begin(), pageNames.end(), page) != pageNames.end() ? scales : std::vector<int>();
    };
    TextFace regularFace(lib, regular), boldFace(lib, bold), displayFace(lib, display);
    if (!regularFace.Ok() || !boldFace.Ok() || !displayFace.Ok())
    {
        std::fprintf(stderr, "velmora_fontbaker: cannot open %s, %s or %s\n", regular.c_str(), bold.c_str(),
                     display.c_str());
        return 1;
    }

    // ASCII, Latin-1, Latin Extended-A, Cyrillic, the bullet, the punctuation of the texts, and the
    // infinity of endless matches.
    std::set<std::uint32_t> wanted;
    auto range = [&](std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t c = a; c <= b; ++c)
            wanted.insert(c);
    };
    range(0x20, 0x7E);
    range(0xA0, 0xFF);
    range(0x100, 0x17F);
    range(0x400, 0x4FF);
    for (std::uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu, 0x201Du, 0x201Eu, 0x2022u, 0x2026u,
                            0x20ACu, 0x20BAu, 0x20BDu, 0x2116u, 0x2122u, 0x221Eu,
                            0x25BAu, 0x27F2u, 0x27F8u})  // the arrow and the coin and rating signs of statistics
        wanted.insert(c);
    // The level, points and rating signs of statistics and the finish, with their arrows; the
    // texts' walk below stops short of them. The points sign is one of our own.
    for (std::uint32_t c : {0x235Fu, 0x27F2u, 0x27F3u, 0x27F4u, 0x27F6u, 0x27F7u, 0x27F8u})
        wanted.insert(c);
    // The custom tournament's sign in the profile's tournament points.
    wanted.insert(0x27F5u);
    // Signs the game writes itself: the infinite match length, the stake and the lowered stake.
    for (std::uint32_t c : {0x221Eu, 0x27F1u, 0x27F2u})
        wanted.insert(c);
    for (const std::string& file : texts)
        for (std::uint32_t c : ReadCodePoints(file))
            if (c >= 0x20 && c < 0x2300 && c != 0x200D)
                wanted.insert(c);
    std::vector<std::uint32_t> codePoints;
    for (std::uint32_t c : wanted)
    {
        if ((regularFace.Has(c) && boldFace.Has(c)) || own_glyphs::Has(c))
            codePoints.push_back(c);
        else if (c > 0xFF || c < 0x7F)
            std::fprintf(stderr, "velmora_fontbaker: no glyph for U+%04X\n", c);
    }

    std::map<std::uint32_t, int> regularAdvances, boldAdvances;
    for (std::uint32_t c : codePoints)
    {
        regularAdvances[c] = regularFace.Advance1x(c);
        boldAdvances[c] = boldFace.Advance1x(c);
    }
    // The display face shows what it has of the same set; text boxes skip what it lacks.
    std::vector<std::uint32_t> displayPoints;
    std::map<std::uint32_t, int> displayAdvances;
    for (std::uint32_t c : codePoints)
        if (displayFace.CanDraw(c))
        {
            displayPoints.push_back(c);
            displayAdvances[c] = displayFace.Advance1x(c);
        }
    Baked font1, font2, font3, font4, font5;
    BakeText(regularFace, "r_", codePoints, regularAdvances, 0.0, scalesOf("atlas_ui_font"), font1);
    BakeText(boldFace, "b_", codePoints, boldAdvances, 0.0, scalesOf("atlas_ui_font"), font2);
    BakeText(boldFace, "o_", codePoints, boldAdvances, 1.5, scalesOf("atlas_ui_outline"), font3);
    BakeText(displayFace, "d_", displayPoints, displayAdvances, 0.0, scalesOf("atlas_ui_display"), font4);
    std::string error;
    if (!BakeEmoji(lib, emoji, emojiTexts, scalesOf("atlas_ui_emoji"), font5, error))
    {
        std::fprintf(stderr, "velmora_fontbaker: %s\n", error.c_str());
        return 1;
    }
    struct PageOf
    {
        const char* name;
        std::vector<const Baked*> fonts;
        atlas::Layout layout;
    };
    const PageOf pages[] = {
        {"atlas_ui_font", {&font1, &font2}, atlas::Layout::kCoverage},
        {"atlas_ui_outline", {&font3}, atlas::Layout::kCoverage},
        {"atlas_ui_display", {&font4}, atlas::Layout::kCoverage},
        {"atlas_ui_emoji", {&font5}, atlas::Layout::kRgba},
    };
    for (int scale : scales)
        for (const PageOf& p : pages)
        {
            if (std::find(pageNames.begin(), pageNames.end(), p.name) == pageNames.end())
                continue;
            std::vector<atlas::Sprite> sprites;
            for (const Baked* f : p.fonts)
                for (const atlas::Sprite& s : f->spritesByScale.at(scale))
                    sprites.push_back(s);
            atlas::Page page = atlas::Pack(sprites, 2);
            if (!atlas::WritePage(out, p.name + ("~" + std::to_string(scale) + "x"), sprites, page, error, p.layout))
            {
                std::fprintf(stderr, "velmora_fontbaker: %s\n", error.c_str());
                return 1;
            }
        }

    if (glyphs.empty())
        return 0;
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fonts>\n";
    WriteFont(xml, "1", "atlas_ui_font", font1);
    WriteFont(xml, "2", "atlas_ui_font", font2);
    WriteFont(xml, "3", "atlas_ui_outline", font3);
    WriteFont(xml, "4", "atlas_ui_display", font4);
    WriteFont(xml, "5", "atlas_ui_emoji", font5);
    xml << "</fonts>\n";

    std::ofstream file(glyphs, std::ios::binary);
    file << xml.str();
    if (!file)
    {
        std::fprintf(stderr, "velmora_fontbaker: cannot write %s\n", glyphs.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return 1;
    int result = Bake(lib, argc, argv);  // its faces are closed when it returns
    FT_Done_FreeType(lib);
    return result;
}
