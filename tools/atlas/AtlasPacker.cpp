// Packs sprites into one atlas page and writes the page PNG and its atlas XML.
//
//   velmora_atlas --out DIR --name atlas_x --suffix ~2x~phone [--rotate | --whole] [--padding N] FILE=SPRITE...
//
// Each FILE is a PNG; SPRITE is the name the engine asks for ("button.png"). Transparent borders are
// trimmed (the untrimmed size and the offset are recorded), and with --rotate a sprite taller than
// wide is stored turned clockwise by 90 degrees, which the engine turns back. With --whole every
// sprite is stored as it is, untrimmed and upright (particle images, whose frame grids map straight
// onto the stored rectangle). The output is
// DIR/<name><suffix>.png and DIR/<name><suffix>.xml.

#include "ImageCodec.h"
#include "XmlEscape.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Sprite
{
    std::string name;
    int fullW = 0, fullH = 0;  // untrimmed
    int trimX = 0, trimY = 0;  // trimmed rectangle inside the untrimmed image
    int w = 0, h = 0;          // extent in the sheet (swapped when rotated)
    bool rotated = false;
    std::vector<std::uint8_t> pixels;  // the stored (trimmed, maybe turned) RGBA
    int x = 0, y = 0;
};

bool LoadSprite(const std::string& path, const std::string& name, bool allowRotate, bool whole, Sprite& s)
{
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!ImageCodec::ReadPngStraight(path, w, h, rgba))
        return false;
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
    s.rotated = allowRotate && th > tw;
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
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string outDir, name, suffix;
    bool rotate = false;
    bool whole = false;
    int padding = 2;
    std::vector<Sprite> sprites;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 < argc)
                into = argv[++i];
        };
        if (arg == "--out")
            value(outDir);
        else if (arg == "--name")
            value(name);
        else if (arg == "--suffix")
            value(suffix);
        else if (arg == "--rotate")
            rotate = true;
        else if (arg == "--whole")
            whole = true;
        else if (arg == "--padding" && i + 1 < argc)
            padding = std::max(0, std::atoi(argv[++i]));
        else
        {
            std::size_t eq = arg.rfind('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size())
            {
                std::fprintf(stderr, "velmora_atlas: expected FILE=SPRITE, got \"%s\"\n", arg.c_str());
                return 2;
            }
            inputs.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        }
    }
    if (outDir.empty() || name.empty() || inputs.empty())
    {
        std::fprintf(stderr, "usage: velmora_atlas --out DIR --name NAME [--suffix S] [--rotate | --whole] [--padding N] FILE=SPRITE...\n");
        return 2;
    }
    for (const auto& [path, sprite] : inputs)
    {
        Sprite s;
        if (!LoadSprite(path, sprite, rotate && !whole, whole, s))
        {
            std::fprintf(stderr, "velmora_atlas: cannot read %s\n", path.c_str());
            return 1;
        }
        sprites.push_back(std::move(s));
    }

    // Shelf packing, tallest first, into a power-of-two width near the square root of the area.
    long area = 0;
    int widest = 0;
    for (const Sprite& s : sprites)
    {
        area += static_cast<long>(s.w + padding) * (s.h + padding);
        widest = std::max(widest, s.w + 2 * padding);
    }
    int width = 64;
    while (static_cast<long>(width) * width < area * 5 / 4 || width < widest)
        width *= 2;
    std::vector<Sprite*> order;
    for (Sprite& s : sprites)
        order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const Sprite* a, const Sprite* b) { return a->h > b->h; });
    int x = padding, y = padding, shelf = 0;
    for (Sprite* s : order)
    {
        if (x + s->w + padding > width)
        {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        s->x = x;
        s->y = y;
        x += s->w + padding;
        shelf = std::max(shelf, s->h);
    }
    int height = y + shelf + padding;

    std::vector<std::uint8_t> page(static_cast<std::size_t>(width) * height * 4, 0);
    for (const Sprite& s : sprites)
        for (int row = 0; row < s.h; ++row)
            std::memcpy(&page[(static_cast<std::size_t>(s.y + row) * width + s.x) * 4],
                        &s.pixels[static_cast<std::size_t>(row) * s.w * 4], static_cast<std::size_t>(s.w) * 4);

    std::string base = name + suffix;
    if (!ImageCodec::WritePng(outDir + "/" + base + ".png", page.data(), width, height))
    {
        std::fprintf(stderr, "velmora_atlas: cannot write %s/%s.png\n", outDir.c_str(), base.c_str());
        return 1;
    }
    std::ofstream xml(outDir + "/" + base + ".xml");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << "<TextureAtlas imagePath=\"" << tools::XmlEscape(base) << ".png\" width=\"" << width << "\" height=\"" << height
        << "\">\n";
    std::vector<const Sprite*> byName;
    for (const Sprite& s : sprites)
        byName.push_back(&s);
    std::sort(byName.begin(), byName.end(), [](const Sprite* a, const Sprite* b) { return a->name < b->name; });
    for (const Sprite* s : byName)
    {
        xml << "  <sprite n=\"" << tools::XmlEscape(s->name) << "\" x=\"" << s->x << "\" y=\"" << s->y << "\" w=\"" << s->w
            << "\" h=\"" << s->h << "\" pX=\"0.5\" pY=\"0.5\" oX=\"" << s->trimX << "\" oY=\"" << s->trimY
            << "\" oW=\"" << s->fullW << "\" oH=\"" << s->fullH << "\"" << (s->rotated ? " r=\"y\"" : "") << "/>\n";
    }
    xml << "</TextureAtlas>\n";
    if (!xml)
    {
        std::fprintf(stderr, "velmora_atlas: cannot write %s/%s.xml\n", outDir.c_str(), base.c_str());
        return 1;
    }
    return 0;
}
