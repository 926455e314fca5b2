#pragma once

#include "QNText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;
struct stat;

// The bytes of a file read whole: a malloc'd block with a zero byte after the contents.
class _QNFileBytes
{
public:
    _QNFileBytes() = default;
    _QNFileBytes(const _QNFileBytes&) = delete;
    _QNFileBytes& operator=(const _QNFileBytes&) = delete;
    ~_QNFileBytes() { Reset(); }

    char* Data() const { return _data; }
    size_t Size() const { return _size; }
    // Hands the block to the caller, who frees it.
    char* Release();
    void Reset(char* data = nullptr, size_t size = 0);

private:
    char* _data = nullptr;
    size_t _size = 0;
};

// The engine's one door to the file system and the packaged assets. Folders follow the XDG base
// directories, each overridable for tests and tools:
//   documents  VELMORA_DATA_DIR,  else $XDG_DATA_HOME/velmora,  else ~/.local/share/velmora
//   caches     VELMORA_CACHE_DIR, else $XDG_CACHE_HOME/velmora, else ~/.cache/velmora
//   assets     VELMORA_ASSET_DIR, else share/velmora next to the program (the build tree),
//              else ../share/velmora from it (an installed prefix)
// "Downloads" lies inside the documents folder. The documents and caches folders are created
// (owner only) when the file layer starts.
class _QNFileManager
{
public:
    // Resource locations of files.
    enum Location { kLocationResourceManager = 0, kLocationAssets = 1, kLocationCaches = 2, kLocationDownloads = 3 };

    _QNFileManager();
    _QNFileManager(const _QNFileManager&) = delete;
    // The three folders as a file layer started now would use them; nothing is created.
    static std::string DocumentsFolder();
    static std::string CachesFolder();
    static std::string AssetsFolder();
    _QNFileManager& operator=(const _QNFileManager&) = delete;

    const char* GetDocumentsDirectory() const { return _documents.c_str(); }
    const char* GetCachesDirectory() const { return _caches.c_str(); }
    const char* GetAssetsDirectory() const { return _assets.c_str(); }
    // The folder joined with "/" and the name; null for a null name.
    QNOwnedText GetDocumentsPath(const char* name) const;
    QNOwnedText GetCachesPath(const char* name) const;
    QNOwnedText GetDownloadsPath() const;
    // The "AssetsUrl" prefix of "sources.xml" with name, suffix and extension appended; "" when
    // the settings or the entry are missing.
    std::string GetAssetUrl(const char* name, const char* suffix, const char* extension) const;

    // True when the path names anything the file system can report on.
    static bool FileExists(const char* path);
    // One folder, owner only; an existing folder or a missing parent changes nothing.
    static void MakeDirectory(const char* path);
    // The file, or the folder with everything in it; failures are ignored.
    static void RemovePath(const char* path);
    // Entry names without "." and ".."; empty when the folder cannot be read.
    static std::vector<std::string> ListDirectory(const char* path);
    // Replaces the file whole (temporary file, flushed, renamed over it); a failure leaves the old
    // file as it was, is logged and answers false.
    static bool WriteFile(const char* path, const void* bytes, size_t length);
    // 32 lower-case hexadecimal digits of the file's MD5, read in blocks of 1,024 bytes; null for
    // a null or empty path, a file that cannot be opened or one above kMaxDigestSize.
    static QNOwnedText GetFileMD5(const char* path);

    // XML documents and pack lists are a few hundred KB at most; a larger one counts as damaged.
    // (Each other kind of file read whole has its bound beside its reader.)
    static constexpr uint64_t kMaxDocumentSize = 8u << 20;
    // Pack archives and the files they hold are digested; packs are tens of MB.
    static constexpr uint64_t kMaxDigestSize = 256u << 20;

    enum ReadStatus { kReadOk = 0, kReadMissing, kReadRefused, kReadTooLarge, kReadFailed };
    // kOwnFile for files this program wrote in its own folders: a symbolic link in their place is
    // refused. Packaged assets may be links (a distribution may share them).
    enum LinkPolicy { kFollowLinks = 0, kOwnFile = 1 };

    // The one door for reading files. Opens without waiting (a FIFO or a device never stalls the
    // start) and keeps only a regular file; the descriptor (close-on-exec) or -1. A missing file
    // is quiet, every other refusal is logged. `info` gets the file's status.
    static int OpenForReading(const char* path, LinkPolicy links, ReadStatus* status = nullptr,
                              struct stat* info = nullptr);
    // The whole file, refused above maxBytes before anything is allocated.
    static ReadStatus ReadWholeFile(const char* path, uint64_t maxBytes, LinkPolicy links, _QNFileBytes& bytes,
                                    struct stat* info = nullptr);

    // Copies the named packaged asset into a new malloc'd buffer of length + 1 bytes (the caller
    // frees it). False, with the outputs untouched, when the asset is missing, empty or its name
    // could leave the asset folder.
    bool LoadAssetData(const char* name, unsigned char*& bytes, size_t& length) const;
    // A copy of the root element of the asset or file read as XML, owned by the caller; null when
    // missing, empty, malformed or without an element.
    TiXmlElement* LoadXmlAsset(const char* name) const;
    static TiXmlElement* LoadXmlFile(const char* path);
    // Location 1 reads the packaged asset, 3 the file of that name in "Downloads"; others give null.
    TiXmlElement* LoadXml(const char* name, int location) const;

    // Whether a name from a pack list or asset table stays inside its folder: not empty, not
    // absolute, no backslash and no ".." component.
    static bool IsSafeName(const char* name);

private:
    std::string _documents;
    std::string _caches;
    std::string _assets;
};

// The engine's file layer, created second at start-up; null outside the engine's life.
extern _QNFileManager* g_QNFileManager;
