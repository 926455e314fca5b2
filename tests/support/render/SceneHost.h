#pragma once

#include "DeviceClass.h"
#include "QNGUIComponent.h"
#include "QNTextureManager.h"
#include "RenderHost.h"

#include <memory>
#include <string>

// A headless frame for component trees: a device profile, the renderer, a texture manager over the
// built assets (VELMORA_ASSET_DIR) and a root component filling the logical screen.
// The default profile is a 1x tablet, so one logical unit is one pixel.
class SceneHost
{
public:
    SceneHost(int logicalWidth, int logicalHeight, bool tablet = true, int scale = 1);
    ~SceneHost();

    bool Ok() const { return _host->Ok(); }
    const std::string& Error() const { return _host->Error(); }
    _QNGUIComponent& Root() { return *_root; }
    _QNTextureManager& Textures() { return *_textures; }
    RenderHost& Render() { return *_host; }

    // One update (dt seconds) and one draw of the root over an opaque black frame.
    void Frame(float seconds = 0.0f);
    std::vector<std::uint8_t> Pixels() { return _host->Pixels(); }
    std::vector<int> Pixel(int x, int y) { return _host->Pixel(x, y); }
    ::testing::AssertionResult Matches(const std::string& folder, const std::string& name, int tolerance = 3,
                                       int maxBadPixels = 0);
    // The baked sprite fonts of the host's scale, as the GUI root loads them: every page the glyph
    // document names, then the fonts. False without the document.
    bool LoadBakedFonts();

    static std::string AssetDir();

private:
    std::unique_ptr<RenderHost> _host;
    std::unique_ptr<_QNTextureManager> _textures;
    std::unique_ptr<_QNGUIComponent> _root;
    int _scale = 1;
};
