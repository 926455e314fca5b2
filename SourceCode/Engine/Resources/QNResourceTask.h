#pragma once

#include "QNBaseEntity.h"

#include <cstdint>
#include <string>

class _QNCallback;
class _QNHTTPQuery;
class _QNResourcePack;
class _QNZipArchive;

// Plain http reaches only a mirror on this machine; anything else must be https.
bool IsAllowedMirrorUrl(const std::string& url);

// Fetches one file of the resource mirror into the "Downloads" folder: a pack list, which is only
// stored, or a pack archive, which is checked against its digest, unpacked and verified file by file.
// The owner hears progress and the end through one callback, invoked with the task; the owner may
// delete the task inside that call, so the task touches nothing of itself afterwards.
class _QNResourceTask : public _QNBaseEntity
{
public:
    enum Flags : uint64_t
    {
        kRunning = 0x02,
        kFailed = 0x04,
        kDone = 0x08,
        kStoreOnly = 0x20,
        kUnpack = 0x40,
    };

    // Takes the callback over. The local path is the downloads folder, "/", the file name; there is
    // none when the file name is empty or could leave the folder.
    _QNResourceTask(_QNCallback* onEvent, const std::string& url, const std::string& fileName, _QNResourcePack* pack,
                    const std::string& downloadsFolder);
    // A running transfer is aborted.
    ~_QNResourceTask() override;

    void Start();
    void Fail();
    void Succeed();
    void OnHTTPStatus(_QNHTTPQuery* query, int status);
    bool Unpack();

    const std::string& GetUrl() const { return _url; }
    const std::string& GetFileName() const { return _fileName; }
    const std::string& GetLocalPath() const { return _localPath; }
    int64_t GetReceived() const { return _received; }
    int GetSize() const { return _size; }
    _QNResourcePack* GetPack() const { return _pack; }

private:
    void OnUnzipped(_QNZipArchive* reader);
    void OnUnzipFailed(_QNZipArchive* reader);

    std::string _url;
    std::string _localPath;
    std::string _fileName;
    std::string _downloads;
    int64_t _received = 0;
    int _size = 0;
    int64_t _transfer = 0;
    _QNCallback* _onEvent;
    _QNResourcePack* _pack;
};
