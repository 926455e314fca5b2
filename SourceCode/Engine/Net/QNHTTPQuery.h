#pragma once

#include "QNBaseUnit.h"
#include "QNTimer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class _QNHTTPQueryCallback;

// One HTTP transfer shared by every requester of its URL. Kinds: 0 fetch into memory, 1 download
// to a file, 2 upload.
class _QNHTTPQuery : public _QNBaseUnit
{
public:
    enum Status
    {
        kDone = 0,
        kFailed = 1,
        kProgress = 2,
        kTimedOut = 3,
    };
    enum Flags : uint64_t
    {
        kTimedOutFlag = 0x2,
        kProxyAllowed = 0x4,
        kInProgress = 0x8,
        kFailedFlag = 0x10,
        kSucceeded = 0x20,
    };

    _QNHTTPQuery(const std::string& url, uint64_t serial);
    ~_QNHTTPQuery() override;

    virtual void Start();
    virtual void Abort();

    // Invokes every callback in ascending id order, unless the query timed out. Safe against
    // callbacks that cancel themselves, other callbacks or the whole query while it runs.
    void Deliver(int status);
    void SetTimeout(int seconds);
    void AddCallback(int64_t id, _QNHTTPQueryCallback* callback);
    // Deletes the callback (after the delivery in progress, if any); whether it was there.
    bool RemoveCallback(int64_t id);
    bool HasCallback(int64_t id) const { return _callbacks.count(id) != 0; }
    bool HasCallbacks() const { return !_callbacks.empty(); }

    // The response as JSON; the null value without bytes or when it does not parse.
    nlohmann::json GetJSON() const;

    const std::string& GetUrl() const { return _url; }
    uint64_t GetSerial() const { return _serial; }
    // Valid only during the status-0 delivery; null for downloads.
    const char* GetResponseBytes() const { return _responseBytes; }
    int64_t GetResponseLength() const { return _responseLength; }
    int64_t GetReceived() const { return _received; }
    int64_t GetExpected() const { return _expected; }

    void SetResponse(const char* bytes, int64_t length)
    {
        _responseBytes = bytes;
        _responseLength = length;
    }
    void SetProgress(int64_t received, int64_t expected)
    {
        _received = received;
        _expected = expected;
    }

    bool IsDelivering() const { return _delivering > 0; }
    // Set when the query was aborted from inside its own delivery: whoever runs the delivery deletes it.
    void MarkDiscarded() { _discarded = true; }
    bool IsDiscarded() const { return _discarded; }

private:
    void OnTimeout(void* argument);

    std::string _url;
    uint64_t _serial;
    std::map<int64_t, _QNHTTPQueryCallback*> _callbacks;
    std::vector<_QNHTTPQueryCallback*> _removed; // deleted once the delivery in progress ends
    const char* _responseBytes = nullptr;
    int64_t _responseLength = 0;
    int64_t _received = 0;
    int64_t _expected = 0;
    _QNTimer _timeout;
    int _delivering = 0;
    bool _discarded = false;
};
