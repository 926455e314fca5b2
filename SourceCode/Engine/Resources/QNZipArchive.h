#pragma once

#include <cstdint>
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
    // Packs are tens of MB; an archive that unpacks to more, or holds more entries, is refused.
    static constexpr uint64_t kMaxUnpackedBytes = 256u << 20;
    static constexpr uint64_t kMaxEntries = 65536;

    // Destination ends in "/". Files are written in 4,096-byte blocks, always overwriting; fails
    // once more than maxBytes were unpacked.
    bool ExtractTo(const std::string& destination, uint64_t maxBytes = kMaxUnpackedBytes);

    const std::vector<std::string>& GetEntryNames() const { return _names; }

    // A name that would leave the destination: leading "/" or "\", a ".." component, or a NUL.
    static bool IsEscapingName(const std::string& name);

private:
    std::vector<std::string> _names;
    void* _handle = nullptr;
    bool _empty = false; // an archive without entries, which minizip cannot open
};

// Opens the archive, extracts it into the destination and calls one of the two callbacks with the
// reader, then closes it; runs to the end on the calling thread. A link already in the destination
// where the archive puts a file or folder fails it.
void UnzipFile(const std::string& archive, const std::string& destination,
               const std::function<void(_QNZipArchive*)>& onSuccess, const std::function<void(_QNZipArchive*)>& onFailure,
               uint64_t maxBytes = _QNZipArchive::kMaxUnpackedBytes);
