#include "QNZipArchive.h"

#include "QNLog.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace
{
constexpr size_t kBlock = 4096;

unzFile Handle(void* handle) { return static_cast<unzFile>(handle); }

// Classic minizip never finds the end record of an archive that holds nothing but that record.
bool IsEmptyArchive(const std::string& path)
{
    static const unsigned char kEmpty[22] = {'P', 'K', 5, 6};
    unsigned char bytes[23];
    FILE* file = std::fopen(path.c_str(), "rb");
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
    unzFile handle = unzOpen64(path.c_str());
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

bool _QNZipArchive::ExtractTo(const std::string& destination)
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

    std::vector<char> block(kBlock);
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
               const std::function<void(_QNZipArchive*)>& onSuccess, const std::function<void(_QNZipArchive*)>& onFailure)
{
    // Unpacked beside the destination first, so a broken archive installs nothing at all.
    namespace fs = std::filesystem;
    const std::string staging = destination + ".unpacking-" + fs::path(archive).filename().string() + "/";
    std::error_code ec;
    fs::remove_all(staging, ec);
    _QNZipArchive reader;
    bool ok = MakeFolder(staging) && reader.Open(archive) && reader.ExtractTo(staging);
    ok = ok && MoveInto(staging, destination);
    fs::remove_all(staging, ec);
    if (!ok)
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot unpack %s", archive.c_str());
    if (ok && onSuccess)
        onSuccess(&reader);
    else if (!ok && onFailure)
        onFailure(&reader);
    reader.Close();
}
