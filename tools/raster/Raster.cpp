// Draws one SVG's pictures for every device variant the game uses, through the build's asset cache
// (AssetCache.h); rsvg-convert renders, ImageMagick's convert crops and encodes the JPEGs. Sizes are
// computed here, once, so a picture costs one renderer process and nothing else.
//
//   velmora_raster svg --rsvg PROGRAM --dir DIR [--repack] [--phone-ratio NUM:DEN] FILE.svg...
//     DIR/<stem>~<scale>x~<device>.png at scales 1-3 for tablets and phones, for each SVG. "<stem>~tablet.svg" or
//     "<stem>~phone.svg" gives only that device's pictures, named after <stem>. The root element's
//     width and height are the natural size in logical units; pixels = natural size x scale, x 1.29375
//     more on phones, and x NUM / DEN more there with --phone-ratio. --repack rewrites each PNG with
//     unfiltered rows (PngRepack.h).
//   velmora_raster background --rsvg PROGRAM --convert PROGRAM --dir DIR --device D --scale N FILE.svg
//     A full-screen background, authored wide, as JPEG for every aspect class of the device at that
//     scale: DIR/<stem>~<aspect>~<N>x~<device>.jpg, the centred crop of one rendering at the screen's
//     height.
//   velmora_raster card --rsvg PROGRAM --convert PROGRAM --dir DIR FILE.svg
//     A collectible card as JPEG on the card back's colour: DIR/<stem>~<scale>x~<device>.jpg, authored
//     at the tablet's 120 x 150, 62 x 77 on phones.
//
// Each also takes the cache's options (--cache, --root, --tool); the key covers the subcommand, its
// arguments and the SVG's bytes.
#include "AssetCache.h"
#include "PngRepack.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct Options
{
    std::string command, rsvg, convert, dir, device;
    std::vector<std::string> svgs;
    int scale = 0;
    bool repack = false;
    double ratioNumerator = 1.0, ratioDenominator = 1.0;
    bool ratio = false;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: velmora_raster svg --rsvg PROGRAM --dir DIR [--repack] [--phone-ratio NUM:DEN] FILE.svg...\n"
                 "       velmora_raster background --rsvg PROGRAM --convert PROGRAM --dir DIR --device tablet|phone "
                 "--scale N FILE.svg\n"
                 "       velmora_raster card --rsvg PROGRAM --convert PROGRAM --dir DIR FILE.svg\n"
                 "  with the cache's options: [--cache DIR] [--root TAG=DIR]... [--tool ID]...\n");
    return 2;
}

// A number as the old shell rules printed it with "%.6f" and read it back.
double SixPlaces(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return std::strtod(text, nullptr);
}

// The natural-size rule: the scale on tablets, x 1.29375 on phones (kept to six places).
double Factor(const std::string& device, int scale)
{
    return device == "phone" ? SixPlaces(scale * 1.29375) : scale;
}

// Logical size x factor, rounded half up; at least one pixel when asked.
int Pixels(double logical, double factor, bool atLeastOne)
{
    const int pixels = static_cast<int>(logical * factor + 0.5);
    return atLeastOne && pixels < 1 ? 1 : pixels;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The last ` NAME="digits and dots[px]"` in the tag; empty when there is none.
std::string Attribute(const std::string& tag, const std::string& name)
{
    std::string found;
    const std::string opening = name + "=\"";
    for (std::size_t at = tag.find(opening); at != std::string::npos; at = tag.find(opening, at + 1))
    {
        if (at == 0 || !IsSpace(tag[at - 1]))
            continue;
        std::size_t end = at + opening.size();
        while (end < tag.size() && (std::isdigit(static_cast<unsigned char>(tag[end])) || tag[end] == '.'))
            ++end;
        const std::size_t digits = end;
        if (tag.compare(end, 2, "px") == 0)
            end += 2;
        if (end < tag.size() && tag[end] == '"')
            found = tag.substr(at + opening.size(), digits - at - opening.size());
    }
    return found;
}

// The root element's width and height: the attributes of the first "<svg" tag.
bool NaturalSize(const std::string& path, double& width, double& height, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file)
    {
        error = "cannot read " + path;
        return false;
    }
    const std::string svg = text.str();
    const std::size_t start = svg.find("<svg");
    const std::size_t end = start == std::string::npos ? start : svg.find('>', start);
    const std::string tag = end == std::string::npos ? std::string() : svg.substr(start, end - start + 1);
    const std::string w = Attribute(tag, "width"), h = Attribute(tag, "height");
    if (w.empty() || h.empty())
    {
        error = path + " has no numeric width and height on its root element";
        return false;
    }
    width = std::strtod(w.c_str(), nullptr);
    height = std::strtod(h.c_str(), nullptr);
    return true;
}

std::string Stem(const std::string& svg)
{
    return fs::path(svg).stem().string();
}

