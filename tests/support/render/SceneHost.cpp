/*
 * Builds the surroundings a component tree needs to be drawn in a test, and takes them down again.
 * Much of that is global: the device profile, the texture folders and manager, and the logical
 * screen, so two of these hosts should not live at once. A test adds components under the root,
 * calls Frame to update and draw them, then reads pixels or compares with a reference.
 */
#include <gtest/gtest.h>

#include "SceneHost.h"

#include "QNFont.h"
#include "TextFit.h"
#include "TiXml.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <set>

std::string SceneHost::AssetDir()
{
    // getenv gives null for an unset variable, from which no std::string can be built.
    const char* dir = std::getenv("VELMORA_ASSET_DIR");
    return dir ? dir : "";
}

SceneHost::SceneHost(int logicalWidth, int logicalHeight, bool tablet, int scale) : _scale(scale)
{
    // The profile is set and classified before anything else is made, so what follows is created
    // under it. The root comes last, once renderer, textures and screen size are in place.
    DeviceProfile profile;
    std::string error;
    MakeDeviceProfile(tablet ? "tablet" : "phone", scale, "", profile, error);
    SetDeviceProfile(profile);
    ClassifyDevice();
    _host = std::make_unique<RenderHost>(logicalWidth, logicalHeight, static_cast<float>(scale));
    _QNTexture2D::SetFolders({AssetDir(), ::testing::TempDir(), ::testing::TempDir()});
    _textures = std::make_unique<_QNTextureManager>();
    g_QNTextureManager = _textures.get();
    _QNGUIComponent::SetScreen(static_cast<float>(logicalWidth), static_cast<float>(logicalHeight),
                               static_cast<float>(scale));
    _root = std::make_unique<_QNGUIComponent>();
    _root->SetSize(static_cast<float>(logicalWidth), static_cast<float>(logicalHeight));
}

SceneHost::~SceneHost()
{
    // Taken down in reverse: components before the textures, textures before the renderer and its
    // surface. The default profile is then put back, so the next test does not inherit this one's
    // device.
    _root.reset();
    g_QNTextureManager = nullptr;
    _textures.reset();
    _host.reset();
    SetDeviceProfile(DefaultDeviceProfile());
    ClassifyDevice();
}

void SceneHost::Frame(float seconds)
{
    // Updated before drawing, so the frame shows the state after `seconds` have passed.
    _root->Update(seconds);
    _host->Clear(0, 0, 0, 1);
    _root->Draw();
    glFlush();
}

::testing::AssertionResult SceneHost::Matches(const std::string& folder, const std::string& name, int tolerance,
                                              int maxBadPixels)
{
    // The scene's own tree is checked in the language runs (the English ones draw the engine's
    // galleries, some of whose samples overflow on purpose).
    if (InLanguageRun())
        if (::testing::AssertionResult fits = AllTextsFit({_root.get()}); !fits)
        {
            ReportTextFit(folder + "/" + name, fits);
            return fits;
        }
    return MatchesReference(_host->Pixels(), _host->PixelWidth(), _host->PixelHeight(), folder, name, tolerance,
                            maxBadPixels);
}

bool SceneHost::LoadBakedFonts()
{
    TiXmlDocument glyphs;
    if (!glyphs.LoadFile((AssetDir() + "/ui_glyph_data.xml").c_str()) || !glyphs.RootElement())
        return false;
    std::set<std::string> pages;
    // Several fonts may share a page; the set lets each atlas load once. An atlas "main" at scale
    // 2 loads "main~2x.xml". The pages come before LoadFontsFrom, which builds the fonts from the
    // same document.
    for (const TiXmlElement* font = glyphs.RootElement()->FirstChildElement("font"); font;
         font = font->NextSiblingElement("font"))
        if (const char* atlas = font->Attribute("atlas"); atlas && pages.insert(atlas).second)
            _textures->LoadAtlas((std::string(atlas) + "~" + std::to_string(_scale) + "x.xml").c_str(), 1);
    LoadFontsFrom(*glyphs.RootElement(), 1);
    return true;
}
