#pragma once

#include "HTTPClient.h"

#include <cstdint>
#include <string>
#include <vector>

class _QNHTTPQuery;
class _QNHTTPQueryCallback;

// The engine's HTTP query service. Fetches and downloads of one URL share one live query (and one
// transfer); every requester holds only a callback id. Uploads are never shared: each posts its own
// body. Results come from the platform client on the main thread.
class _QNHTTPManager : public HTTPEngineSink
{
public:
    _QNHTTPManager();
    // Deletes every live query without aborting it; later reports about them are ignored.
    ~_QNHTTPManager() override;
    _QNHTTPManager(const _QNHTTPManager&) = delete;
    _QNHTTPManager& operator=(const _QNHTTPManager&) = delete;

    // Each returns the id the callback (owned from now on; may be null) was stored under.
    // A time-out of 0 or less means none.
    int64_t Get(const char* url, _QNHTTPQueryCallback* callback, bool proxy, int timeout);
    int64_t Download(const char* url, const char* filePath, _QNHTTPQueryCallback* callback, bool proxy, int timeout);
    int64_t Upload(const char* url, const void* data, int size, _QNHTTPQueryCallback* callback, bool proxy,
                   int timeout);
    // Id 0 does nothing. With abort the transfer stops and every other listener is dropped unheard.
    void Cancel(int64_t id, bool abort);

    // Entry points of the platform client (main thread).
    void OnQueryCompleted(void* query, uint64_t serial, const char* bytes, int64_t length) override;
    void OnQueryFailed(void* query, uint64_t serial) override;
    void OnQueryProgress(void* query, uint64_t serial, int64_t received, int64_t expected) override;

    size_t GetLiveQueryCount() const { return _queries.size(); }

private:
    int64_t Issue(_QNHTTPQuery* query, _QNHTTPQueryCallback* callback, bool proxy, int timeout);
    _QNHTTPQuery* FindByUrl(const std::string& url, int64_t kind) const;
    _QNHTTPQuery* Find(void* query, uint64_t serial) const;
    void Detach(_QNHTTPQuery* query);
    void Finish(_QNHTTPQuery* query, int status);

    int64_t _nextId = 1;
    std::vector<_QNHTTPQuery*> _queries;
};

extern _QNHTTPManager* g_QNHTTPManager;
