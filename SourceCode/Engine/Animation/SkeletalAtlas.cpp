/*
 * Turns atlas text into pages and regions, has a loader fetch the page images, and works out each
 * region's texture coordinates. Parsing is one pass that remembers the current page and region.
 * Loading follows once all text is read, and coordinates come last because a loader may correct a
 * page's size. The atlas owns its pages and regions and hands the textures back to the same loader
 * on destruction, so the loader must outlive it.
 */
#include "SkeletalAtlas.h"

#include "QNLog.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>

namespace skel
{

// The set remembers every text already reported. The lock covers both the set and the write, so
// threads parsing at once report a text only once between them.
void LogUnsupported(const std::string& what)
{
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    if (told.insert(what).second)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "skeletal runtime: %s is not supported and ignored",
                                       what.c_str());
}

namespace
{

// Stripping \r too lets files with Windows line ends parse. A line of blanks comes back empty and
// so counts as a separator.
std::string Trim(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Up to four comma-separated integers, each kept within a sane pixel range; answers how many.
int ReadInts(const std::string& value, int out[4])
{
    int count = 0;
    const char* p = value.c_str();
    while (*p && count < 4)
    {
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        // No number starts here: stop and keep what was read, so `true` gives 0 numbers and `12,
        // x` gives 1.
        if (end == p)
            break;
        // strtol pins an overflowing number to the limits of long, so the clamp covers that case
        // and the narrowing to int loses nothing.
        out[count++] = static_cast<int>(std::clamp(n, -1000000L, 1000000L));
        p = end;
        while (*p == ',' || *p == ' ' || *p == '\t')
            ++p;
    }
    return count;
}

}  // namespace

Atlas::Atlas(const char* text, std::size_t length, const std::string& directory, TextureLoader* loader)
    : _loader(loader)
{
    std::istringstream in(std::string(text ? text : "", text ? length : 0));
    std::string line;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    while (std::getline(in, line))
    {
        std::string trimmed = Trim(line);
        if (trimmed.empty())
        {
            // A blank line ends the page; the next line with text names a new one, even if it
            // holds a colon.
            page = nullptr;
            region = nullptr;
            continue;
        }
        std::size_t colon = trimmed.find(':');
        if (!page)
        {
            // Held by pointer, so `page`, `region` and each region's link to its page stay valid
            // while the vectors grow.
            _pages.push_back(std::make_unique<AtlasPage>());
            page = _pages.back().get();
            page->name = trimmed;
            region = nullptr;
            continue;
        }
        if (colon == std::string::npos)
        {
            _regions.push_back(std::make_unique<AtlasRegion>());
            region = _regions.back().get();
            region->name = trimmed;
            region->page = page;
            continue;
        }
        std::string key = Trim(trimmed.substr(0, colon));
        std::string value = Trim(trimmed.substr(colon + 1));
        int v[4] = {0, 0, 0, 0};
        int n = ReadInts(value, v);
        if (!region)
        {
            if (key == "size" && n == 2)
            {
                page->width = std::max(0, v[0]);
                page->height = std::max(0, v[1]);
            }
            else if (key != "format" && key != "filter" && key != "repeat" && key != "pma")
                LogUnsupported("atlas page field \"" + key + "\"");
            continue;
        }
        // Except for `rotate`, a known key with the wrong count of numbers matches no branch: it
        // is logged and the region keeps its values.
        if (key == "rotate")
            region->rotate = value == "true" || value == "90";
        else if (key == "xy" && n == 2)
            region->x = v[0], region->y = v[1];
        else if (key == "size" && n == 2)
            region->width = std::max(0, v[0]), region->height = std::max(0, v[1]);
        else if (key == "bounds" && n == 4)
            region->x = v[0], region->y = v[1], region->width = std::max(0, v[2]), region->height = std::max(0, v[3]);
        else if (key == "orig" && n == 2)
            region->originalWidth = std::max(0, v[0]), region->originalHeight = std::max(0, v[1]);
        else if (key == "offset" && n == 2)
            region->offsetX = static_cast<float>(v[0]), region->offsetY = static_cast<float>(v[1]);
        else if (key == "offsets" && n == 4)
            region->offsetX = static_cast<float>(v[0]), region->offsetY = static_cast<float>(v[1]),
            region->originalWidth = std::max(0, v[2]), region->originalHeight = std::max(0, v[3]);
        else if (key == "index" && n == 1)
            region->index = v[0];
        else
            LogUnsupported("atlas region field \"" + key + "\"");
    }

    for (auto& p : _pages)
        if (_loader)
            _loader->LoadPage(*p, directory.empty() ? p->name : directory + "/" + p->name);

    for (auto& r : _regions)
    {
        // No original size means nothing was trimmed, so the stored size serves as both.
        if (r->originalWidth == 0 && r->originalHeight == 0)
        {
            r->originalWidth = r->width;
            r->originalHeight = r->height;
        }
        float pw = static_cast<float>(r->page->width), ph = static_cast<float>(r->page->height);
        // Without a page size there is nothing to divide by, and the coordinates stay 0.
        if (pw <= 0.0f || ph <= 0.0f)
            continue;
        // A rotated region occupies height x width pixels of the page.
        float sw = static_cast<float>(r->rotate ? r->height : r->width);
        // Size 30,40 at xy 10,20, rotated on a 100 x 200 page: sw is 40 and sh 30, so u runs from
        // 0.1 to 0.5 and v from 0.1 to 0.25.
        float sh = static_cast<float>(r->rotate ? r->width : r->height);
        r->u = r->x / pw;
        r->v = r->y / ph;
        r->u2 = (r->x + sw) / pw;
        r->v2 = (r->y + sh) / ph;
    }
}

Atlas::~Atlas()
{
    if (!_loader)
        return;
    for (auto& page : _pages)
        if (page->texture)
            _loader->UnloadPage(page->texture);
}

std::unique_ptr<Atlas> Atlas::FromFile(const std::string& path, TextureLoader* loader)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string directory;
    // Page images are looked up beside the atlas: `a/b.atlas` with page `p.png` asks the loader
    // for `a/p.png`.
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        directory = path.substr(0, slash);
    return std::make_unique<Atlas>(text.data(), text.size(), directory, loader);
}

const AtlasRegion* Atlas::FindRegion(const std::string& name) const
{
    // A linear search in file order, so the first of several regions with one name wins. The
    // pointer is good while the atlas lives.
    for (const auto& region : _regions)
        if (region->name == name)
            return region.get();
    return nullptr;
}

}  // namespace skel
