/*
 * Replaces a file by writing a sibling temporary and renaming it over the target. Open creates the
 * temporary, Write adds bytes and remembers a failure, and Commit syncs, closes and renames. _fd
 * and _temporary record what is still to be cleaned up, and Discard releases both on failure,
 * reopening or destruction. A separate sweep deletes temporaries left by earlier processes.
 */
#include "QNAtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

namespace {

constexpr size_t kSuffixLength = 7; // "." and the six characters mkstemp fills in

// Wall-clock time when this program started (close enough: when its data layer was loaded).
const time_t kProgramStart = std::time(nullptr);

// Accepts "save.Ab12Cd" but not ".Ab12Cd", which would leave an empty target name.
bool IsTemporarySuffix(const std::string& name)
{
    if (name.size() <= kSuffixLength || name[name.size() - kSuffixLength] != '.')
        return false;
    for (size_t i = name.size() - kSuffixLength + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

_QNAtomicFile::~_QNAtomicFile()
{
    Discard();
}

bool _QNAtomicFile::Open(const char* path)
{
    Discard();
    if (path == nullptr || *path == '\0')
        return false;
    _target = path;
    // The temporary shares the target's folder because rename cannot cross file systems. mkstemp
    // replaces the X characters in place, so the string then holds the real name.
    _temporary = _target + ".XXXXXX";
    _fd = mkstemp(_temporary.data());
    if (_fd < 0) {
        // Cleared so that Discard does not try to unlink a name that was never created.
        _temporary.clear();
        return false;
    }
    _failed = false;
    return true;
}

bool _QNAtomicFile::Write(const void* bytes, size_t length)
{
    if (_fd < 0 || _failed)
        return false;
    const char* cursor = static_cast<const char*>(bytes);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (length > 0) {
        const ssize_t written = ::write(_fd, cursor, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            _failed = true;
            return false;
        }
        cursor += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool _QNAtomicFile::Commit()
{
    if (_fd < 0)
        return false;
    // Syncing before the rename keeps the target name from pointing at data not yet on disk.
    bool ok = !_failed && ::fsync(_fd) == 0;
    // close stands first so that it runs even when ok is already false.
    ok = ::close(_fd) == 0 && ok;
    _fd = -1;
    if (ok && std::rename(_temporary.c_str(), _target.c_str()) == 0) {
        _temporary.clear();
        return true;
    }
    Discard();
    return false;
}

void _QNAtomicFile::Discard()
{
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
        _temporary.clear();
    }
}

bool _QNAtomicFile::WriteWhole(const char* path, const void* bytes, size_t length)
{
    _QNAtomicFile file;
    return file.Open(path) && file.Write(bytes, length) && file.Commit();
}

int _QNAtomicFile::RemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& isTarget)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsTemporarySuffix(name) || !isTarget(name.substr(0, name.size() - kSuffixLength)))
            continue;
        const std::string path = folder + "/" + name;
        struct stat status;
        // lstat does not follow symbolic links, so a link is never counted as a regular file. A
        // file modified in the very second of the start is kept.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_mtime < kProgramStart &&
            ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

int _QNAtomicFile::RemoveStaleTemporaries(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return RemoveStaleTemporaries(folder, [&name](const std::string& target) { return target == name; });
}
