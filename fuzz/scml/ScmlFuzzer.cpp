// Reads arbitrary bytes as a ".scml" document through the animation manager's model cache, then
// builds and plays its first animation in an image (no drawing), looping and to its end.
#include "QNFileManager.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIDynamicImage.h"
#include "QNSpriterModel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

std::string* s_removeAtExit = nullptr;

std::string AssetFolder()
{
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-scml-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        setenv("VELMORA_ASSET_DIR", pattern.c_str(), 1);
        setenv("VELMORA_DATA_DIR", pattern.c_str(), 1);
        setenv("VELMORA_CACHE_DIR", pattern.c_str(), 1);
        // Kept apart from this static, which is gone by the time the exit handler runs.
        s_removeAtExit = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*s_removeAtExit, ignored);
        });
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = AssetFolder();
    static _QNFileManager files;
    g_QNFileManager = &files;
    {
        std::ofstream out(folder + "/fuzz.scml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    _QNGUIAnimationManager manager;
    g_QNGUIAnimationManager = &manager;
    for (int loops : {1, 0})
    {
        _QNGUIDynamicImage image;
        image._shaderPending = false;  // no GL here
        image._loopCount = loops;
        image._animationIndex = static_cast<int>(size % 2);
        image.SetModel("fuzz", true);
        image.BuildObjects();
        for (int step = 0; step < 6; ++step)
            image.Update(0.37f);
        for (const auto& object : image.GetObjects())
            if (!std::isfinite(object->_angle) || !std::isfinite(object->_position[0]))
                std::abort();
    }
    g_QNGUIAnimationManager = nullptr;
    return 0;
}
