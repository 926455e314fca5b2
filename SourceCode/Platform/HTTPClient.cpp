/*
 * Runs HTTP requests on one worker thread over a libcurl multi handle and hands the results to a
 * poster, by default the main loop. Public calls build a Request, put it in _requests and _pending
 * under _lock and wake the worker; Run starts attempts, retries failures and posts a report, which
 * reaches a delegate or the engine sink. The finished flag, shared by both sides, settles races
 * between aborting and reporting. A direct probe, then one through the proxy, decides whether
 * later requests may use a configured proxy. The settings have their own lock, g_configLock, apart
 * from _lock.
 */
#include "HTTPClient.h"

#include "MainLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <syslog.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Counts the first try too: attemptCount runs 1, 2, 3 and the failure of the third is reported.
constexpr int kMaxAttempts = 3;
constexpr int64_t kMaxMemoryResponse = 64ll << 20; // a fetch into memory larger than this fails
constexpr int64_t kProgressStep = 64 << 10;        // bytes between two progress reports
constexpr auto kInvalidUrlDelay = std::chrono::milliseconds(100);

std::mutex g_configLock; // guards everything below
HTTPClient::Poster g_poster;
bool g_posterIsMainLoop = false;
HTTPEngineSink* g_sink = nullptr;
HTTPProxyConfig g_proxy;
bool g_proxyChosen = false; // SetProxyConfig was called; otherwise the environment decides
std::function<std::string()> g_testUrl;
double g_attemptTimeout = 10.0;
// A certificate authority file in place of the system's (tests' loopback TLS hosts); empty: the
// system's. Verification stays on either way.
std::string g_caFile;
bool g_caChosen = false;
HTTPClient* g_instance = nullptr;

enum class Kind
{
    Get,
    Post,
    Download,
};

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Only http and https reach libcurl; anything it cannot parse counts as no URL at all.
bool IsUsableUrl(const std::string& url)
{
    CURLU* handle = curl_url();
    bool usable = false;
    // With no flags set, libcurl refuses a URL without a scheme, so "host/path" is unusable rather
    // than taken as http.
    if (handle && curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    {
        char* scheme = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme)
        {
            // The scheme string is libcurl's allocation; it is copied here and given back with
            // curl_free.
            const std::string s = scheme;
            usable = s == "http" || s == "https";
            curl_free(scheme);
        }
    }
    curl_url_cleanup(handle);
    return usable;
}
} // namespace

// Empty variables leave the port and the test URL at the defaults of HTTPProxyConfig. An empty
// host means no proxy at all, which TestHost and StartAttempt both check.
HTTPProxyConfig HTTPProxyConfig::FromEnvironment()
{
    HTTPProxyConfig config;
    config.host = Env("VELMORA_PROXY_HOST");
    const std::string port = Env("VELMORA_PROXY_PORT");
    if (!port.empty())
        config.port = std::atoi(port.c_str());
    config.user = Env("VELMORA_PROXY_USER");
    config.password = Env("VELMORA_PROXY_PASSWORD");
    const std::string testUrl = Env("VELMORA_TEST_URL");
    if (!testUrl.empty())
        config.defaultTestUrl = testUrl;
    return config;
}

// One request with the state of its current attempt. It is held by shared pointers in _requests,
// the worker's lists and the posted tasks, so it outlives its removal from any one of them. The
// answer goes to the delegate if there is one, else to the engine sink under query and serial.
struct HTTPClient::Request
{
    Request(Kind kind, std::string url, std::string body = {})
        : kind(kind), url(std::move(url)), body(std::move(body))
    {
    }

    Kind kind = Kind::Get;
    std::string url;
    HTTPHeaders headers;
    std::string type;
    std::string body;
    std::string path;
    bool allowProxy = false;
    void* query = nullptr;
    uint64_t serial = 0;
    // Not owned. A delegate that goes away before its answer must first be withdrawn with
    // ForgetDelegate.
    HTTPResponseDelegate* delegate = nullptr;
    int attemptCount = 1;
    bool usable = true;
    // Set once the request is aborted, cleared or delivered: nothing is reported after that.
    std::atomic<bool> finished{false};

    // Worker side only.
    std::weak_ptr<Request> self;
    // The fields from here on belong to one attempt or to the worker; StartAttempt fills them and
    // ReleaseAttempt frees the handles among them.
    HTTPClient* client = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    FILE* part = nullptr;
    std::string response;
    bool overflow = false;
    int64_t reported = -1;
    Clock::time_point failAt;

