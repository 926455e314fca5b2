#include "QNHTTPManager.h"

#include "QNAssert.h"
#include "QNDownloadHTTPQuery.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNUploadHTTPQuery.h"

#include <algorithm>

_QNHTTPManager* g_QNHTTPManager = nullptr;

namespace
{
// Process-wide, so a query of a later manager (after an engine restart) never matches a report
// meant for a query of an earlier one that happened to live at the same address.
uint64_t g_nextSerial = 1;
} // namespace

_QNHTTPManager::_QNHTTPManager() { HTTPClient::SetEngineSink(this); }

_QNHTTPManager::~_QNHTTPManager()
{
    if (HTTPClient::GetEngineSink() == this)
        HTTPClient::SetEngineSink(nullptr);
    for (_QNHTTPQuery* query : _queries)
        delete query;
}

int64_t _QNHTTPManager::Get(const char* url, _QNHTTPQueryCallback* callback, bool proxy, int timeout)
{
    QN_ASSERT(url);
    _QNHTTPQuery* query = FindByUrl(url, 0);
    if (!query)
    {
        query = new _QNHTTPQuery(url, g_nextSerial++);
        query->SetKind(0);
    }
    return Issue(query, callback, proxy, timeout);
}

int64_t _QNHTTPManager::Download(const char* url, const char* filePath, _QNHTTPQueryCallback* callback, bool proxy,
                                 int timeout)
{
    QN_ASSERT(url && filePath);
    _QNHTTPQuery* query = FindByUrl(url, 1);
    if (!query)
        query = new _QNDownloadHTTPQuery(url, filePath, g_nextSerial++);
    return Issue(query, callback, proxy, timeout);
}

int64_t _QNHTTPManager::Upload(const char* url, const void* data, int size, _QNHTTPQueryCallback* callback, bool proxy,
                               int timeout)
{
    QN_ASSERT(url && data);
    // Never attached to a live upload: that one's body is not this one's.
    return Issue(new _QNUploadHTTPQuery(url, data, size, g_nextSerial++), callback, proxy, timeout);
}

int64_t _QNHTTPManager::Issue(_QNHTTPQuery* query, _QNHTTPQueryCallback* callback, bool proxy, int timeout)
{
    const bool fresh = std::find(_queries.begin(), _queries.end(), query) == _queries.end();
    if (fresh)
    {
        query->SetFlag(_QNHTTPQuery::kProxyAllowed, proxy);
        query->SetTimeout(timeout);
        _queries.push_back(query);
    }
    const int64_t id = _nextId++;
    if (callback)
        query->AddCallback(id, callback);
    if (fresh)
        query->Start();
    return id;
}

_QNHTTPQuery* _QNHTTPManager::FindByUrl(const std::string& url, int64_t kind) const
{
    // A fetch does not share a download's transfer (it would hear "done" without bytes), nor the reverse.
    for (_QNHTTPQuery* query : _queries)
        if (query->GetKind() == kind && query->GetUrl() == url)
            return query;
    return nullptr;
}

_QNHTTPQuery* _QNHTTPManager::Find(void* query, uint64_t serial) const
{
    for (_QNHTTPQuery* live : _queries)
        if (live == query && live->GetSerial() == serial)
            return live;
    return nullptr;
}

void _QNHTTPManager::Detach(_QNHTTPQuery* query)
{
    _queries.erase(std::remove(_queries.begin(), _queries.end(), query), _queries.end());
}

void _QNHTTPManager::Cancel(int64_t id, bool abort)
{
    if (id == 0)
        return;
    for (_QNHTTPQuery* query : _queries)
    {
        if (!query->RemoveCallback(id))
            continue;
        if (abort)
        {
            query->Abort();
            Detach(query);
            if (query->IsDelivering())
                query->MarkDiscarded(); // deleted by the delivery that is running now
            else
                delete query;
        }
        return;
    }
}

void _QNHTTPManager::Finish(_QNHTTPQuery* query, int status)
{
    // Off the live list before anyone hears of it: a callback that asks for the same URL again
    // starts a new transfer instead of joining one that is ending.
    Detach(query);
    query->Deliver(status);
    delete query;
}

void _QNHTTPManager::OnQueryCompleted(void* query, uint64_t serial, const char* bytes, int64_t length)
{
    _QNHTTPQuery* live = Find(query, serial);
    if (!live)
        return;
    live->SetFlag(_QNHTTPQuery::kInProgress, false);
    live->SetFlag(_QNHTTPQuery::kSucceeded, true);
    live->SetResponse(bytes, length);
    Finish(live, _QNHTTPQuery::kDone);
}

void _QNHTTPManager::OnQueryFailed(void* query, uint64_t serial)
{
    _QNHTTPQuery* live = Find(query, serial);
    if (!live)
        return;
    live->SetFlag(_QNHTTPQuery::kInProgress, false);
    live->SetFlag(_QNHTTPQuery::kFailedFlag, true);
    Finish(live, _QNHTTPQuery::kFailed);
}

void _QNHTTPManager::OnQueryProgress(void* query, uint64_t serial, int64_t received, int64_t expected)
{
    _QNHTTPQuery* live = Find(query, serial);
    if (!live)
        return;
    live->SetProgress(received, expected);
    live->Deliver(_QNHTTPQuery::kProgress);
    if (live->IsDiscarded())
        delete live;
}
