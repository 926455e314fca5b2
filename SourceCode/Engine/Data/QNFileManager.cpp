/*
 * Works out the documents, caches and assets folders from the environment and serves the reads and
 * writes made in them. The constructor fixes the three paths and creates the first two folders,
 * and the path getters only join names to them. Reading goes through OpenForReading: ReadWholeFile
 * uses it to fill a _QNFileBytes, while GetFileMD5 streams from the descriptor. LoadAssetData and
 * LoadXmlFile build on ReadWholeFile, and both XML loaders end in ParseXml, which hands out an
 * element the caller owns. Failures come back as null, false or a status, mostly with a log entry.
 */
#include "QNFileManager.h"

#include "QNAtomicFile.h"
#include "QNLog.h"
#include "QNMD5.h"
#include "QNSettings.h"
#include "TiXmlDocument.h"
#include "TiXmlElement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

_QNFileManager* g_QNFileManager = nullptr;

namespace {

// An unset variable and one set to nothing both give "", so callers need only test for empty.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string HomeDirectory()
{
    std::string home = Environment("HOME");
    if (home.empty()) {
        // The password database steps in when HOME is unset or empty. Its entry lives in storage
        // the C library reuses, hence the copy into a string; without an entry the result stays
        // empty.
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = entry->pw_dir;
    }
    return home;
}

// The override, else the XDG base folder (or its default under home) joined with "velmora".
std::string BaseFolder(const char* overrideName, const char* xdgName, const char* homeDefault)
{
    // The override is taken as it stands, without "/velmora": VELMORA_DATA_DIR=/tmp/t gives
    // /tmp/t, whereas XDG_DATA_HOME=/srv/data gives /srv/data/velmora.
    std::string folder = Environment(overrideName);
    if (!folder.empty())
        return folder;
    folder = Environment(xdgName);
    // The XDG rules call for absolute paths, so a relative value is ignored like a missing one.
    if (folder.empty() || folder[0] != '/')
        folder = HomeDirectory() + homeDefault;
    return folder + "/velmora";
}

std::string ProgramFolder()
{
    std::error_code error;
    // The link /proc/self/exe names the running program whatever the working directory is. The
    // error_code overload reports failure without throwing, and failure gives "".
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::string AssetFolder()
{
    std::string folder = Environment("VELMORA_ASSET_DIR");
    if (!folder.empty())
        return folder;
    // A program at /usr/bin/x is first tried with /usr/bin/share/velmora, then gets
    // /usr/bin/../share/velmora, which is /usr/share/velmora. The second path is returned without
    // a check that it exists.
    const std::string program = ProgramFolder();
    const std::string beside = program + "/share/velmora";
    if (_QNFileManager::FileExists(beside.c_str()))
        return beside;
    return program + "/../share/velmora";
}

// Creates a missing folder (owner only) and its missing parents; an existing folder is left as it
// is, permissions included, since an override may point anywhere.
void MakeFolders(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return;
    // Missing parents get the default permissions under the umask; only the last folder is made
    // with 0700 below.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    // EEXIST stays quiet because another process may have made the folder since the check above.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot create the folder %s: %s", path.c_str(), std::strerror(errno));
}

// A copy of the root element of the text read as XML.
TiXmlElement* ParseXml(const char* name, const char* text, size_t length)
{
    // An empty text is reported here under its own message and never reaches the parser.
    if (length == 0) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "XML file %s is empty", name);
        return nullptr;
    }
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    TiXmlDocument document;
    if (!document.LoadFromData(copy, length)) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "XML file %s: %s", name, document.ErrorDesc());
        return nullptr;
    }
    // The document is local and takes its tree with it on return, so the caller gets a clone that
    // outlives it.
    const TiXmlElement* root = document.RootElement();
    return root != nullptr ? static_cast<TiXmlElement*>(root->Clone()) : nullptr;
}

void LogRefusal(const char* path, const char* why)
{
    _QNLog::Instance().WriteFormat(_QNLog::Error, "Refused to read %s: %s", path, why);
}

} // namespace

// Clears the members before returning, so that the destructor frees nothing and the caller holds
// the sole pointer.
char* _QNFileBytes::Release()
{
    char* data = _data;
    _data = nullptr;
    _size = 0;
    return data;
}

// Frees the block held so far and takes over the new one, which must come from malloc and must not
// be the block already held.
void _QNFileBytes::Reset(char* data, size_t size)
{
    std::free(_data);
    _data = data;
    _size = size;
}

