#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns folders of files into resource packs: a deterministic zip per pack (same inputs, same
// bytes, same digest), the pack lists that name every pack with its archive digest and size and
// every file with its digest, and the mirror's version answers.
namespace packbuilder
{
struct PackFile
{
    std::string name;   // the name inside the pack and in the "Downloads" folder
    std::string source; // where the builder reads it
    uint64_t size = 0;
    std::string md5;
};

struct Pack
{
    std::string name;
    std::vector<PackFile> files; // sorted by name
    std::string archive;         // "<name>.zip"
    std::string archiveMd5;
    uint64_t archiveSize = 0;
};

// A name the engine may turn into a path: no "/", "\", "..", NUL, and not empty.
bool IsSafeName(const std::string& name);

// Lower-case hexadecimal MD5 of a file; empty when it cannot be read.
std::string Md5OfFile(const std::string& path);

// The regular files of a folder (not recursive; hidden files and build scripts are skipped).
bool CollectPack(const std::string& name, const std::string& folder, Pack& pack, std::string& error);

// The engine finds a file's pack by substring match over the file names, pack by pack in name
// order, so a name that occurs inside a name of another pack would resolve to the wrong pack.
bool CheckSharedNames(const std::vector<Pack>& packs, std::string& error);

// Writes the pack's zip (entries in name order, fixed time stamps) and fills its digest and size.
bool WriteArchive(Pack& pack, const std::string& zipPath, std::string& error);

// The pack-list document.
std::string PackListXml(int version, const std::vector<Pack>& packs);

// Every device suffix the game can classify itself into ("~2x~ar169~phone" ...).
std::vector<std::string> AllDeviceSuffixes();

// Writes through a temporary file renamed over the target.
bool WriteFile(const std::string& path, const std::string& content, std::string& error);
bool CopyFile(const std::string& from, const std::string& to, std::string& error);

struct Options
{
    int version = 1;
    std::string assets; // packaged assets: unpacked files and pack lists; empty: none
    std::string mirror; // zips, lists under "v<version>/" and "version_<n>.txt"
    std::vector<std::string> suffixes;
    std::vector<std::pair<std::string, std::string>> packs; // name, folder
    // A build zips each pack in a step of its own, then writes the lists from all of them:
    bool zipOnly = false; // only the zips, nothing else
    bool zipped = false;  // the zips are in the mirror already: read their digest and size
};

// Builds everything the options ask for; false with a message on the first problem.
bool Build(const Options& options, std::vector<Pack>& packs, std::string& error);
} // namespace packbuilder