    std::string PartPath() const { return path + ".part"; }
    // A download that will not complete leaves no partial file behind.
    void RemovePart() const
    {
        if (kind == Kind::Download)
            std::remove(PartPath().c_str());
    }
};

// The client's own probe answers.
class HTTPClient::ProbeDelegate : public HTTPResponseDelegate
{
public:
    ProbeDelegate(HTTPClient* client, bool proxy) : _client(client), _proxy(proxy) {}
    void ResponseAccepted(const std::string& type, const std::string* data, const std::string* error) override
    {
        // _proxy goes by value, since OnProbeAnswer may call TestHost(true), which changes the
        // field during this very call.
        if (type == "TestHost")
            _client->OnProbeAnswer(_proxy, data, error);
    }
    void SetProxy(bool proxy) { _proxy = proxy; }

private:
    HTTPClient* _client;
    bool _proxy;
};

void HTTPClient::SetPoster(Poster poster)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_poster = std::move(poster);
    // Marks the poster as chosen by the caller, so dispose leaves it in place for the next
    // instance.
    g_posterIsMainLoop = false;
}

void HTTPClient::SetEngineSink(HTTPEngineSink* sink)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_sink = sink;
}

HTTPEngineSink* HTTPClient::GetEngineSink()
{
    std::lock_guard<std::mutex> guard(g_configLock);
    return g_sink;
}

void HTTPClient::SetProxyConfig(const HTTPProxyConfig& config)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_proxy = config;
    g_proxyChosen = true;
}

void HTTPClient::SetTestUrlProvider(std::function<std::string()> provider)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_testUrl = std::move(provider);
}

void HTTPClient::SetCertificateAuthority(const std::string& file)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_caFile = file;
    g_caChosen = true;
}

// Read at the start of each attempt, so a change also reaches the retries of requests already
// queued. The limit is per attempt: at 10 s, three attempts that all time out take about 30 s.
void HTTPClient::SetAttemptTimeout(double seconds)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_attemptTimeout = seconds;
}

HTTPClient* HTTPClient::sharedInstance()
{
    if (!g_instance)
    {
        {
            // Results go to the main loop unless someone (a test) chose otherwise. The loop is taken
            // here, on the main thread, never from the worker.
            std::lock_guard<std::mutex> guard(g_configLock);
            if (!g_caChosen)
            {
                g_caFile = Env("VELMORA_CA_FILE");
                g_caChosen = true;
            }
            if (!g_proxyChosen)
            {
                g_proxy = HTTPProxyConfig::FromEnvironment();
                g_proxyChosen = true;
            }
            if (!g_poster)
            {
                MainLoop* loop = MainLoop::sharedInstance();
                g_poster = [loop](Task task) { loop->PostToMain(std::move(task)); };
                g_posterIsMainLoop = true;
            }
        }
        // The configuration lock is released by now, as it must be: TestHost takes the same
        // non-recursive lock.
        g_instance = new HTTPClient();
        g_instance->TestHost(false);
    }
    return g_instance;
}

HTTPClient* HTTPClient::existingInstance()
{
    return g_instance;
}

void HTTPClient::dispose()
{
    // Deleted without g_configLock held. The destructor waits for the worker, and the worker takes
    // that lock in StartAttempt, so holding it here could block both for good.
    delete g_instance;
    g_instance = nullptr;
    // The main loop may go away after this; the next instance takes it again.
    std::lock_guard<std::mutex> guard(g_configLock);
    if (g_posterIsMainLoop)
        g_poster = nullptr;
    g_posterIsMainLoop = false;
}

HTTPClient::HTTPClient()
{
    static std::once_flag once;
    // libcurl's global set-up runs once per process, however often the client is disposed and made
    // again.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _multi = curl_multi_init();
    // Started last, because Run uses _multi straight away.
    _worker = std::thread([this] { Run(); });
}