// A file beside `path` that no other process writes.
std::string Beside(const std::string& path, const char* extension)
{
    const fs::path p(path);
    return (p.parent_path() / ("." + p.stem().string() + "." + std::to_string(::getpid()) + extension)).string();
}

bool Renamed(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    std::fprintf(stderr, "velmora_raster: cannot rename %s to %s\n", from.c_str(), to.c_str());
    std::remove(from.c_str());
    return false;
}

int Render(const Options& o, const std::string& svg, int width, int height, const std::string& out)
{
    std::vector<std::string> command{o.rsvg};
    if (width > 0)
        command.insert(command.end(), {"--width", std::to_string(width)});
    command.insert(command.end(), {"--height", std::to_string(height), "--format", "png", "--output", out, svg});
    const int status = assetcache::Spawn(command);
    if (status != 0)
        std::fprintf(stderr, "velmora_raster: %s failed on %s\n", o.rsvg.c_str(), svg.c_str());
    return status;
}

struct Picture
{
    std::string device;
    int scale;
    std::string file;
};

// The pictures of `svg` in rasterise order: tablets first, scales 1 to 3.
std::vector<Picture> SvgPictures(const Options& o, const std::string& svg)
{
    std::string stem = Stem(svg);
    std::vector<std::string> devices{"tablet", "phone"};
    for (const char* device : {"tablet", "phone"})
    {
        const std::string suffix = std::string("~") + device;
        if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            devices = {device};
            stem.resize(stem.size() - suffix.size());
        }
    }
    std::vector<Picture> pictures;
    for (const std::string& device : devices)
        for (int scale = 1; scale <= 3; ++scale)
            pictures.push_back({device, scale, o.dir + "/" + stem + "~" + std::to_string(scale) + "x~" + device + ".png"});
    return pictures;
}

int MakeSvg(const Options& o, const std::string& svg, const std::vector<Picture>& pictures)
{
    double width = 0, height = 0;
    std::string error;
    if (!NaturalSize(svg, width, height, error))
    {
        std::fprintf(stderr, "velmora_raster: %s\n", error.c_str());
        return 1;
    }
    for (const Picture& p : pictures)
    {
        double factor = Factor(p.device, p.scale);
        if (o.ratio && p.device == "phone")
            factor = SixPlaces(factor * o.ratioNumerator / o.ratioDenominator);
        const std::string fresh = Beside(p.file, ".png");
        if (const int status = Render(o, svg, Pixels(width, factor, true), Pixels(height, factor, true), fresh); status != 0)
        {
            std::remove(fresh.c_str());
            return status;
        }
        if (o.repack && pngrepack::Rewrite(fresh) == pngrepack::Result::kFailed)
        {
            std::remove(fresh.c_str());
            return 1;
        }
        if (!Renamed(fresh, p.file))
            return 1;
    }
    return 0;
}

// Runs convert over the renderings unless they failed, then removes them and moves its JPEGs, written
// beside their places, into them (or removes them after a failure).
int Encode(const Options& o, int status, const std::vector<std::string>& command, const std::vector<std::string>& renders,
           const std::vector<std::string>& fresh, const std::vector<std::string>& files)
{
    if (status == 0 && (status = assetcache::Spawn(command)) != 0)
        std::fprintf(stderr, "velmora_raster: %s failed on %s\n", o.convert.c_str(), o.svgs.front().c_str());
    for (const std::string& render : renders)
        std::remove(render.c_str());
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (status != 0)
            std::remove(fresh[i].c_str());
        else if (!Renamed(fresh[i], files[i]))
            status = 1;
    return status;
}

struct Aspect
{
    const char* device;
    const char* name;
    int width, height;  // logical screen size
};

constexpr Aspect kAspects[] = {
    {"tablet", "ar43", 1024, 768},   {"tablet", "ar32", 1152, 768},   {"tablet", "ar169", 1366, 768},
    {"phone", "ar169", 569, 320},    {"phone", "ar1859", 658, 320},   {"phone", "ar1959", 693, 320},
};

std::vector<std::string> BackgroundPictures(const Options& o)
{
    std::vector<std::string> files;
    for (const Aspect& a : kAspects)
        if (o.device == a.device)
            files.push_back(o.dir + "/" + Stem(o.svgs.front()) + "~" + a.name + "~" + std::to_string(o.scale) + "x~" + o.device +
                            ".jpg");
    return files;
}

// Every aspect of a device has the same height, so one rendering serves all their crops, each
// written by the same convert process.
int MakeBackground(const Options& o, const std::vector<std::string>& files)
{
    const double factor = Factor(o.device, o.scale);
    const std::string full = Beside(files.front(), ".png");
    std::vector<std::string> command{o.convert, full, "-gravity", "center", "-quality", "88"};
    std::vector<std::string> fresh;
    std::size_t index = 0;
    int height = 0;
    for (const Aspect& a : kAspects)
        if (o.device == a.device)
        {
            height = Pixels(a.height, factor, false);
            fresh.push_back(Beside(files[index++], ".jpg"));
            const std::string crop = std::to_string(Pixels(a.width, factor, false)) + "x" + std::to_string(height) + "+0+0";
            command.insert(command.end(), {"(", "+clone", "-crop", crop, "+repage", "-write", fresh.back(), "+delete", ")"});
        }
    command.push_back("null:");
    return Encode(o, Render(o, o.svgs.front(), 0, height, full), command, {full}, fresh, files);
}