int _QNFileManager::OpenForReading(const char* path, LinkPolicy links, ReadStatus* status, struct stat* info)
{
    ReadStatus ignored;
    ReadStatus& result = status != nullptr ? *status : ignored;
    // Missing is the answer set in advance, so the quiet exits for an empty path and an absent
    // file need no assignment of their own.
    result = kReadMissing;
    if (path == nullptr || *path == '\0')
        return -1;
    // O_NOFOLLOW judges only the last component of the path: under kOwnFile a linked parent folder
    // is still followed.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == kOwnFile ? O_NOFOLLOW : 0);
    int fd;
    do
        fd = ::open(path, flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is a plain file, so nothing can exist below it;
        // this counts as missing too.
        if (errno == ENOENT || errno == ENOTDIR)
            return -1;
        result = errno == ELOOP ? kReadRefused : kReadFailed;
        LogRefusal(path, errno == ELOOP ? "a symbolic link stands in its place" : std::strerror(errno));
        return -1;
    }
    struct stat own;
    struct stat& file = info != nullptr ? *info : own;
    // The check runs on the open descriptor, not on the path, so it describes the very file that
    // will be read even if the path is replaced in the meantime.
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        result = kReadRefused;
        LogRefusal(path, "not a regular file");
        return -1;
    }
    // Reads of a regular file never wait; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result = kReadOk;
    return fd;
}

_QNFileManager::ReadStatus _QNFileManager::ReadWholeFile(const char* path, uint64_t maxBytes, LinkPolicy links,
                                                         _QNFileBytes& bytes, struct stat* info)
{
    // Old contents go first, so after any failure the caller finds an empty holder and not the
    // previous file.
    bytes.Reset();
    ReadStatus status;
    struct stat own;
    struct stat& file = info != nullptr ? *info : own;
    const int fd = OpenForReading(path, links, &status, &file);
    if (fd < 0)
        return status;
    // The size comes from the fstat of the open file and is compared before the allocation, so a
    // huge file costs no memory.
    const uint64_t size = static_cast<uint64_t>(file.st_size);
    if (size > maxBytes) {
        ::close(fd);
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Refused to read %s: %llu bytes, more than the %llu expected",
                                       path, static_cast<unsigned long long>(size),
                                       static_cast<unsigned long long>(maxBytes));
        return kReadTooLarge;
    }
    // The extra byte holds the closing zero; it also keeps the request above zero for an empty
    // file, which is read as kReadOk with size 0.
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (block == nullptr) {
        ::close(fd);
        return kReadFailed;
    }
    // Up to the measured size: a file growing meanwhile is cut there, one shrinking ends early.
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, block + done, static_cast<size_t>(size) - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The error number is kept first, since close and free may change errno before it is
            // logged.
            const int error = errno;
            ::close(fd);
            std::free(block);
            LogRefusal(path, std::strerror(error));
            return kReadFailed;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // The zero goes after the bytes really read, which may be fewer than the measured size.
    block[done] = '\0';
    bytes.Reset(block, done);
    return kReadOk;
}

std::string _QNFileManager::DocumentsFolder()
{
    return BaseFolder("VELMORA_DATA_DIR", "XDG_DATA_HOME", "/.local/share");
}

std::string _QNFileManager::CachesFolder()
{
    return BaseFolder("VELMORA_CACHE_DIR", "XDG_CACHE_HOME", "/.cache");
}

std::string _QNFileManager::AssetsFolder()
{
    return AssetFolder();
}

// Only the two writable folders are created; the assets folder is merely computed and may be
// absent.
_QNFileManager::_QNFileManager() : _documents(DocumentsFolder()), _caches(CachesFolder()), _assets(AssetsFolder())
{
    MakeFolders(_documents);
    MakeFolders(_caches);
}

QNOwnedText _QNFileManager::GetDocumentsPath(const char* name) const
{
    return JoinPath(_documents.c_str(), name);
}

QNOwnedText _QNFileManager::GetCachesPath(const char* name) const
{
    return JoinPath(_caches.c_str(), name);
}

QNOwnedText _QNFileManager::GetDownloadsPath() const
{
    return JoinPath(_documents.c_str(), "Downloads");
}

std::string _QNFileManager::GetAssetUrl(const char* name, const char* suffix, const char* extension) const
{
    const char* prefix = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, "AssetsUrl", "path") : nullptr;
    if (prefix == nullptr)
        return std::string();
    std::string url = prefix;
    // The parts are appended without separators, and a null part is skipped: "pack", "_2" and
    // ".zip" add "pack_2.zip" to the prefix.
    for (const char* part : {name, suffix, extension}) {
        if (part != nullptr)
            url += part;
    }
    return url;
}

// Follows links, so a link whose target is gone counts as absent, and a folder counts as present.
bool _QNFileManager::FileExists(const char* path)
{
    struct stat status;
    return path != nullptr && ::stat(path, &status) == 0;
}

void _QNFileManager::MakeDirectory(const char* path)
{
    if (path != nullptr)
        ::mkdir(path, 0700);
}

