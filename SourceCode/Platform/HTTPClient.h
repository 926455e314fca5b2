#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The transport of all HTTP traffic: libcurl's multi interface driven by one worker thread.
// Requests are made from the main thread; every result is handed back to the main thread through
// the poster (the main loop's task queue) and never calls into anything that has been aborted,
// cleared or disposed in the meantime.
//
// Each request gets up to three attempts of a bounded time each; only HTTP status 200 counts as
// success. Downloads stream into "<target>.part" next to the target and are renamed over it only
// when complete, so a failed download leaves the old file untouched.

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

// The engine side of the client (the HTTP query service). Called on the main thread only; the query
// pointer is handed back together with the serial it was issued with, so a new query that happens
// to reuse a freed address never receives an old result.
class HTTPEngineSink
{
public:
    virtual ~HTTPEngineSink() = default;
    // Downloads report no bytes (null, 0); the file is in place.
    virtual void OnQueryCompleted(void* query, uint64_t serial, const char* bytes, int64_t length) = 0;
    virtual void OnQueryFailed(void* query, uint64_t serial) = 0;
    virtual void OnQueryProgress(void* query, uint64_t serial, int64_t received, int64_t expected) = 0;
};

// A platform object that receives one result directly, told apart by the request's type tag.
// On failure data is null; error is null on success and also when the failure was an HTTP status
// other than 200.
class HTTPResponseDelegate
{
public:
    virtual ~HTTPResponseDelegate() = default;
    virtual void ResponseAccepted(const std::string& type, const std::string* data, const std::string* error) = 0;
};

// Where the proxy is and how to log in to it. Supplied by the platform settings; the client keeps
// it in memory only and never logs it.
struct HTTPProxyConfig
{
    std::string host; // empty: no proxy, and no probes
    int port = 29842;
    std::string user;
    std::string password;
    // Probed when the settings registry has no "TestUrl" (as at launch).
    std::string defaultTestUrl = "http://127.0.0.1:29800/backgammon/settings/test.cfg";

    // VELMORA_PROXY_HOST, VELMORA_PROXY_PORT, VELMORA_PROXY_USER, VELMORA_PROXY_PASSWORD,
    // VELMORA_TEST_URL; unset variables keep the defaults above.
    static HTTPProxyConfig FromEnvironment();
};

class HTTPClient
{
public:
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;

    // Process-wide settings that outlive a client instance (an engine restart disposes the client).
    // The poster must run tasks on the main thread in order; without one the client posts to the
    // main loop (MainLoop::PostToMain).
    static void SetPoster(Poster poster);
    static void SetEngineSink(HTTPEngineSink* sink);
    static HTTPEngineSink* GetEngineSink();
    // Without a call, the first instance takes HTTPProxyConfig::FromEnvironment().
    static void SetProxyConfig(const HTTPProxyConfig& config);
    // The "TestUrl" of the settings registry, or empty when there is none.
    static void SetTestUrlProvider(std::function<std::string()> provider);
    // The certificate authorities TLS peers are checked against, in place of the system's; without
    // a call, VELMORA_CA_FILE when set.
    static void SetCertificateAuthority(const std::string& file);
    // Time limit of one attempt; tests shorten it.
    static void SetAttemptTimeout(double seconds);

    static HTTPClient* sharedInstance();
    // The instance when one runs, never a new one: for clean-up that must not start a client.
    static HTTPClient* existingInstance();
    static void dispose();

    // Engine operations; the proxy is used when permitted here and chosen by the probes.
    void Get(const std::string& url, void* query, uint64_t serial, bool proxy);
    void Download(const std::string& url, const std::string& path, void* query, uint64_t serial, bool proxy);
    void Post(const std::string& url, const std::string& body, void* query, uint64_t serial, bool proxy);
    // Cancels the first live request serving the query; nothing is reported for it afterwards.
    void AbortRequestByQuery(void* query);

    // Platform operations: the result goes to the delegate.
    void GetPolicy(const std::string& url, const HTTPHeaders& headers, const std::string& type,
                   HTTPResponseDelegate* delegate, bool proxy);
    void PostCocoaUrl(const std::string& url, const std::string& body, const HTTPHeaders& headers,
                      const std::string& type, HTTPResponseDelegate* delegate, bool proxy);
    // A delegate about to die: its requests are cancelled and it is never called again.
    void ForgetDelegate(HTTPResponseDelegate* delegate);

    bool UsesProxy() const { return _useProxy.load(); }
    size_t LiveRequestCount() const;

    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

private:
    struct Request;
    class ProbeDelegate;

    HTTPClient();
    ~HTTPClient();

    void Add(std::shared_ptr<Request> request);
    // Engine requests answer a query with its serial; platform requests a delegate by type tag.
    void AddForQuery(std::shared_ptr<Request> request, void* query, uint64_t serial, bool proxy);
    void AddForDelegate(std::shared_ptr<Request> request, const HTTPHeaders& headers, const std::string& type,
                        HTTPResponseDelegate* delegate, bool proxy);
    void TestHost(bool proxy);
    void OnProbeAnswer(bool proxy, const std::string* data, const std::string* error);
    void ClearRequests();

    // Worker side.
    void Run();
    void StartAttempt(Request& request);
    void FinishAttempt(const std::shared_ptr<Request>& request, bool success, const std::string& error);
    void ReleaseAttempt(Request& request);
    void Report(const std::shared_ptr<Request>& request, bool success, std::string body, const std::string& error);
    void PostProgress(const std::shared_ptr<Request>& request, int64_t received, int64_t expected);
    void Remove(const Request* request);
    void Post(Task task);

    static size_t OnWrite(char* data, size_t size, size_t count, void* user);
    static int OnTransferInfo(void* user, int64_t total, int64_t now, int64_t, int64_t);

    mutable std::mutex _lock; // guards _requests, _pending, _aborted, _stop
    std::vector<std::shared_ptr<Request>> _requests;
    std::vector<std::shared_ptr<Request>> _pending; // to be started by the worker
    std::vector<std::shared_ptr<Request>> _aborted; // to be taken off the multi handle by the worker
    bool _stop = false;
    std::atomic<bool> _useProxy{false};
    void* _multi = nullptr;
    std::thread _worker;
    std::unique_ptr<ProbeDelegate> _probe;
};