// A card's sizes: the tablet's, then the phone's, in logical units.
constexpr struct
{
    const char* device;
    int width, height;
} kCardSizes[] = {{"tablet", 120, 150}, {"phone", 62, 77}};

std::vector<std::string> CardPictures(const Options& o)
{
    std::vector<std::string> files;
    for (const auto& size : kCardSizes)
        for (int scale = 1; scale <= 3; ++scale)
            files.push_back(o.dir + "/" + Stem(o.svgs.front()) + "~" + std::to_string(scale) + "x~" + size.device + ".jpg");
    return files;
}

// Six renderings, flattened onto the card back's colour and encoded by one convert process.
int MakeCard(const Options& o, const std::vector<std::string>& files)
{
    std::vector<std::string> renders, fresh;
    std::vector<std::string> command{o.convert, "-background", "#1B2A40", "-quality", "90"};
    int status = 0;
    std::size_t index = 0;
    for (const auto& size : kCardSizes)
        for (int scale = 1; scale <= 3 && status == 0; ++scale, ++index)
        {
            const double factor = Factor(size.device, scale);
            renders.push_back(Beside(files[index], ".png"));
            fresh.push_back(Beside(files[index], ".jpg"));
            status = Render(o, o.svgs.front(), Pixels(size.width, factor, false), Pixels(size.height, factor, false),
                            renders.back());
            if (index + 1 < files.size())
                command.insert(command.end(), {"(", renders.back(), "-flatten", "-write", fresh.back(), "+delete", ")"});
            else
                command.insert(command.end(), {renders.back(), "-flatten", fresh.back()});
        }
    return Encode(o, status, command, renders, fresh, files);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    Options o;
    o.command = argv[1];
    assetcache::Step step;
    step.words.push_back(o.command);
    for (int i = 2; i < argc;)
    {
        if (assetcache::ParseOption(argc, argv, i, step))
            continue;
        const std::string arg = argv[i];
        step.words.push_back(arg);
        const bool hasValue = i + 1 < argc;
        if (arg == "--repack")
            o.repack = true;
        else if (hasValue && (arg == "--rsvg" || arg == "--convert" || arg == "--dir" || arg == "--device" ||
                              arg == "--scale" || arg == "--phone-ratio"))
        {
            const std::string value = argv[++i];
            step.words.push_back(value);
            if (arg == "--rsvg")
                o.rsvg = value;
            else if (arg == "--convert")
                o.convert = value;
            else if (arg == "--dir")
                o.dir = value;
            else if (arg == "--device")
                o.device = value;
            else if (arg == "--scale")
                o.scale = std::atoi(value.c_str());
            else
            {
                char* end = nullptr;
                o.ratioNumerator = std::strtod(value.c_str(), &end);
                o.ratioDenominator = *end == ':' ? std::strtod(end + 1, nullptr) : 0.0;
                o.ratio = true;
            }
        }
        else if (arg[0] != '-')
            o.svgs.push_back(arg);
        else
            return Usage();
        ++i;
    }
    if (!step.outputs.empty() || o.svgs.empty() || o.rsvg.empty() || o.dir.empty() ||
        (o.ratio && !(o.ratioDenominator > 0)))
        return Usage();
    step.inputs = o.svgs;
    std::error_code ec;
    fs::create_directories(o.dir, ec);

    if (o.command == "svg")
    {
        std::vector<std::vector<Picture>> pictures;
        for (const std::string& svg : o.svgs)
        {
            pictures.push_back(SvgPictures(o, svg));
            for (const Picture& p : pictures.back())
                step.outputs.push_back(p.file);
        }
        return assetcache::Run(step, "velmora_raster", [&] {
            int status = 0;
            for (std::size_t i = 0; i < o.svgs.size() && status == 0; ++i)
                status = MakeSvg(o, o.svgs[i], pictures[i]);
            return status;
        });
    }
    if (o.convert.empty() || o.svgs.size() != 1)
        return Usage();
    if (o.command == "background")
    {
        if ((o.device != "tablet" && o.device != "phone") || o.scale < 1)
            return Usage();
        step.outputs = BackgroundPictures(o);
        return assetcache::Run(step, "velmora_raster", [&] { return MakeBackground(o, step.outputs); });
    }
    if (o.command == "card")
    {
        step.outputs = CardPictures(o);
        return assetcache::Run(step, "velmora_raster", [&] { return MakeCard(o, step.outputs); });
    }
    return Usage();
}
