/*
 * Turns folders of files into versioned zip archives on a mirror directory, together with the XML
 * lists that give the digests and sizes of what was packed. Build drives the rest: it collects
 * every pack in memory, checks names across packs, makes or measures the archives, and then writes
 * the lists, the version answers and an optional loose copy of the files. The vector of Pack is
 * the shared state. Collecting fills names, sources and file digests, and the archive stage adds
 * archive digest and size, so the list can only be composed after both. Failures come back as
 * false, in most cases with a message in the error string.
 */
#include "PackBuilder.h"

#include "QNFileManager.h"
#include "XmlEscape.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace packbuilder
{
namespace fs = std::filesystem;

// Applied to pack names and to file names, because both are later joined to mirror or asset paths.
// A ".." is refused anywhere, so "a..b" fails too. An embedded NUL is refused because c_str()
// users would see a shortened name.
bool IsSafeName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// Returns an empty string when no digest could be made; callers take empty as their sign of
// failure. The text is copied because the holder goes away on return.
std::string Md5OfFile(const std::string& path)
{
    const QNOwnedText digest = _QNFileManager::GetFileMD5(path.c_str());
    return digest ? std::string(digest.get()) : std::string();
}

// Fills the pack from the top level of one folder; subdirectories are skipped, not descended into.
// The archive digest and size are left for the archive stage.
bool CollectPack(const std::string& name, const std::string& folder, Pack& pack, std::string& error)
{
    if (!IsSafeName(name))
    {
        error = "unusable pack name \"" + name + "\"";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
    {
        error = "pack \"" + name + "\": no folder " + folder;
        return false;
    }
    pack = Pack{};
    pack.name = name;
    pack.archive = name + ".zip";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file() || file.front() == '.' || file == "CMakeLists.txt")
            continue;
        if (!IsSafeName(file))
        {
            error = "pack \"" + name + "\": unusable file name \"" + file + "\"";
            return false;
        }
        PackFile packed{file, entry.path().string(), static_cast<uint64_t>(entry.file_size()), Md5OfFile(entry.path())};
        if (packed.md5.empty())
        {
            error = "cannot read " + packed.source;
            return false;
        }
        pack.files.push_back(std::move(packed));
    }
    // Set when the folder could not be opened for listing; the iterator then starts at its end and
    // the loop body never runs.
    if (ec)
    {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified. Sorting by name gives the archive entries and the XML the
    // same order on every run.
    std::sort(pack.files.begin(), pack.files.end(),
              [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
    return true;
}

// Refuses a file name held by two packs, and also a name that occurs inside a name of another
// pack. Inside a single pack such overlaps are allowed.
bool CheckSharedNames(const std::vector<Pack>& packs, std::string& error)
{
    std::map<std::string, std::string> owner; // file name -> pack
    for (const Pack& pack : packs)
        for (const PackFile& file : pack.files)
        {
            auto [it, inserted] = owner.emplace(file.name, pack.name);
            if (!inserted && it->second != pack.name)
            {
                error = "\"" + file.name + "\" is in the packs \"" + it->second + "\" and \"" + pack.name + "\"";
                return false;
            }
        }
    // Compares every ordered pair, so the cost grows with the square of the file count. With
    // "ui.png" in pack A and "menu_ui.png" in pack B, the find succeeds at position 5 and the
    // build stops.
    for (const auto& [shorter, shortPack] : owner)
        for (const auto& [longer, longPack] : owner)
            if (shortPack != longPack && longer != shorter && longer.find(shorter) != std::string::npos)
            {
                error = "\"" + shorter + "\" (pack \"" + shortPack + "\") occurs inside \"" + longer + "\" (pack \"" +
                        longPack + "\"); names that share a stem must live in the same pack";
                return false;
            }
    return true;
}

// Writes to a temporary name and renames only after the zip is complete, so a failed run leaves an
// earlier archive at zipPath untouched. Needs the sizes and sorted files from CollectPack, and
// fills in the archive digest and size.
bool WriteArchive(Pack& pack, const std::string& zipPath, std::string& error)
{
    const std::string temporary = zipPath + ".tmp";
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
    {
        error = "cannot create " + temporary;
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (const PackFile& file : pack.files)
    {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 1980; // fixed, so the archive's digest depends on the contents only
        info.tmz_date.tm_mday = 1;
        // Zip keeps the Unix mode in the upper 16 bits: here a regular file with rw-r--r--,
        // whatever mode the source has.
        info.external_fa = 0100644u << 16;
        // Must be decided before the data is written: a size of 0xffffffff or more does not fit
        // the plain 32-bit header fields.
        const int zip64 = file.size >= 0xffffffffu ? 1 : 0;
        if (zipOpenNewFileInZip64(zip, file.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        {
            error = "cannot add " + file.name;
            ok = false;
            break;
        }
        FILE* in = std::fopen(file.source.c_str(), "rb");
        size_t got = 0;
        while (in && ok && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            ok = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) == ZIP_OK;
        // fread returns 0 both at the end of the file and on a read error; ferror tells them
        // apart.
        if (!in || std::ferror(in))
            ok = false;
        if (in)
            std::fclose(in);
        // The close call stands first in the expression so that the entry is closed even when ok
        // is already false.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        if (!ok)
        {
            error = "cannot pack " + file.source;
            break;
        }
    }
    // Runs after failures too, since it releases the zip handle. Testing ok last keeps an earlier,
    // more precise message.
    if (zipClose(zip, nullptr) != ZIP_OK && ok)
    {
        error = "cannot finish " + temporary;
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), zipPath.c_str()) != 0)
    {
        error = "cannot rename " + temporary;
        ok = false;
    }
    if (!ok)
    {
        std::remove(temporary.c_str());
        return false;
    }
    pack.archiveMd5 = Md5OfFile(zipPath);
    std::error_code ec;
    pack.archiveSize = fs::file_size(zipPath, ec);
    return !pack.archiveMd5.empty();
}

// Expects archive digests and sizes to be filled in already. Output order follows the pack names,
// not the order in which packs were given.
std::string PackListXml(int version, const std::vector<Pack>& packs)
{
    // Pointers are sorted instead of packs, which leaves the caller's vector as it is and avoids
    // copying the file lists.
    std::vector<const Pack*> sorted;
    for (const Pack& pack : packs)
        sorted.push_back(&pack);
    std::sort(sorted.begin(), sorted.end(), [](const Pack* a, const Pack* b) { return a->name < b->name; });
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<packlist version=\"" + std::to_string(version) + "\">\n";
    for (const Pack* pack : sorted)
    {
        xml += "    <pack name=\"" + tools::XmlEscape(pack->name) + "\" file=\"" + tools::XmlEscape(pack->archive) + "\" hash=\"" +
               pack->archiveMd5 + "\" size=\"" + std::to_string(pack->archiveSize) + "\">\n";
        for (const PackFile& file : pack->files)
            xml += "        <file name=\"" + tools::XmlEscape(file.name) + "\" hash=\"" + file.md5 + "\" />\n";
        xml += "    </pack>\n";
    }
    xml += "</packlist>\n";
    return xml;
}

// Builds three scales times six screen shapes, 18 suffixes in all, from "~1x~ar169~phone" to
// "~3x~ar169~tablet". The aspect ar169 occurs for both phones and tablets.
std::vector<std::string> AllDeviceSuffixes()
{
    std::vector<std::string> suffixes;
    for (const char* scale : {"1x", "2x", "3x"})
    {
        for (const char* aspect : {"ar169", "ar1859", "ar1959"})
            suffixes.push_back(std::string("~") + scale + "~" + aspect + "~phone");
        for (const char* aspect : {"ar43", "ar32", "ar169"})
            suffixes.push_back(std::string("~") + scale + "~" + aspect + "~tablet");
    }
    return suffixes;
}

// Replaces the target by rename, so a reader finds either the old content or the complete new one.
// The temporary lies beside the target, which keeps the rename within one directory.
bool WriteFile(const std::string& path, const std::string& content, std::string& error)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Pushes buffered data out before the state is tested, so a late write error is still
        // noticed. The same test catches a failed open. The enclosing block closes the stream
        // before the rename.
        out.flush();
        if (!out)
        {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot rename " + temporary;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    const std::string temporary = to + ".tmp";
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temporary, to, ec);
    if (ec)
    {
        // The message is composed before the cleanup, because remove reuses ec and would overwrite
        // the reason.
        error = "cannot copy " + from + " to " + to + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// Two options split the work: zipOnly stops once the archives are done, and zipped takes archives
// already in place, so one run can zip and a later one can publish.
bool Build(const Options& options, std::vector<Pack>& packs, std::string& error)
{
    packs.clear();
    for (const auto& [name, folder] : options.packs)
    {
        // Two packs of one name would share one archive path, the second replacing the first.
        for (const Pack& existing : packs)
            if (existing.name == name)
            {
                error = "pack \"" + name + "\" is named twice";
                return false;
            }
        Pack pack;
        if (!CollectPack(name, folder, pack, error))
            return false;
        packs.push_back(std::move(pack));
    }
    // Comes before any directory or file is created, so a name conflict leaves the mirror
    // unchanged.
    if (!CheckSharedNames(packs, error))
        return false;

    std::error_code ec;
    const fs::path versionDir = fs::path(options.mirror) / ("v" + std::to_string(options.version));
    fs::create_directories(versionDir, ec);
    if (ec)
    {
        error = "cannot create " + versionDir.string();
        return false;
    }
    for (Pack& pack : packs)
    {
        const fs::path zip = versionDir / pack.archive;
        if (!options.zipped)
        {
            if (!WriteArchive(pack, zip.string(), error))
                return false;
            continue;
        }
        // Digest and size are taken from the archive as it lies on disk, so the list describes
        // exactly that file. The sources were still collected above, for their own digests.
        pack.archiveMd5 = Md5OfFile(zip.string());
        pack.archiveSize = fs::file_size(zip, ec);
        if (pack.archiveMd5.empty() || ec)
        {
            error = "pack \"" + pack.name + "\" was not zipped: no " + zip.string();
            return false;
        }
    }
    if (options.zipOnly)
        return true;

    // One text serves every suffix. Lists are written after the archives they describe, and the
    // version answers after the lists, so a version is not announced before its content is there.
    // For version 3, version_0.txt to version_3.txt each hold "3".
    const std::string list = PackListXml(options.version, packs);
    for (const std::string& suffix : options.suffixes)
        if (!WriteFile((versionDir / ("packlist" + suffix + ".xml")).string(), list, error))
            return false;
    // The probe asks "version_<mine>.txt" and hears the newest version.
    for (int v = 0; v <= options.version; ++v)
        if (!WriteFile((fs::path(options.mirror) / ("version_" + std::to_string(v) + ".txt")).string(),
                       std::to_string(options.version) + "\n", error))
            return false;

    // Puts the unpacked files of all packs into one flat folder, which works because
    // CheckSharedNames has ruled out equal names in different packs.
    if (!options.assets.empty())
    {
        fs::create_directories(options.assets, ec);
        for (const Pack& pack : packs)
            for (const PackFile& file : pack.files)
                if (!CopyFile(file.source, (fs::path(options.assets) / file.name).string(), error))
                    return false;
        for (const std::string& suffix : options.suffixes)
            if (!WriteFile((fs::path(options.assets) / ("packlist" + suffix + ".xml")).string(), list, error))
                return false;
    }
    return true;
}
} // namespace packbuilder
