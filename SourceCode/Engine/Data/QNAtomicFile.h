#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A file replaced whole: bytes go to a temporary file in the target's folder, which is flushed
// to disk and renamed over the target on Commit. Until then (and when anything fails) the old
// file stays as it was; an uncommitted temporary file is removed on destruction.
class _QNAtomicFile
{
public:
    _QNAtomicFile() = default;
    _QNAtomicFile(const _QNAtomicFile&) = delete;
    _QNAtomicFile& operator=(const _QNAtomicFile&) = delete;
    ~_QNAtomicFile();

    // False when the temporary file cannot be created (missing folder, no permission).
    bool Open(const char* path);
    bool Write(const void* bytes, size_t length);
    // Flushes, syncs and renames; false when any step (or an earlier write) failed.
    bool Commit();

    // The whole sequence for one block of bytes.
    static bool WriteWhole(const char* path, const void* bytes, size_t length);

    // A save killed half-way leaves its temporary file ("<name>.XXXXXX") behind. Removes those of
    // the folder whose <name> passes `isTarget`, when they are regular files older than this
    // process (a running save of another instance is left alone); answers how many went.
    static int RemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& isTarget);
    // The same for the temporaries of one file.
    static int RemoveStaleTemporaries(const std::string& path);

private:
    void Discard();

    int _fd = -1;
    bool _failed = false;
    std::string _target;
    std::string _temporary;
};
