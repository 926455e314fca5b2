// Parses arbitrary bytes as a skeletal text atlas (pages sized by a loader as the engine's would)
// and places a region attachment on every region found.
#include "SkeletalAtlas.h"
#include "SkeletonData.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

struct SizingLoader : skel::TextureLoader
{
    void LoadPage(skel::AtlasPage& page, const std::string& path) override
    {
        page.texture = this;
        page.width = static_cast<int>(path.size() % 3) * 128;  // 0 (no image), 128 or 256 pixels
        page.height = page.width;
    }
    void UnloadPage(void* texture) override
    {
        if (texture != this)
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SizingLoader loader;
    skel::Atlas atlas(reinterpret_cast<const char*>(data), size, "dir", &loader);
    for (const auto& region : atlas.GetRegions())
    {
        if (atlas.FindRegion(region->name) == nullptr || region->page == nullptr)
            std::abort();
        skel::RegionAttachment attachment(region->name);
        attachment.width = 10;
        attachment.height = 10;
        attachment.Setup(region.get());
        if (!std::isfinite(attachment.GetUVs()[0]))
            std::abort();
    }
    return 0;
}
