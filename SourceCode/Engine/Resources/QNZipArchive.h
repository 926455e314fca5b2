#pragma once

#include <functional>
#include <string>
#include <vector>

// A zip reader over classic minizip that extracts an archive into one folder and refuses anything
// that would leave it: absolute names, ".." components and symbolic links fail the extraction.
class _QNZipArchive
{
public:
    _QNZipArchive() = default;
    ~_QNZipArchive();
    _QNZipArchive(const _QNZipArchive&) = delete;
    _QNZipArchive& operator=(const _QNZipArchive&) = delete;

    bool Open(const std::string& path);
    void Close();
    // Destination ends in "/". Files are written in 4,096-byte blocks, always overwriting.
    bool ExtractTo(const std::string& destination);

    const std::vector<std::string>& GetEntryNames() const { return _names; }

    // A name that would leave the destination: leading "/" or "\", a ".." component, or a NUL.
    static bool IsEscapingName(const std::string& name);

private:
    std::vector<std::string> _names;
    void* _handle = nullptr;
    bool _empty = false; // an archive without entries, which minizip cannot open
};

// Opens the archive, extracts it into the destination and calls one of the two callbacks with the
// reader, then closes it; runs to the end on the calling thread.
void UnzipFile(const std::string& archive, const std::string& destination,
               const std::function<void(_QNZipArchive*)>& onSuccess, const std::function<void(_QNZipArchive*)>& onFailure);