HTTPClient::~HTTPClient()
{
    // The order matters: every request is marked finished, then the worker is told to stop, woken
    // and joined. Only then is the multi handle freed, since the worker still removes its
    // transfers from it on the way out.
    ClearRequests();
    {
        std::lock_guard<std::mutex> guard(_lock);
        _stop = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    _worker.join();
    curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void HTTPClient::Post(Task task)
{
    // The poster is copied under the lock and called outside it. A poster that runs its task at
    // once would otherwise deadlock when the task calls GetEngineSink. Without a poster the task
    // is dropped.
    Poster poster;
    {
        std::lock_guard<std::mutex> guard(g_configLock);
        poster = g_poster;
    }
    if (poster)
        poster(std::move(task));
}

void HTTPClient::Add(std::shared_ptr<Request> request)
{
    // Lets worker functions that get only a reference or a raw pointer obtain a shared pointer
    // again. It is weak because a strong one would keep the request alive for ever.
    request->self = request;
    request->client = this;
    request->usable = IsUsableUrl(request->url);
    {
        std::lock_guard<std::mutex> guard(_lock);
        // _requests is the list of requests not yet answered, which aborting searches; _pending
        // only hands new ones to the worker.
        _requests.push_back(request);
        _pending.push_back(std::move(request));
    }
    // Ends the worker's poll early; otherwise a new request could wait up to 100 ms for the next
    // round.
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void HTTPClient::AddForQuery(std::shared_ptr<Request> request, void* query, uint64_t serial, bool proxy)
{
    request->query = query;
    request->serial = serial;
    // The route is fixed when the request is added: a later probe answer does not change it, and
    // retries keep it.
    request->allowProxy = proxy && _useProxy;
    Add(std::move(request));
}

void HTTPClient::AddForDelegate(std::shared_ptr<Request> request, const HTTPHeaders& headers, const std::string& type,
                                HTTPResponseDelegate* delegate, bool proxy)
{
    request->headers = headers;
    request->type = type;
    request->delegate = delegate;
    request->allowProxy = proxy && _useProxy;
    Add(std::move(request));
}

void HTTPClient::Get(const std::string& url, void* query, uint64_t serial, bool proxy)
{
    AddForQuery(std::make_shared<Request>(Kind::Get, url), query, serial, proxy);
}

void HTTPClient::Download(const std::string& url, const std::string& path, void* query, uint64_t serial, bool proxy)
{
    auto request = std::make_shared<Request>(Kind::Download, url);
    request->path = path;
    AddForQuery(std::move(request), query, serial, proxy);
}

void HTTPClient::Post(const std::string& url, const std::string& body, void* query, uint64_t serial, bool proxy)
{
    AddForQuery(std::make_shared<Request>(Kind::Post, url, body), query, serial, proxy);
}

void HTTPClient::GetPolicy(const std::string& url, const HTTPHeaders& headers, const std::string& type,
                           HTTPResponseDelegate* delegate, bool proxy)
{
    AddForDelegate(std::make_shared<Request>(Kind::Get, url), headers, type, delegate, proxy);
}

void HTTPClient::PostCocoaUrl(const std::string& url, const std::string& body, const HTTPHeaders& headers,
                              const std::string& type, HTTPResponseDelegate* delegate, bool proxy)
{
    AddForDelegate(std::make_shared<Request>(Kind::Post, url, body), headers, type, delegate, proxy);
}

// Ends the first live request with this query; requests that have a delegate are passed over.
// Marking it finished silences reports already posted, while _aborted makes the worker drop the
// transfer.
void HTTPClient::AbortRequestByQuery(void* query)
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        auto it = std::find_if(_requests.begin(), _requests.end(),
                               [query](const std::shared_ptr<Request>& r) { return r->query == query && !r->delegate; });
        if (it == _requests.end())
            return;
        (*it)->finished = true;
        _aborted.push_back(*it);
        _requests.erase(it);
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

// Withdraws every live request of this delegate, so that none of their posted reports calls it
// afterwards.
void HTTPClient::ForgetDelegate(HTTPResponseDelegate* delegate)
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        for (auto it = _requests.begin(); it != _requests.end();)
        {
            if ((*it)->delegate == delegate)
            {
                (*it)->finished = true;
                _aborted.push_back(*it);
                it = _requests.erase(it);
            }
            else
                ++it;
        }
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

size_t HTTPClient::LiveRequestCount() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _requests.size();
}

void HTTPClient::ClearRequests()
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        for (auto& request : _requests)
        {
            request->finished = true;
            _aborted.push_back(request);
        }
        _requests.clear();
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void HTTPClient::TestHost(bool proxy)
{
    std::string url;
    {
        std::lock_guard<std::mutex> guard(g_configLock);
        // Without a proxy there is nothing to decide: every request goes direct.
        if (g_proxy.host.empty())
            return;
        // The provider runs with g_configLock held, so it must not call the configuration setters
        // or GetEngineSink. An empty result falls back to the default test URL.
        if (g_testUrl)
            url = g_testUrl();
        if (url.empty())
            url = g_proxy.defaultTestUrl;
    }
    if (!_probe)
        _probe = std::make_unique<ProbeDelegate>(this, proxy);
    _probe->SetProxy(proxy);
    auto request = std::make_shared<Request>(Kind::Get, url);
    request->type = "TestHost";
    request->delegate = _probe.get();
    request->attemptCount = kMaxAttempts; // one attempt only
    request->allowProxy = proxy;
    Add(std::move(request));
}

// Decides the route from the probes. A direct success turns the proxy off; a direct failure starts
// a second probe through the proxy, and only the success of that one turns it on. When both fail,
// _useProxy stays as it was.
void HTTPClient::OnProbeAnswer(bool proxy, const std::string* data, const std::string* error)
{
    // The probe counts as answered only by a body of exactly two bytes; an empty or longer page,
    // even with status 200, does not.
    const bool reached = data && !error && data->size() == 2;
    if (!proxy)
    {
        if (reached)
            _useProxy = false;
        else
            TestHost(true);
        return;
    }
    if (reached)
    {
        syslog(LOG_INFO, "HTTPClient uses proxy-server.");
        _useProxy = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Worker thread

size_t HTTPClient::OnWrite(char* data, size_t size, size_t count, void* user)
{
    // Returning fewer bytes than were offered makes libcurl fail the transfer, which is how a full
    // disk or an oversized response ends the attempt.
    auto* request = static_cast<Request*>(user);
    const size_t bytes = size * count;
    if (request->kind == Kind::Download)
        return request->part ? std::fwrite(data, 1, bytes, request->part) : 0;
    // Tested before appending: a body of exactly 67,108,864 bytes (64 MiB) still passes, and one
    // more byte fails.
    if (static_cast<int64_t>(request->response.size() + bytes) > kMaxMemoryResponse)
    {
        request->overflow = true;
        return 0;
    }
    request->response.append(data, bytes);
    return bytes;
}

int HTTPClient::OnTransferInfo(void* user, int64_t total, int64_t now, int64_t, int64_t)
{
    auto* request = static_cast<Request*>(user);
    if (request->finished)
        return 1; // aborted meanwhile: stop the transfer
    // Reports at least 65,536 bytes apart, plus one at the end when the total is known. With a
    // total of 70,000 and the last report at 65,536, the next comes at 70,000; with an unknown
    // total (0) the remainder goes unreported.
    if (now != request->reported && (now - request->reported >= kProgressStep || (total > 0 && now == total)))
    {
        request->reported = now;
        if (auto self = request->self.lock())
            request->client->PostProgress(self, now, total);
    }
    return 0;
}

void HTTPClient::PostProgress(const std::shared_ptr<Request>& request, int64_t received, int64_t expected)
{
    // Progress goes to the engine sink only; requests with a delegate carry no query and end here.
    if (!request->query)
        return;
    Post([request, received, expected] {
        // Checked when the task runs, not when it is posted, since the request may have been
        // aborted in between.
        if (request->finished)
            return;
        if (HTTPEngineSink* sink = GetEngineSink())
            sink->OnQueryProgress(request->query, request->serial, received, expected);
    });
}

// Sets up one transfer on the multi handle; Run's next curl_multi_perform moves it on. On return
// request.easy tells whether a transfer exists: it stays null when the part file could not be
// opened on any remaining attempt.
void HTTPClient::StartAttempt(Request& request)
{
    HTTPProxyConfig proxy;
    double timeout;
    {
        std::lock_guard<std::mutex> guard(g_configLock);
        proxy = g_proxy;
        timeout = g_attemptTimeout;
    }
    // A retry starts from nothing: the response is emptied here, and opening the part file with
    // "wb" truncates it.
    request.response.clear();
    request.overflow = false;
    request.reported = -1;
    if (request.kind == Kind::Download)
    {
        request.part = std::fopen(request.PartPath().c_str(), "wb");
        if (!request.part)
        {
            // Counts as a failed attempt. FinishAttempt may call StartAttempt again from here,
            // nested at most until the third attempt.
            if (auto self = request.self.lock())
                FinishAttempt(self, false, "cannot write " + request.PartPath());
            return;
        }
    }

    CURL* easy = curl_easy_init();
    request.easy = easy;
    const long timeoutMs = static_cast<long>(timeout * 1000.0);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Run finds the request again through this pointer when the transfer ends; its active list
    // keeps the object alive until then.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    // Keeps libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // A fresh connection per attempt, like an ephemeral session: nothing persists between transfers.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    {
        std::lock_guard<std::mutex> guard(g_configLock);
        if (!g_caFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, g_caFile.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // A redirect never downgrades https to plain http.
    const bool secure = request.url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HTTPClient::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    if (request.kind == Kind::Download)
    {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HTTPClient::OnTransferInfo);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
    }
    if (request.allowProxy && !proxy.host.empty())
    {
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.host.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // Either field alone is enough to send credentials; with both empty the proxy is used
        // without authentication.
        if (!proxy.user.empty() || !proxy.password.empty())
        {
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
        }
    }
    else
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // also ignores http_proxy from the environment

    // An empty value removes the "Expect: 100-continue" header that libcurl may add to larger
    // posts. This entry also becomes the list's head, which later appends leave unchanged, so
    // their results are not needed.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_slist_append(headers, "Cache-Control: no-cache");
    for (const auto& [name, value] : request.headers)
        curl_slist_append(headers, (name + ": " + value).c_str());
    request.headerList = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (request.kind == Kind::Post)
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy this data, so the body must stay unchanged in the request until
        // the transfer ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_multi_add_handle(static_cast<CURLM*>(_multi), easy);
    if (request.kind == Kind::Download)
    {
        // Every attempt announces itself with 0 of 0, so the receiver's count falls back to zero
        // on a retry.
        request.reported = 0;
        if (auto self = request.self.lock())
            PostProgress(self, 0, 0);
    }
}

// Frees what an attempt holds and nulls each field, so calling it again does nothing. The easy
// handle leaves the multi handle before its cleanup, and the header list goes after it because
// libcurl does not copy that list.
void HTTPClient::ReleaseAttempt(Request& request)
{
    if (request.easy)
    {
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), request.easy);
        curl_easy_cleanup(request.easy);
        request.easy = nullptr;
    }
    curl_slist_free_all(request.headerList);
    request.headerList = nullptr;
    if (request.part)
    {
        std::fclose(request.part);
        request.part = nullptr;
    }
}

// Closes one attempt and picks what follows: silence for a finished request, another attempt, or
// the report. A download whose flush, close or rename fails counts as a failed attempt and is
// tried again like a network error.
void HTTPClient::FinishAttempt(const std::shared_ptr<Request>& request, bool success, const std::string& error)
{
    if (success && request->kind == Kind::Download)
    {
        // Complete on disk before it replaces the target.
        FILE* part = request->part;
        // Taken from the request so that ReleaseAttempt does not close the file a second time.
        request->part = nullptr;
        const bool flushed = std::fflush(part) == 0 && fsync(fileno(part)) == 0;
        // Closed even when the flush failed, so the file handle is not leaked.
        const bool closed = std::fclose(part) == 0;
        success = flushed && closed && std::rename(request->PartPath().c_str(), request->path.c_str()) == 0;
    }
    // Must come before a retry, since StartAttempt overwrites the handle, list and file pointers.
    ReleaseAttempt(*request);
    if (request->finished)
    {
        request->RemovePart();
        return;
    }
    if (!success && request->attemptCount < kMaxAttempts)
    {
        ++request->attemptCount;
        StartAttempt(*request);
        return;
    }
    if (!success)
        request->RemovePart();
    Report(request, success, success ? std::move(request->response) : std::string(), error);
}

void HTTPClient::Report(const std::shared_ptr<Request>& request, bool success, std::string body,
                        const std::string& error)
{
    // The test of finished comes before any use of the client. ClearRequests marks all live
    // requests when the client is destroyed, so a task that runs later returns without touching
    // it.
    Post([this, request, success, body = std::move(body), error] {
        // An abort, a clear or a dispose since the worker finished wins: nothing is reported.
        if (request->finished.exchange(true))
            return;
        // Taken off the list before the callback, which therefore no longer sees this request in
        // LiveRequestCount or in an abort.
        Remove(request.get());
        if (request->delegate)
        {
            request->delegate->ResponseAccepted(request->type, success ? &body : nullptr,
                                                error.empty() ? nullptr : &error);
            return;
        }
        if (!request->query)
            return;
        HTTPEngineSink* sink = GetEngineSink();
        if (!sink)
            return;
        // A finished download passes no data, because its content is already at the request's
        // path.
        if (!success)
            sink->OnQueryFailed(request->query, request->serial);
        else if (request->kind == Kind::Download)
            sink->OnQueryCompleted(request->query, request->serial, nullptr, 0);
        else
            sink->OnQueryCompleted(request->query, request->serial, body.data(), static_cast<int64_t>(body.size()));
    });
}

void HTTPClient::Remove(const Request* request)
{
    std::lock_guard<std::mutex> guard(_lock);
    auto it = std::find_if(_requests.begin(), _requests.end(),
                           [request](const std::shared_ptr<Request>& r) { return r.get() == request; });
    if (it != _requests.end())
        _requests.erase(it);
}

// The worker's loop: take the new and aborted requests, advance the transfers, handle those that
// ended, report unusable URLs that are due, then sleep until there is more to do.
void HTTPClient::Run()
{
    CURLM* multi = static_cast<CURLM*>(_multi);
    std::vector<std::shared_ptr<Request>> active;  // requests with an attempt on the multi handle
    std::vector<std::shared_ptr<Request>> invalid; // unusable URLs, failed after a short delay
    for (;;)
    {
        std::vector<std::shared_ptr<Request>> pending, aborted;
        bool stop;
        {
            std::lock_guard<std::mutex> guard(_lock);
            // Swapping empties the shared lists in one short locked step; the work on them needs
            // no lock.
            pending.swap(_pending);
            aborted.swap(_aborted);
            stop = _stop;
        }
        for (auto& request : aborted)
        {
            // Not found when the request was aborted before it started; it is then still among the
            // pending ones, where its finished flag makes the loop below skip it.
            auto it = std::find(active.begin(), active.end(), request);
            if (it != active.end())
            {
                ReleaseAttempt(*request);
                request->RemovePart();
                active.erase(it);
            }
        }
        if (stop)
        {
            for (auto& request : active)
            {
                ReleaseAttempt(*request);
                request->RemovePart();
            }
            return;
        }
        for (auto& request : pending)
        {
            if (request->finished)
                continue;
            // Never handed to libcurl and never retried: it waits in the invalid list and fails
            // once, after 100 ms, as asynchronously as a real request would.
            if (!request->usable)
            {
                request->failAt = Clock::now() + kInvalidUrlDelay;
                invalid.push_back(request);
                continue;
            }
            StartAttempt(*request);
            if (request->easy)
                active.push_back(request);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            Request* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
            auto it = std::find_if(active.begin(), active.end(),
                                   [raw](const std::shared_ptr<Request>& r) { return r.get() == raw; });
            if (it == active.end())
                continue;
            // Copied before the erase, which may drop the last other reference if the request was
            // aborted meanwhile.
            std::shared_ptr<Request> request = *it;
            active.erase(it);
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            // Status and result are read before FinishAttempt, because removing the easy handle
            // invalidates the message.
            const CURLcode result = message->data.result;
            const bool success = result == CURLE_OK && status == 200 && !request->overflow;
            // A status other than 200 is a failure without an error.
            std::string error;
            if (result != CURLE_OK)
                error = curl_easy_strerror(result);
            FinishAttempt(request, success, error);
            if (request->easy)
                active.push_back(request); // the next attempt runs
        }

        const auto now = Clock::now();
        for (auto it = invalid.begin(); it != invalid.end();)
        {
            if ((*it)->failAt <= now)
            {
                if (!(*it)->finished)
                    Report(*it, false, {}, "unsupported URL");
                it = invalid.erase(it);
            }
            else
                ++it;
        }

        long wait = 100;
        // Gives -1 when libcurl has no timer running; that and anything above 100 ms become 100.
        curl_multi_timeout(multi, &wait);
        if (wait < 0 || wait > 100)
            wait = 100;
        for (const auto& request : invalid)
        {
            // Shortens the sleep to the nearest due failure: with 37 ms left and a wait of 100,
            // the poll lasts 37 ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request->failAt - now).count();
            wait = std::min<long>(wait, std::max<long>(0, static_cast<long>(left)));
        }
        // Unlike curl_multi_wait, this sleeps even without open sockets, and curl_multi_wakeup
        // interrupts it, so an idle worker neither spins nor misses a new request.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr);
    }
}
