/*
 * Loads the atlas made for the device's class and ties its pages to engine textures. Load settles
 * where the files are, then builds the atlas with this object as page loader, and LoadPage looks
 * for the images in that same place.
 */
#include "QNGUISkeletalAtlas.h"

#include "DeviceClass.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNResourceManager.h"
#include "QNTextureManager.h"

_QNGUISkeletalAtlas::~_QNGUISkeletalAtlas()
{
    _atlas.reset();  // unloads the pages while this loader still exists
}

std::string _QNGUISkeletalAtlas::FileName(const char* atlasName)
{
    std::string name = atlasName ? atlasName : "";
    // 3x is tested first and wins if both flags are set. "hero" on a 2x phone gives
    // "hero~2x~phone.atlas".
    if (DeviceClassFlags & kDeviceClassScale3x)
        name += "~3x";
    else if (DeviceClassFlags & kDeviceClassScale2x)
        name += "~2x";
    else
        name += "~1x";
    name += (DeviceClassFlags & kDeviceClassTablet) ? "~tablet" : "~phone";
    return name + ".atlas";
}

bool _QNGUISkeletalAtlas::Load(const char* atlasName)
{
    // Comes before the checks, so a failed call leaves no earlier atlas behind.
    _atlas.reset();
    if (!atlasName || !*atlasName || !g_QNFileManager)
        return false;
    const std::string file = FileName(atlasName);
    // Must be set before the atlas is built, because LoadPage reads it. Without a resource manager
    // the packaged assets are assumed.
    _location = g_QNResourceManager ? g_QNResourceManager->GetFileLocation(file) : _QNFileManager::kLocationAssets;
    if (_location == _QNFileManager::kLocationAssets)
    {
        unsigned char* bytes = nullptr;
        size_t length = 0;
        if (g_QNFileManager->LoadAssetData(file.c_str(), bytes, length))
        {
            _atlas = std::make_unique<skel::Atlas>(reinterpret_cast<const char*>(bytes), length, std::string(), this);
            std::free(bytes);
        }
    }
    else if (_location == _QNFileManager::kLocationDownloads && _QNFileManager::IsSafeName(file.c_str()))
    {
        const QNOwnedText folder = g_QNFileManager->GetDownloadsPath();
        _atlas = skel::Atlas::FromFile(std::string(folder.get()) + "/" + file, this);
    }
    if (!_atlas || _atlas->GetPages().empty())
    {
        _atlas.reset();
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "skeletal atlas %s: missing or without a page", file.c_str());
        return false;
    }
    return true;
}

void _QNGUISkeletalAtlas::LoadPage(skel::AtlasPage& page, const std::string& path)
{
    if (!g_QNTextureManager)
        return;
    // Only the last part of the path is used: "pages/hero.png" becomes "hero.png".
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    _QNTexture2D* texture = g_QNTextureManager->GetTexture(name.c_str(), _location, true);
    // A page without an image is logged but does not make Load fail, which only asks that the
    // atlas has pages.
    if (!texture)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "skeletal atlas page %s: no image", name.c_str());
        return;
    }
    // The pin joins the texture's other marks (premultiplied, font) instead of replacing them. The
    // atlas lives for the run, its pixels only while a component shows the page (it holds it).
    texture->SetFlag(_QNTexture2D::kPinned | _QNTexture2D::kPixelsOnDemand, true);
    // If the same texture came back, releasing it here would clear the flags just set.
    if (page.texture && page.texture != texture)
        UnloadPage(page.texture);
    page.texture = texture;
    page.width = static_cast<int>(texture->GetContentWidth());
    page.height = static_cast<int>(texture->GetContentHeight());
}

// Clears the two flags LoadPage set and leaves the texture's others alone; the pointer must be one
// that LoadPage stored.
void _QNGUISkeletalAtlas::UnloadPage(void* texture)
{
    // Without the texture manager its textures are gone already.
    if (texture && g_QNTextureManager)
        static_cast<_QNTexture2D*>(texture)->SetFlag(_QNTexture2D::kPinned | _QNTexture2D::kPixelsOnDemand, false);
}
