#pragma once

#include "QNFileManager.h"
#include "QNGUIAnimationManager.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A folder of its own under the system's temporary directory, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-anim-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            _path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return _path; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(_path + "/" + name, std::ios::binary) << bytes;
    }

private:
    std::string _path;
};

// Sets an environment variable for the fixture's life.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : _name(name)
    {
        if (const char* old = std::getenv(name))
            _old = old, _had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (_had)
            setenv(_name, _old.c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::string _old;
    bool _had = false;
};

// A headless scene whose packaged assets are the built ones plus the files a test writes (an asset
// folder of its own that links every built asset), with the file layer and the animation manager
// started. Shutdown runs in the engine's order: the animation manager (and its caches) goes before
// the components.
struct AnimationScene : ::testing::Test
{
    AnimationScene(bool tablet, int scale, int width = 200, int height = 200)
        : _builtAssets(SceneHost::AssetDir()), _assetsEnv("VELMORA_ASSET_DIR", _assets.Path()),
          _dataEnv("VELMORA_DATA_DIR", _documents.Path()), _cacheEnv("VELMORA_CACHE_DIR", _documents.Path() + "/cache")
    {
        for (const auto& entry : std::filesystem::directory_iterator(_builtAssets))
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(_assets.Path()) / entry.path().filename());
        host = std::make_unique<SceneHost>(width, height, tablet, scale);
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        std::filesystem::create_directories(std::string(files->GetDownloadsPath().get()));
        manager = std::make_unique<_QNGUIAnimationManager>();
        g_QNGUIAnimationManager = manager.get();
    }
    ~AnimationScene() override
    {
        ShutDownManager();
        host.reset();
        g_QNFileManager = nullptr;
        files.reset();
    }

    void SetUp() override { ASSERT_TRUE(host->Ok()) << host->Error(); }

    void ShutDownManager()
    {
        g_QNGUIAnimationManager = nullptr;
        manager.reset();
    }

    // A packaged asset of this scene.
    void WriteAsset(const std::string& name, const std::string& bytes) { _assets.Write(name, bytes); }
    std::string DownloadsFile(const std::string& name) const
    {
        return std::string(files->GetDownloadsPath().get()) + "/" + name;
    }

    template <typename T>
    T* Add(T* component, float x = 0.0f, float y = 0.0f)
    {
        component->SetPosition(x, y);
        host->Root().AddSubview(component);
        return component;
    }

    void Frames(int count, float seconds)
    {
        for (int i = 0; i < count; ++i)
            host->Frame(seconds);
    }

private:
    std::string _builtAssets;
    ScratchFolder _assets;
    ScratchFolder _documents;
    ScopedEnv _assetsEnv;
    ScopedEnv _dataEnv;
    ScopedEnv _cacheEnv;

public:
    std::unique_ptr<SceneHost> host;
    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNGUIAnimationManager> manager;
};
