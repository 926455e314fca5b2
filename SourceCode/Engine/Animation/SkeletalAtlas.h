#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Our own skeletal runtime. What it reads and does (anything else in a file is ignored and logged
// once per kind):
// - text atlases: pages ("size", "format", "filter", "repeat", "pma") and regions ("rotate", "xy",
//   "size", "orig", "offset", "index", or "bounds"/"offsets");
// - skeleton JSON: bones (translation, rotation, scale, shear; normal transform mode), slots (colour,
//   dark colour, setup attachment, blend normal/additive/multiply/screen), the default skin with
//   region, unweighted mesh and clipping attachments, and animations with rotate, translate and scale
//   timelines of bones and colour and attachment timelines of slots (linear or stepped keys);
// - an animation state with tracks, queueing after a delay, a default cross-fade, time scales and
//   listener events (start, interrupt, end, complete, dispose);
// - clipping of triangles to a convex polygon.
namespace skel
{

class TextureLoader;

struct AtlasPage
{
    std::string name;  // the image file named by the atlas
    int width = 0, height = 0;
    void* texture = nullptr;  // the renderer's texture, set by the texture loader
};

struct AtlasRegion
{
    std::string name;
    AtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // in the page, pixels (upright extent)
    float u = 0, v = 0, u2 = 0, v2 = 0;
    bool rotate = false;  // stored turned clockwise by 90 degrees
    float offsetX = 0, offsetY = 0;  // of the stored rectangle inside the original image, y up
    int originalWidth = 0, originalHeight = 0;
    int index = -1;
};

// Hooks through which an atlas asks the engine for its page images.
class TextureLoader
{
public:
    virtual ~TextureLoader() = default;
    // Sets the page's texture (and may correct its size); `path` is the page name as the file has it.
    virtual void LoadPage(AtlasPage& page, const std::string& path) = 0;
    virtual void UnloadPage(void* texture) = 0;
};

class Atlas
{
public:
    // Parses atlas text; every page is handed to the loader (when there is one) as it is read.
    Atlas(const char* text, std::size_t length, const std::string& directory, TextureLoader* loader);
    // Unloads the page textures through the loader.
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Null when the file cannot be read.
    static std::unique_ptr<Atlas> FromFile(const std::string& path, TextureLoader* loader);

    const AtlasRegion* FindRegion(const std::string& name) const;
    const std::vector<std::unique_ptr<AtlasPage>>& GetPages() const { return _pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& GetRegions() const { return _regions; }

private:
    std::vector<std::unique_ptr<AtlasPage>> _pages;
    std::vector<std::unique_ptr<AtlasRegion>> _regions;
    TextureLoader* _loader;
};

// Logs a message once per distinct text (what a file holds that the runtime does not do).
void LogUnsupported(const std::string& what);

}  // namespace skel
