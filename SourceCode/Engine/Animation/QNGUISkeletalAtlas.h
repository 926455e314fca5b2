#pragma once

#include "SkeletalAtlas.h"

#include <memory>
#include <string>

// A skeletal atlas read through the engine's files, whose pages are engine textures: pinned while
// the atlas lives, so no purge at a screen switch deletes them under a skeleton. A purge lets the
// pixels of a page no component holds go; its next draw reads them again.
class _QNGUISkeletalAtlas : public skel::TextureLoader
{
public:
    ~_QNGUISkeletalAtlas() override;

    // "<name>~<1x|2x|3x>~<tablet|phone>.atlas" from the packaged assets or the downloads, as the
    // resource packs place it; false (nothing kept) when it is missing or has no page.
    bool Load(const char* atlasName);
    // The file name Load reads for this device.
    static std::string FileName(const char* atlasName);

    void LoadPage(skel::AtlasPage& page, const std::string& path) override;
    void UnloadPage(void* texture) override;

    const skel::Atlas* GetAtlas() const { return _atlas.get(); }
    int GetLocation() const { return _location; }

private:
    std::unique_ptr<skel::Atlas> _atlas;
    int _location = 0;
};
