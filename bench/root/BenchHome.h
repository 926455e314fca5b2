#pragma once

#include "DeviceClass.h"
#include "HeadlessSurface.h"
#include "QNCore.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

// A fresh documents and caches folder for an engine root started by a benchmark, silent audio
// and the default phone profile; the folder is removed at the end.
class BenchHome
{
public:
    BenchHome()
    {
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        _path = mkdtemp(pattern);
        setenv("VELMORA_DATA_DIR", (_path + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (_path + "/cache").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 0);
        SetDeviceProfile(DefaultDeviceProfile());  // the packaged pack list of a 2x phone
        ClassifyDevice();
    }
    ~BenchHome()
    {
        std::error_code error;
        std::filesystem::remove_all(_path, error);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

private:
    std::string _path;
};

// A headless surface of the phone profile's window (1334 x 750 pixels), current and bound.
inline bool MakePhoneSurface(HeadlessSurface& surface)
{
    if (!surface.Create(1334, 750))
        return false;
    surface.MakeCurrent();
    surface.Bind();
    return true;
}

// The engine root on that surface (569 x 320 points), started.
inline std::unique_ptr<_QNCore> StartPhoneCore()
{
    auto core = std::make_unique<_QNCore>();
    core->width = 569.0f;
    core->height = 320.0f;
    core->contentScale = 750.0f / 320.0f;
    core->Init();
    return core;
}
