/*
 * Carries one download from its address to a stored file or an unpacked pack. Start checks the
 * local path and the address, then hands the transfer to the HTTP manager, whose statuses come
 * back through OnHTTPStatus. A finished file either ends the task there, with kStoreOnly, or goes
 * through Unpack: digest check, unzipping, then OnUnzipped or OnUnzipFailed. Fail and Succeed
 * report the end by swapping kRunning for the final flag and invoking the owner's callback.
 */
#include "QNResourceTask.h"

#include "QNCallback.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLog.h"
#include "QNResourcePack.h"
#include "QNZipArchive.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

bool IsAllowedMirrorUrl(const std::string& url)
{
    if (url.compare(0, 8, "https://") == 0)
        return url.size() > 8;
    if (url.compare(0, 7, "http://") != 0)
        return false;
    const std::string rest = url.substr(7);
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"})
    {
        const std::string h = host;
        // The host must be followed by ":", "/" or the end of the text: "localhost:8080/x" passes,
        // "localhost.example" does not.
        if (rest.compare(0, h.size(), h) == 0 &&
            (rest.size() == h.size() || rest[h.size()] == ':' || rest[h.size()] == '/'))
            return true;
    }
    return false;
}

_QNResourceTask::_QNResourceTask(_QNCallback* onEvent, const std::string& url, const std::string& fileName,
                                 _QNResourcePack* pack, const std::string& downloadsFolder)
    : _url(url), _fileName(fileName), _downloads(downloadsFolder), _onEvent(onEvent), _pack(pack)
{
    // A task counts as running from its construction, before Start is called.
    SetFlag(kRunning, true);
    if (pack)
        _size = pack->GetSize();
    if (IsSafeResourceName(fileName))
        _localPath = downloadsFolder + "/" + fileName;
    else if (!fileName.empty())
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Refused the download file name \"%s\"", fileName.c_str());
}

_QNResourceTask::~_QNResourceTask()
{
    // _transfer is zeroed when a transfer ends, so only an unfinished one is cancelled here.
    if (_transfer && g_QNHTTPManager)
        g_QNHTTPManager->Cancel(_transfer, true);
    delete _onEvent;
}

void _QNResourceTask::Start()
{
    // A second call during a transfer changes nothing.
    if (_transfer)
        return;
    if (_localPath.empty())
    {
        Fail();
        return;
    }
    if (!IsAllowedMirrorUrl(_url))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Resources come only over https (or from this machine): %s",
                                       _url.c_str());
        Fail();
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(_downloads, ec);
    ::chmod(_downloads.c_str(), 0700);
    _transfer = g_QNHTTPManager->Download(
        _url.c_str(), _localPath.c_str(),
        new _QNDefaultHTTPQueryCallback<_QNResourceTask>(this, &_QNResourceTask::OnHTTPStatus), false, 0);
}

void _QNResourceTask::Fail()
{
    // Both flags are final before the callback, which may read them.
    SetFlag(kRunning, false);
    SetFlag(kFailed, true);
    if (_onEvent)
        _onEvent->Invoke(this);
}

void _QNResourceTask::Succeed()
{
    SetFlag(kRunning, false);
    SetFlag(kDone, true);
    if (_onEvent)
        _onEvent->Invoke(this);
}

void _QNResourceTask::OnHTTPStatus(_QNHTTPQuery* query, int status)
{
    switch (status)
    {
    case _QNHTTPQuery::kProgress:
        // Only a task with a pack reports progress; without one the download stays silent until
        // its end.
        if (_pack)
        {
            _received = query->GetReceived();
            if (_onEvent)
                _onEvent->Invoke(this);
        }
        break;
    case _QNHTTPQuery::kFailed:
        _transfer = 0;
        Fail();
        break;
    case _QNHTTPQuery::kDone:
    {
        _transfer = 0;
        struct stat info;
        if (::stat(_localPath.c_str(), &info) != 0)
            Fail();
        else if (HasFlag(kStoreOnly))
            Succeed();
        else if (!Unpack())
            Fail();
        break;
    }
    default:
        break; // tasks arm no time-out
    }
}

// True means that the outcome was already reported, not that the pack is good: UnzipFile runs to
// its end in here, and its callbacks call Succeed or Fail. The caller must therefore report only
// on false, and must not use the task after true.
bool _QNResourceTask::Unpack()
{
    if (_localPath.empty() || !_pack || _pack->GetHash().empty())
        return false;
    const std::string digest = FileMD5(_localPath);
    // The texts are compared exactly, so letter case counts. An unreadable archive gives an empty
    // digest and is refused like a wrong one.
    if (digest.empty() || digest != _pack->GetHash())
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The archive %s does not match its digest", _fileName.c_str());
        return false; // the archive stays; the next download replaces it
    }
    UnzipFile(_localPath, _downloads + "/", [this](_QNZipArchive* reader) { OnUnzipped(reader); },
              [this](_QNZipArchive* reader) { OnUnzipFailed(reader); });
    return true;
}

void _QNResourceTask::OnUnzipped(_QNZipArchive*)
{
    std::remove(_localPath.c_str());
    // Unzipping can skip an entry and still succeed, so the unpacked files are checked against the
    // list as well. For a pack outside location 1, success also clears kNotValid, which lets
    // HasFile find its files again.
    if (!_pack->IsValid(_downloads))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Pack \"%s\" does not verify after unpacking",
                                       _pack->GetName().c_str());
        Fail();
        return;
    }
    _pack->SetFlag(_QNResourcePack::kUpdated | _QNResourcePack::kReloadWanted, true);
    Succeed();
}

void _QNResourceTask::OnUnzipFailed(_QNZipArchive*)
{
    std::remove(_localPath.c_str());
    Fail();
}
