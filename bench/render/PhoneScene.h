#pragma once

#include "DeviceClass.h"
#include "HeadlessSurface.h"
#include "QNFont.h"
#include "QNGUIComponent.h"
#include "QNRenderer.h"
#include "QNTextureManager.h"
#include "TiXml.h"

#include <cstdlib>
#include <memory>
#include <string>

// The default phone's headless frame for the drawing benchmarks: a 1334 x 750 surface, the renderer
// with its viewport, a texture manager over the built assets with one atlas loaded, and a root
// component filling the logical screen. `started` is false without a headless context.
// The including target defines VELMORA_BENCH_ASSETS, the asset folder of its build.
struct PhoneScene
{
    HeadlessSurface surface;
    std::unique_ptr<_QNRenderer> renderer;
    std::unique_ptr<_QNTextureManager> textures;
    std::unique_ptr<_QNGUIComponent> root;
    bool started = false;

    explicit PhoneScene(const char* atlas)
    {
        SetDeviceProfile(DefaultDeviceProfile());
        ClassifyDevice();
        ScreenSize logical = GetLogicalScreenSize();
        float scale = GetUIScale();
        if (!surface.Create(1334, 750))
            return;
        renderer = std::make_unique<_QNRenderer>();
        g_QNRenderer = renderer.get();
        renderer->SetViewport(0, 0, logical.longSide * scale, logical.shortSide * scale, scale);
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        _QNTexture2D::SetFolders({assets ? assets : VELMORA_BENCH_ASSETS, "", ""});
        textures = std::make_unique<_QNTextureManager>();
        g_QNTextureManager = textures.get();
        textures->LoadAtlas(atlas, 1);
        _QNGUIComponent::SetScreen(logical.longSide, logical.shortSide, scale);
        root = std::make_unique<_QNGUIComponent>();
        root->SetSize(logical.longSide, logical.shortSide);
        started = true;
    }

    // The baked sprite fonts at 2x, as the GUI root loads them: every page the glyph document
    // names (those not loaded yet), then the fonts. False without the document or font "1".
    bool LoadBakedFonts()
    {
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        TiXmlDocument glyphs;
        if (!glyphs.LoadFile((std::string(assets ? assets : VELMORA_BENCH_ASSETS) + "/ui_glyph_data.xml").c_str()) ||
            !glyphs.RootElement())
            return false;
        for (const TiXmlElement* font = glyphs.RootElement()->FirstChildElement("font"); font;
             font = font->NextSiblingElement("font"))
        {
            const std::string page = std::string(font->Attribute("atlas") ? font->Attribute("atlas") : "") + "~2x";
            if (!textures->FindAtlasContaining(page.c_str()))
                textures->LoadAtlas((page + ".xml").c_str(), 1);
        }
        LoadFontsFrom(*glyphs.RootElement(), 1);
        return FindFont("1") != nullptr;
    }

    ~PhoneScene()
    {
        root.reset();
        g_QNTextureManager = nullptr;
        textures.reset();
        g_QNRenderer = nullptr;
        renderer.reset();
    }
};
