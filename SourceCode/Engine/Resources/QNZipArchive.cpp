#include "QNZipArchive.h"

#include "QNFileManager.h"
#include "QNLog.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kBlock = 4096;

unzFile Handle(void* handle) { return static_cast<unzFile>(handle); }

// Archives are downloads of ours: opened through the file layer (a regular file, no link in its
// place, no wait on a FIFO), the rest of the standard file functions read them.
voidpf OpenArchive(voidpf, const void* path, int)
{
    const int fd = _QNFileManager::OpenForReading(static_cast<const char*>(path), _QNFileManager::kOwnFile);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

// Classic minizip never finds the end record of an archive that holds nothing but that record.
bool IsEmptyArchive(const std::string& path)
{
    static const unsigned char kEmpty[22] = {'P', 'K', 5, 6};
    unsigned char bytes[23];
    FILE* file = static_cast<FILE*>(OpenArchive(nullptr, path.c_str(), 0));
    if (!file)
        return false;
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return got == 22 && std::memcmp(bytes, kEmpty, 22) == 0;
}

bool IsFolderName(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

bool MakeFolder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        return false;
    ::chmod(path.c_str(), 0700);
    return true;
}
} // namespace

_QNZipArchive::~_QNZipArchive() { Close(); }

bool _QNZipArchive::IsEscapingName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos)
        return true;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool _QNZipArchive::Open(const std::string& path)
{
    Close();
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = &OpenArchive;
    unzFile handle = unzOpen2_64(path.c_str(), &functions);
    if (!handle)
        return _empty = IsEmptyArchive(path);
    unz_global_info64 info;
    if (unzGetGlobalInfo64(handle, &info) != UNZ_OK)
    {
        unzClose(handle);
        return false;
    }
    _handle = handle;
    return true;
}

void _QNZipArchive::Close()
{
    _empty = false;
    if (_handle)
        unzClose(Handle(_handle));
    _handle = nullptr;
}

bool _QNZipArchive::ExtractTo(const std::string& destination, uint64_t maxBytes)
{
    if (_empty)
        return true;
    unzFile zip = Handle(_handle);
    if (!zip)
        return false;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return false;
    // Classic minizip reports an error, not the end of the list, for an archive without entries.
    if (global.number_entry == 0)
        return true;
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return false;

    if (global.number_entry > kMaxEntries)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Zip archive of %llu entries refused",
                                       static_cast<unsigned long long>(global.number_entry));
        return false;
    }

    std::vector<char> block(kBlock);
    // Counted as written, not as the entries claim: a bomb stops at the bound, not at a full disk.
    uint64_t unpacked = 0;
    for (;;)
    {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        {
            unzCloseCurrentFile(zip);
            return false;
        }
        std::vector<char> buffer(info.size_filename + 1, '\0');
        unzGetCurrentFileInfo64(zip, &info, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0, nullptr, 0);
        const std::string name(buffer.data(), info.size_filename);
        _names.push_back(name);

        if (IsEscapingName(name))
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Zip entry \"%s\" leaves the destination folder", name.c_str());
            unzCloseCurrentFile(zip);
            return false;
        }
        const bool unixHost = (info.version >> 8) == 3;
        if (unixHost && ((info.external_fa >> 28) & 0xF) == 0xA)
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Zip entry \"%s\" is a symbolic link", name.c_str());
            unzCloseCurrentFile(zip);
            return false;
        }

        const std::string target = destination + name;
        if (IsFolderName(name))
        {
            if (!MakeFolder(target))
            {
                unzCloseCurrentFile(zip);
                return false;
            }
        }
        else
        {
            int got = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
            if (got < 0)
            {
                unzCloseCurrentFile(zip);
                return false;
            }
            FILE* out = std::fopen(target.c_str(), "wb");
            if (!out)
            {
                const int error = errno;
                if (error == EMFILE || error == ENFILE || error == ENOSPC)
                {
                    unzCloseCurrentFile(zip);
                    return false;
                }
                // Its folder is missing (folders come only from folder entries): skip the entry; the
                // digest check of the pack notices the missing file.
            }
            else
            {
                bool ok = true;
                while (got > 0)
                {
                    unpacked += static_cast<uint64_t>(got);
                    if (unpacked > maxBytes)
                    {
                        _QNLog::Instance().WriteFormat(_QNLog::Error, "Zip archive unpacks to more than %llu bytes",
                                                       static_cast<unsigned long long>(maxBytes));
                        ok = false;
                        break;
                    }
                    if (std::fwrite(block.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
                    {
                        ok = false;
                        break;
                    }
                    got = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
                }
                ok = std::fclose(out) == 0 && ok && got == 0;
                if (!ok)
                {
                    unzCloseCurrentFile(zip);
                    return false;
                }
            }
        }
        if (unzCloseCurrentFile(zip) == UNZ_CRCERROR)
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Zip entry \"%s\" fails its CRC", name.c_str());
            return false;
        }
        // The end of the list, or any other error of this step, ends the extraction: files that are
        // missing because of it are caught by the digest check.
        if (unzGoToNextFile(zip) != UNZ_OK)
            return true;
    }
}

namespace
{
// Whether the destination holds a link where the staging folder has a file or folder: moving there
// would carry the files somewhere else.
bool MeetsALink(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(from, ec))
    {
        const auto target = to / entry.path().filename();
        struct stat existing;
        if (::lstat(target.c_str(), &existing) != 0)
            continue;
        if (S_ISLNK(existing.st_mode))
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Refused to unpack over the link %s", target.c_str());
            return true;
        }
        if (S_ISDIR(existing.st_mode) && entry.is_directory(ec) && MeetsALink(entry.path(), target))
            return true;
    }
    return false;
}

// Moves everything below the staging folder into the destination, folder by folder.
bool MoveInto(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(from, ec))
    {
        const auto target = to / entry.path().filename();
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
        {
            if (!MakeFolder(target.string()) || !MoveInto(entry.path(), target))
                return false;
        }
        else
        {
            std::filesystem::rename(entry.path(), target, ec);
            if (ec)
                return false;
        }
    }
    return !ec;
}
} // namespace

void UnzipFile(const std::string& archive, const std::string& destination,
               const std::function<void(_QNZipArchive*)>& onSuccess, const std::function<void(_QNZipArchive*)>& onFailure,
               uint64_t maxBytes)
{
    // Unpacked beside the destination first, so a broken archive installs nothing at all. The
    // staging path has no trailing "/" where it is removed: one would resolve a link put there.
    namespace fs = std::filesystem;
    const std::string staging = destination + ".unpacking-" + fs::path(archive).filename().string();
    std::error_code ec;
    fs::remove_all(staging, ec);
    _QNZipArchive reader;
    bool ok = MakeFolder(staging) && reader.Open(archive) && reader.ExtractTo(staging + "/", maxBytes);
    ok = ok && !MeetsALink(staging, destination) && MoveInto(staging, destination);
    fs::remove_all(staging, ec);
    if (!ok)
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot unpack %s", archive.c_str());
    if (ok && onSuccess)
        onSuccess(&reader);
    else if (!ok && onFailure)
        onFailure(&reader);
    reader.Close();
}
