/*
 * Finds a skeleton's JSON in the assets or downloads and parses it against a loaded atlas, so the
 * atlas has to be loaded first.
 */
#include "QNSkeletonLoader.h"

#include "QNFileManager.h"
#include "QNGUISkeletalAtlas.h"
#include "QNLog.h"
#include "QNResourceManager.h"

#include <cstdlib>
#include <string>

bool LoadSkeletonData(std::unique_ptr<skel::SkeletonData>& out, const _QNGUISkeletalAtlas* atlas, const char* name)
{
    // A failed call thus leaves the caller with null, not with the previous skeleton.
    out.reset();
    if (!atlas || !atlas->GetAtlas() || !name || !*name || !g_QNFileManager)
        return false;
    const std::string file = std::string(name) + ".json";
    const int location = g_QNResourceManager ? g_QNResourceManager->GetFileLocation(file) : _QNFileManager::kLocationAssets;
    // Declared outside the branches because its error text is needed for the log at the end.
    skel::SkeletonJson reader(atlas->GetAtlas());
    if (location == _QNFileManager::kLocationAssets)
    {
        unsigned char* bytes = nullptr;
        size_t length = 0;
        if (g_QNFileManager->LoadAssetData(file.c_str(), bytes, length))
        {
            out = reader.Read(reinterpret_cast<const char*>(bytes), length);
            std::free(bytes);
        }
    }
    else if (location == _QNFileManager::kLocationDownloads && _QNFileManager::IsSafeName(file.c_str()))
    {
        const QNOwnedText folder = g_QNFileManager->GetDownloadsPath();
        out = reader.ReadFile(std::string(folder.get()) + "/" + file);
    }
    // When the asset could not be loaded or the download name was refused, the reader never ran;
    // its error is then empty and "missing" is logged.
    if (!out)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "skeleton %s: %s", file.c_str(),
                                       reader.GetError().empty() ? "missing" : reader.GetError().c_str());
    return out != nullptr;
}

bool SkeletonHasAnimation(const skel::SkeletonData* data, const char* name)
{
    return data && name && data->FindAnimation(name) != nullptr;
}
