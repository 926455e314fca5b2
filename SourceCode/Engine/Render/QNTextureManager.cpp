#include "QNTextureManager.h"

#include "DeviceClass.h"
#include "QNLog.h"
#include "QNRenderer.h"
#include "QNResourcePack.h"
#include "TiXml.h"

#include <GLES2/gl2.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

_QNTextureManager* g_QNTextureManager = nullptr;

namespace {

std::string BaseName(const std::string& name)
{
    return name.substr(0, name.find_first_of("~."));
}

bool IsAtlasFile(const std::string& name)
{
    return name.find("atlas_") != std::string::npos && name.find(".xml") != std::string::npos;
}

// An atlas document made for another device ("atlas_x~3x.xml" on a 2x device): each device loads
// only its own variant, as the image look-up picks the device's variant of a picture.
bool IsOtherDeviceVariant(const std::string& name)
{
    std::string base = name.substr(0, name.rfind('.'));
    std::size_t at = base.find('~');
    while (at != std::string::npos)
    {
        std::size_t next = base.find('~', at + 1);
        std::string piece = base.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        std::string own;
        if (piece == "1x" || piece == "2x" || piece == "3x")
            own = GetScaleSuffix();
        else if (piece == "phone" || piece == "tablet")
            own = GetDeviceSuffix();
        else if (piece.compare(0, 2, "ar") == 0)
            own = GetAspectSuffix();
        else
            continue;
        if (!own.empty() && piece != own)
            return true;
    }
    return false;
}

std::string FolderOf(int location)
{
    const _QNTextureFolders& folders = _QNTexture2D::GetFolders();
    if (location == 2)
        return folders.caches;
    if (location == 3)
        return folders.downloads;
    return folders.assets + "/images";
}

}  // namespace

_QNTextureManager::_QNTextureManager()
{
#ifdef __GLIBC__
    // A software GL keeps each picture in one large block of process memory. glibc would raise its
    // mapping threshold past a picture's size once the first one is freed, and later pictures would
    // then sit in the heap, whose holes it cannot give back; a fixed threshold keeps every picture
    // in a mapping of its own, returned to the system when the picture goes.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

_QNTextureManager::~_QNTextureManager()
{
    for (auto& [name, texture] : _textures)
        delete texture;
    for (_QNTexture2D* texture : _retired)
        delete texture;
    for (auto& [atlas, page] : _retiredAtlases)
        if (!_retired.count(page))
            delete page;
}

int _QNTextureManager::Resolve(int location, const std::string& name) const
{
    if (location != 0)
        return location;
    return _resolver ? _resolver(BaseName(name)) : 1;
}

_QNTexture2D* _QNTextureManager::GetTexture(const char* name, int location, bool smooth)
{
    if (!name || !*name)
        return nullptr;
    auto it = _textures.find(name);
    _QNTexture2D* texture = nullptr;
    if (it != _textures.end())
    {
        texture = it->second;
    }
    else
    {
        std::lock_guard<std::mutex> guard(_lock);
        texture = new _QNTexture2D();
        if (!texture->LoadImage(name, location, smooth))
        {
            delete texture;
            return nullptr;
        }
        _textures[name] = texture;
    }
    texture->SetFlag(_QNTexture2D::kUnused, false);
    return texture;
}

_QNImageRef _QNTextureManager::GetImage(const char* name, int location, bool smooth, bool useAtlas)
{
    _QNImageRef ref;
    if (!name || !*name)
        return ref;
    if (useAtlas)
    {
        auto it = _spriteIndex.find(name);
        if (it != _spriteIndex.end())
        {
            _QNTextureAtlas* atlas = it->second->atlas;
            const std::string& page = atlas->GetImagePath();
            ref.texture = GetTexture(page.c_str(), Resolve(atlas->GetLocation(), page), true);
            ref.sprite = ref.texture ? it->second : nullptr;
            return ref;
        }
    }
    ref.texture = GetTexture(name, Resolve(location, name), smooth);
    return ref;
}

void _QNTextureManager::LoadAtlases(const std::vector<_QNResourcePack*>& packs)
{
    std::vector<_QNResourcePack*> taken;
    for (_QNResourcePack* pack : packs)
    {
        if (!pack || !pack->HasFlag(_QNResourcePack::kHasAtlases))
            continue;
        if (pack->HasFlag(_QNResourcePack::kNotValid) && !pack->HasFlag(_QNResourcePack::kListed))
            continue;
        if (!pack->HasFlag(_QNResourcePack::kReloadWanted) && _started)
            continue;
        pack->SetFlag(_QNResourcePack::kReloadWanted, false);
        taken.push_back(pack);
    }
    if (taken.empty())
        return;
    _started = true;
    for (_QNResourcePack* pack : taken)
    {
        int location = pack->HasFlag(_QNResourcePack::kNotValid) ? 1 : pack->GetLocation();
        for (const auto& [file, digest] : pack->GetFiles())  // ascending name order
            if (IsAtlasFile(file) && !IsOtherDeviceVariant(file))
                ReadAtlas(file.c_str(), location);
    }
    RebuildIndex();  // once for the whole scan: the index holds every sprite of every atlas
}

void _QNTextureManager::LoadAtlas(const char* fileName, int location)
{
    if (ReadAtlas(fileName, location))
        RebuildIndex();
}

bool _QNTextureManager::ReadAtlas(const char* fileName, int location)
{
    if (!fileName || !*fileName)
        return false;
    std::string name = fileName;
    if (name.find("..") != std::string::npos || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    std::string path = FolderOf(Resolve(location, name)) + "/" + name;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str()))
        return false;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root || root->ValueStr() != "TextureAtlas")
        return false;
    auto old = _atlases.find(fileName);
    if (old != _atlases.end())
    {
        _QNTexture2D* page = nullptr;
        auto cached = _textures.find(old->second->GetImagePath());
        if (cached != _textures.end())
        {
            page = cached->second;
            _retired.insert(page);
            _textures.erase(cached);
        }
        _retiredAtlases.emplace_back(std::move(old->second), page);
        _atlases.erase(old);
    }
    auto atlas = std::make_unique<_QNTextureAtlas>(location);
    atlas->Read(*root);
    _atlases[fileName] = std::move(atlas);
    return true;
}