void _QNFileManager::RemovePath(const char* path)
{
    // An empty path stops here, before the recursive removal. That removal deletes a symbolic link
    // itself and leaves its target alone.
    if (path == nullptr || *path == '\0')
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> _QNFileManager::ListDirectory(const char* path)
{
    std::vector<std::string> names;
    DIR* folder = path != nullptr ? ::opendir(path) : nullptr;
    if (folder == nullptr)
        return names;
    // The entry's storage may be reused by the next readdir, so each name is copied at once. The
    // order is whatever the file system yields; callers needing a sorted list must sort it.
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

bool _QNFileManager::WriteFile(const char* path, const void* bytes, size_t length)
{
    // The replacement itself is done by _QNAtomicFile; this wrapper adds the log entry and copes
    // with a null path in its text.
    if (_QNAtomicFile::WriteWhole(path, bytes, length))
        return true;
    _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot write the file %s", path != nullptr ? path : "(null)");
    return false;
}

// Digests block by block, so memory use does not grow with the file. Links are followed, and null
// also answers a read that fails midway.
QNOwnedText _QNFileManager::GetFileMD5(const char* path)
{
    struct stat info;
    const int fd = OpenForReading(path, kFollowLinks, nullptr, &info);
    if (fd < 0)
        return nullptr;
    if (static_cast<uint64_t>(info.st_size) > kMaxDigestSize) {
        ::close(fd);
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Refused to digest %s: %lld bytes", path,
                                       static_cast<long long>(info.st_size));
        return nullptr;
    }
    _QNMD5 md5;
    unsigned char block[1024];
    ssize_t read;
    // The loop ends with read at 0 for the end of the file or below 0 for an error; the test after
    // the close tells them apart.
    while ((read = ::read(fd, block, sizeof block)) != 0) {
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            break;
        md5.Add(block, static_cast<size_t>(read));
    }
    ::close(fd);
    if (read < 0) // a digest of half a file would pass for a wrong one
        return nullptr;
    uint8_t digest[_QNMD5::kDigestSize];
    md5.Finish(digest);
    // Two digits for each of the 16 bytes and the closing zero make 33 characters.
    QNOwnedText text(new char[2 * _QNMD5::kDigestSize + 1]);
    _QNMD5::ToHex(digest, text.get());
    return text;
}

// Walks the name from slash to slash and compares whole components: "packs/../x" is refused at its
// second part, while "a..b" and "..." pass. This is a check of the text alone; links on disk are
// not looked at.
bool _QNFileManager::IsSafeName(const char* name)
{
    if (name == nullptr || *name == '\0' || *name == '/' || std::strchr(name, '\\') != nullptr)
        return false;
    for (const char* part = name; part != nullptr;) {
        const char* slash = std::strchr(part, '/');
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        // The last component has no slash after it, which sets the pointer to null and ends the
        // loop.
        part = slash != nullptr ? slash + 1 : nullptr;
    }
    return true;
}

bool _QNFileManager::LoadAssetData(const char* name, unsigned char*& bytes, size_t& length) const
{
    // The name must be checked before it is joined to the folder, as ReadWholeFile accepts any
    // path.
    if (!IsSafeName(name))
        return false;
    const std::string path = _assets + "/" + name;
    _QNFileBytes data;
    if (ReadWholeFile(path.c_str(), kMaxDocumentSize, kFollowLinks, data) != kReadOk || data.Size() == 0)
        return false;
    // The size is taken before Release, which sets it to zero. The outputs are written only from
    // here on, once nothing can fail.
    length = data.Size();
    bytes = reinterpret_cast<unsigned char*>(data.Release());
    return true;
}

TiXmlElement* _QNFileManager::LoadXmlAsset(const char* name) const
{
    unsigned char* bytes = nullptr;
    size_t length = 0;
    if (!LoadAssetData(name, bytes, length))
        return nullptr;
    TiXmlElement* root = ParseXml(name, reinterpret_cast<const char*>(bytes), length);
    // The buffer came from malloc through Release, so it takes free and not delete. ParseXml
    // worked on its own copy, and the element does not depend on this block.
    std::free(bytes);
    return root;
}

// Takes a full path and does not check it as a name; LoadXml does that before it joins a name to
// the downloads folder.
TiXmlElement* _QNFileManager::LoadXmlFile(const char* path)
{
    _QNFileBytes data;
    if (ReadWholeFile(path, kMaxDocumentSize, kOwnFile, data) != kReadOk)
        return nullptr;
    return ParseXml(path, data.Data(), data.Size());
}

TiXmlElement* _QNFileManager::LoadXml(const char* name, int location) const
{
    switch (location) {
    case kLocationAssets:
        return LoadXmlAsset(name);
    case kLocationDownloads: {
        // The asset branch needs no such test here because LoadAssetData makes it.
        if (!IsSafeName(name)) {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Refused the file name %s", name != nullptr ? name : "(null)");
            return nullptr;
        }
        const QNOwnedText folder = GetDownloadsPath();
        const QNOwnedText path = JoinPath(folder.get(), name);
        return LoadXmlFile(path.get());
    }
    default:
        return nullptr;
    }
}
