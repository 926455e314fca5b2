#pragma once
// The packaged assets (VELMORA_ASSET_DIR) linked into a folder of a test's own, with settings
// documents that put the game server, and the web hosts when given, on loopback.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

inline std::string LoopbackAssets(const std::string& folder, int gamePort, const std::string& web = "")
{
    namespace fs = std::filesystem;
    const fs::path packaged = std::getenv("VELMORA_ASSET_DIR");
    for (const auto& entry : fs::directory_iterator(packaged))
    {
        const std::string name = entry.path().filename().string();
        if (name != "hosts.xml" && (name != "sources.xml" || web.empty()))
            fs::create_symlink(entry.path(), fs::path(folder) / name);
    }
    std::ofstream(folder + "/hosts.xml") << "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\"" << gamePort
                                         << "\"/></hosts>";
    if (web.empty())
        return folder;
    std::ifstream original(packaged / "sources.xml");
    std::string sources((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    sources = std::regex_replace(sources, std::regex("name=\"(FileHostUrl|WebHostUrl)\" path=\"[^\"]*\""),
                                 "name=\"$1\" path=\"" + web + "\"");
    std::ofstream(folder + "/sources.xml") << sources;
    return folder;
}
