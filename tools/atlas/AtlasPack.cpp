#include "AtlasPack.h"

#include "ImageCodec.h"
#include "XmlEscape.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace atlas
{
Sprite MakeSprite(const std::string& name, const std::vector<std::uint8_t>& rgba, int w, int h, bool allowRotate,
                  bool whole)
{
    Sprite s;
    s.name = name;
    s.fullW = w;
    s.fullH = h;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] != 0)
            {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0 || whole)
    {
        // Kept whole, or fully transparent (one pixel keeps an extent).
        minX = minY = 0;
        maxX = whole ? w - 1 : 0;
        maxY = whole ? h - 1 : 0;
    }
    s.trimX = minX;
    s.trimY = minY;
    int tw = maxX - minX + 1, th = maxY - minY + 1;
    s.rotated = allowRotate && !whole && th > tw;
    s.w = s.rotated ? th : tw;
    s.h = s.rotated ? tw : th;
    s.pixels.assign(static_cast<std::size_t>(s.w) * s.h * 4, 0);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
        {
            // Clockwise: upright (x, y) goes to stored (th - 1 - y, x).
            int sx = s.rotated ? th - 1 - y : x;
            int sy = s.rotated ? x : y;
            std::memcpy(&s.pixels[(static_cast<std::size_t>(sy) * s.w + sx) * 4],
                        &rgba[(static_cast<std::size_t>(y + minY) * w + x + minX) * 4], 4);
        }
    return s;
}

namespace
{
struct Shelves
{
    int width = 0;  // the widest shelf, its right padding included
    int height = 0;
};

// Shelves left to right, top to bottom, in `order`, within `limit` pixels; the sprites' places are
// set only when `place` is.
Shelves Shelve(const std::vector<Sprite*>& order, int limit, int padding, bool place)
{
    int x = padding, y = padding, shelf = 0;
    Shelves used;
    for (Sprite* s : order)
    {
        if (x + s->w + padding > limit && x > padding)
        {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        if (place)
        {
            s->x = x;
            s->y = y;
        }
        x += s->w + padding;
        used.width = std::max(used.width, x);
        shelf = std::max(shelf, s->h);
    }
    used.height = y + shelf + padding;
    return used;
}
}  // namespace

Page Pack(std::vector<Sprite>& sprites, int padding)
{
    long area = 0;
    int widest = 0;
    for (const Sprite& s : sprites)
    {
        area += static_cast<long>(s.w + padding) * (s.h + padding);
        widest = std::max(widest, s.w + 2 * padding);
    }
    std::vector<Sprite*> order;
    for (Sprite& s : sprites)
        order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const Sprite* a, const Sprite* b) { return a->h > b->h; });
    // The page is as large as its shelves: a software GL keeps every pixel of it in memory. Of the
    // shelf widths from the square's side to twice it, the one giving the smallest page wins.
    int side = 1;
    while (static_cast<long>(side) * side < area)
        ++side;
    side = std::max(side, widest);
    std::vector<int> limits;
    for (int limit = side; limit <= 2 * side; limit += std::max(1, side / 64))
        limits.push_back(limit);
    int square = 64;  // and the power of two a GL without odd sizes would need, when it is smaller
    while (static_cast<long>(square) * square < area * 5 / 4 || square < widest)
        square *= 2;
    limits.push_back(square);
    int best = side;
    long bestArea = -1;
    for (int limit : limits)
    {
        const Shelves used = Shelve(order, limit, padding, false);
        const long pageArea = static_cast<long>(used.width) * used.height;
        if (bestArea < 0 || pageArea < bestArea)
        {
            bestArea = pageArea;
            best = limit;
        }
    }
    const Shelves used = Shelve(order, best, padding, true);
    Page page;
    page.width = std::max(used.width, 1);
    page.height = std::max(used.height, 1);
    page.pixels.assign(static_cast<std::size_t>(page.width) * page.height * 4, 0);
    for (const Sprite& s : sprites)
        for (int row = 0; row < s.h; ++row)
            std::memcpy(&page.pixels[(static_cast<std::size_t>(s.y + row) * page.width + s.x) * 4],
                        &s.pixels[static_cast<std::size_t>(row) * s.w * 4], static_cast<std::size_t>(s.w) * 4);
    return page;
}

bool WritePage(const std::string& outDir, const std::string& base, const std::vector<Sprite>& sprites,
               const Page& page, std::string& error, Layout layout)
{
    const std::string png = outDir + "/" + base + ".png";
    // Pages are flat art the game decodes while it starts: unfiltered rows decode fastest.
    constexpr ImageCodec::RowFilter rows = ImageCodec::RowFilter::kNone;
    bool written = false;
    if (layout == Layout::kCoverage)
    {
        // White everywhere, so the grey channel is constant and costs next to nothing.
        std::vector<std::uint8_t> white = page.pixels;
        for (std::size_t i = 0; i + 3 < white.size(); i += 4)
            white[i] = white[i + 1] = white[i + 2] = 255;
        written = ImageCodec::WriteGreyAlphaPng(png, white.data(), page.width, page.height, rows);
    }
    else
        written = ImageCodec::WritePng(png, page.pixels.data(), page.width, page.height, rows);
    if (!written)
    {
        error = "cannot write " + outDir + "/" + base + ".png";
        return false;
    }
    std::ofstream xml(outDir + "/" + base + ".xml");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << "<TextureAtlas imagePath=\"" << tools::XmlEscape(base) << ".png\" width=\"" << page.width
        << "\" height=\"" << page.height << "\">\n";
    std::vector<const Sprite*> byName;
    for (const Sprite& s : sprites)
        byName.push_back(&s);
    std::sort(byName.begin(), byName.end(), [](const Sprite* a, const Sprite* b) { return a->name < b->name; });
    for (const Sprite* s : byName)
    {
        xml << "  <sprite n=\"" << tools::XmlEscape(s->name) << "\" x=\"" << s->x << "\" y=\"" << s->y << "\" w=\""
            << s->w << "\" h=\"" << s->h << "\" pX=\"0.5\" pY=\"0.5\" oX=\"" << s->trimX << "\" oY=\"" << s->trimY
            << "\" oW=\"" << s->fullW << "\" oH=\"" << s->fullH << "\"" << (s->rotated ? " r=\"y\"" : "") << "/>\n";
    }
    xml << "</TextureAtlas>\n";
    if (!xml)
    {
        error = "cannot write " + outDir + "/" + base + ".xml";
        return false;
    }
    return true;
}
}  // namespace atlas