void _QNTextureManager::RebuildIndex()
{
    _spriteIndex.clear();
    for (auto& [file, atlas] : _atlases)
        for (auto& [name, sprite] : atlas->GetSprites())
            _spriteIndex.emplace(name, sprite.get());  // the first atlas of a name wins
}

_QNTextureAtlas* _QNTextureManager::FindAtlasContaining(const char* text) const
{
    if (!text)
        return nullptr;
    for (auto& [file, atlas] : _atlases)
        if (file.find(text) != std::string::npos)
            return atlas.get();
    return nullptr;
}

_QNAtlasSprite* _QNTextureManager::FindSprite(const std::string& name) const
{
    auto it = _spriteIndex.find(name);
    return it == _spriteIndex.end() ? nullptr : it->second;
}

void _QNTextureManager::BindTexture(const _QNTexture2D* texture)
{
    _QNRenderer::GLState().BindTexture(texture ? texture->GetName() : 0);
}

void _QNTextureManager::MarkAllUnused()
{
    for (auto& [name, texture] : _textures)
        texture->SetFlag(_QNTexture2D::kUnused, true);
}

void _QNTextureManager::PurgeUnused()
{
    std::lock_guard<std::mutex> guard(_lock);
    const std::size_t before = _QNTexture2D::LiveBytes();
    for (auto it = _textures.begin(); it != _textures.end();)
    {
        _QNTexture2D* texture = it->second;
        // A texture a live component still shows is kept even when no one asked for it again.
        const bool idle = texture->HasFlag(_QNTexture2D::kUnused) && texture->Holds() == 0;
        if (idle && !texture->HasFlag(_QNTexture2D::kPinned))
        {
            _retired.insert(texture);
            it = _textures.erase(it);
            continue;
        }
        // Its owner keeps the object for the run, but not the pixels nothing shows.
        if (idle && texture->HasFlag(_QNTexture2D::kPixelsOnDemand))
            texture->ReleasePixels();
        ++it;
    }
    DeleteRetired();
#ifdef __GLIBC__
    // A software GL keeps pictures in process memory; what the old screen's pictures took goes back
    // to the system rather than staying in the heap, where no later picture may fit it.
    if (_QNTexture2D::LiveBytes() < before)
        malloc_trim(0);
#endif
    if (_QNLog::Instance().IsDebug())
    {
        std::string large;
        for (const auto& [name, texture] : _textures)
            if (texture->IsDecoded() && texture->GetPixelWidth() * texture->GetPixelHeight() >= 256 * 1024)
                large += " " + name;
        _QNLog::Instance().Debug("textures after the purge: %zu kept, %.1f MB uploaded; the large:%s", _textures.size(),
                                 static_cast<double>(_QNTexture2D::LiveBytes()) / (1024.0 * 1024.0), large.c_str());
    }
}

void _QNTextureManager::DeleteRetired()
{
    for (auto it = _retired.begin(); it != _retired.end();)
    {
        _QNTexture2D* texture = *it;
        if (texture->Holds() > 0)
        {
            ++it;
            continue;
        }
        for (auto& entry : _retiredAtlases)
            if (entry.second == texture)
                entry.second = nullptr;
        delete texture;
        it = _retired.erase(it);
    }
    // An atlas whose page is gone (or never loaded) has no image left pointing at its sprites.
    _retiredAtlases.erase(std::remove_if(_retiredAtlases.begin(), _retiredAtlases.end(),
                                         [](const auto& entry) { return entry.second == nullptr; }),
                          _retiredAtlases.end());
}
