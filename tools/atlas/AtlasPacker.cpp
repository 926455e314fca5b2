// Packs sprites into one atlas page and writes the page PNG and its atlas XML.
//
//   velmora_atlas --out DIR --name atlas_x --suffix ~2x~phone [--rotate | --whole] [--padding N]
//                 [--text-atlas FILE] FILE=SPRITE...
//
// Each FILE is a PNG; SPRITE is the name the engine asks for ("button.png"). Transparent borders are
// trimmed (the untrimmed size and the offset are recorded), and with --rotate a sprite taller than
// wide is stored turned clockwise by 90 degrees, which the engine turns back. With --whole every
// sprite is stored as it is, untrimmed and upright (particle images, whose frame grids map straight
// onto the stored rectangle). The output is
// DIR/<name><suffix>.png and DIR/<name><suffix>.xml; with --text-atlas also the page as a skeletal text
// atlas (regions named without ".png", offsets counted from the bottom of the original image).

#include "AtlasPack.h"
#include "ImageCodec.h"
#include "XmlEscape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
bool WriteTextAtlas(const std::string& path, const std::string& base, const std::vector<atlas::Sprite>& sprites,
                    const atlas::Page& page)
{
    std::ofstream out(path, std::ios::binary);
    out << tools::XmlEscape(base) << ".png\nsize: " << page.width << "," << page.height
        << "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    std::vector<const atlas::Sprite*> byName;
    for (const atlas::Sprite& s : sprites)
        byName.push_back(&s);
    std::sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const atlas::Sprite* s : byName)
    {
        std::string name = tools::XmlEscape(s->name);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            name.resize(name.size() - 4);
        const int w = s->rotated ? s->h : s->w, h = s->rotated ? s->w : s->h;
        out << name << "\n  rotate: " << (s->rotated ? "true" : "false") << "\n  xy: " << s->x << ", " << s->y
            << "\n  size: " << w << ", " << h << "\n  orig: " << s->fullW << ", " << s->fullH
            << "\n  offset: " << s->trimX << ", " << s->fullH - s->trimY - h << "\n  index: -1\n";
    }
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv)
{
    std::string outDir, name, suffix, textAtlas;
    bool rotate = false;
    bool whole = false;
    int padding = 2;
    std::vector<atlas::Sprite> sprites;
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
        else if (arg == "--text-atlas")
            value(textAtlas);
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
        std::fprintf(stderr, "usage: velmora_atlas --out DIR --name NAME [--suffix S] [--rotate | --whole] [--padding N] "
                             "[--text-atlas FILE] FILE=SPRITE...\n");
        return 2;
    }
    for (const auto& [path, sprite] : inputs)
    {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        if (!ImageCodec::ReadPngStraight(path, w, h, rgba))
        {
            std::fprintf(stderr, "velmora_atlas: cannot read %s\n", path.c_str());
            return 1;
        }
        sprites.push_back(atlas::MakeSprite(sprite, rgba, w, h, rotate && !whole, whole));
    }
    atlas::Page page = atlas::Pack(sprites, padding);
    std::string error;
    if (!atlas::WritePage(outDir, name + suffix, sprites, page, error))
    {
        std::fprintf(stderr, "velmora_atlas: %s\n", error.c_str());
        return 1;
    }
    if (!textAtlas.empty() && !WriteTextAtlas(textAtlas, name + suffix, sprites, page))
    {
        std::fprintf(stderr, "velmora_atlas: cannot write %s\n", textAtlas.c_str());
        return 1;
    }
    return 0;
}
