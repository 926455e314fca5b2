#pragma once

#include "QNTexture2D.h"
#include "QNTextureAtlas.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class _QNResourcePack;

// A texture with, for an atlas sprite, the sprite of it.
struct _QNImageRef
{
    _QNTexture2D* texture = nullptr;
    _QNAtlasSprite* sprite = nullptr;
};

// The engine's one texture cache: image names to textures, atlas sprites to their page, and the
// purge of what the current screen no longer uses.
class _QNTextureManager
{
public:
    // Answers the location of a file by its base name (the resource packs). Without one, location 0
    // means the packaged assets.
    using LocationResolver = std::function<int(const std::string& baseName)>;

    _QNTextureManager();
    ~_QNTextureManager();

    _QNTexture2D* GetTexture(const char* name, int location, bool smooth);
    _QNImageRef GetImage(const char* name, int location, bool smooth, bool useAtlas);

    // Scans the packs of a pack list, in list order, for atlas files; clears the reload mark of
    // every pack it takes.
    void LoadAtlases(const std::vector<_QNResourcePack*>& packs);
    void LoadAtlas(const char* fileName, int location);
    _QNTextureAtlas* FindAtlasContaining(const char* text) const;
    _QNAtlasSprite* FindSprite(const std::string& name) const;

    void BindTexture(const _QNTexture2D* texture);
    void MarkAllUnused();
    void PurgeUnused();

    void SetLocationResolver(LocationResolver resolver) { _resolver = std::move(resolver); }
    bool IsStarted() const { return _started; }
    std::size_t CachedCount() const { return _textures.size(); }
    std::size_t RetiredCount() const { return _retired.size(); }
    bool IsCached(const std::string& name) const { return _textures.count(name) != 0; }
    // Every cached texture with its name, in name order (for memory reports).
    void ForEachTexture(const std::function<void(const std::string&, const _QNTexture2D&)>& visit) const
    {
        for (const auto& [name, texture] : _textures)
            visit(name, *texture);
    }

private:
    int Resolve(int location, const std::string& name) const;
    // LoadAtlas without rebuilding the sprite index; false when nothing was read.
    bool ReadAtlas(const char* fileName, int location);
    void RebuildIndex();
    void DeleteRetired();

    std::map<std::string, std::unique_ptr<_QNTextureAtlas>> _atlases;
    std::map<std::string, _QNAtlasSprite*> _spriteIndex;
    std::map<std::string, _QNTexture2D*> _textures;
    std::set<_QNTexture2D*> _retired;
    // Atlases replaced by a reload stay until no image holds their page, since images keep
    // pointers to their sprites.
    std::vector<std::pair<std::unique_ptr<_QNTextureAtlas>, _QNTexture2D*>> _retiredAtlases;
    bool _started = false;
    std::mutex _lock;
    LocationResolver _resolver;
};

extern _QNTextureManager* g_QNTextureManager;
