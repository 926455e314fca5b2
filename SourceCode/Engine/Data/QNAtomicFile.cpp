#include "QNAtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include <stdlib.h>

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
    _temporary = _target + ".XXXXXX";
    _fd = mkstemp(_temporary.data());
    if (_fd < 0) {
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
    bool ok = !_failed && ::fsync(_fd) == 0;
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
