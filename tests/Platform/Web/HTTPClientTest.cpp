/*
 * Runs HTTPClient against an HTTP server on the loopback interface and checks what comes back. The
 * client works in the background and hands each finished result to a poster. The fixture's poster
 * puts it in a locked queue, and nothing reaches the recording sink or delegate until the test
 * thread pumps that queue. A test can therefore hold a result back and abort, dispose or forget
 * before it is delivered. The client's settings are static, so every test starts from a full reset
 * and ends by disposing the client. The last test leaves the queue out and takes results through
 * the real MainLoop.
 */
#include "HTTPClient.h"
#include "LoopbackHttpServer.h"
#include "MainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stands in for the main loop: results queue up here and the test thread runs them.
class MainQueue
{
public:
    // Called through the poster, possibly from a worker thread while the test thread is taking
    // tasks, hence the lock.
    void Push(HTTPClient::Task task)
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _tasks.push_back(std::move(task));
    }
    // Runs queued tasks until the condition holds; false after the time limit.
    template <class Pred>
    bool PumpUntil(Pred done, double seconds = 20.0)
    {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the clock, so one that already holds succeeds whatever
        // the limit. The limit is checked only between tasks; a task that has begun runs to its
        // end.
        while (!done())
        {
            if (Clock::now() > end)
                return false;
            RunOnce();
        }
        return true;
    }
    // The condition never holds, so this pumps for the whole time. Tests use it before asserting
    // that something did not arrive: without pumping, an unwanted result would stay unseen in the
    // queue.
    void PumpFor(double seconds)
    {
        PumpUntil([] { return false; }, seconds);
    }

private:
    void RunOnce()
    {
        // The task is moved out under the lock but run after its release. A task that posts
        // another would otherwise lock the same non-recursive mutex again and hang.
        HTTPClient::Task task;
        {
            std::lock_guard<std::mutex> guard(_mutex);
            if (!_tasks.empty())
            {
                task = std::move(_tasks.front());
                _tasks.pop_front();
            }
        }
        // An empty task means the queue was empty; the short sleep keeps the waiting loop from
        // spinning.
        if (task)
            task();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::mutex _mutex;
    std::deque<HTTPClient::Task> _tasks;
};

struct Outcome
{
    enum Kind
    {
        Completed,
        Failed,
    } kind;
    void* query;
    uint64_t serial;
    std::string body;
    // Tells a null body from an empty one, since both leave `body` as "".
    bool hadBytes;
};

// The vectors have no lock: the callbacks are expected only from pumped tasks, on the thread that
// also reads the vectors.
class RecordingSink : public HTTPEngineSink
{
public:
    void OnQueryCompleted(void* query, uint64_t serial, const char* bytes, int64_t length) override
    {
        // The string is built from pointer and length, so zero bytes inside a body are kept.
        outcomes.push_back({Outcome::Completed, query, serial, bytes ? std::string(bytes, length) : "", bytes != nullptr});
    }
    void OnQueryFailed(void* query, uint64_t serial) override
    {
        outcomes.push_back({Outcome::Failed, query, serial, "", false});
    }
    void OnQueryProgress(void*, uint64_t, int64_t received, int64_t expected) override
    {
        progress.emplace_back(received, expected);
    }
    std::vector<Outcome> outcomes;
    std::vector<std::pair<int64_t, int64_t>> progress;
};

class RecordingDelegate : public HTTPResponseDelegate
{
public:
    void ResponseAccepted(const std::string& type, const std::string* data, const std::string* error) override
    {
        ++calls;
        lastType = type;
        hadData = data != nullptr;
        hadError = error != nullptr;
        // The parameter hides the field of the same name, hence `this->`. The text is copied, so
        // later checks do not depend on how long the caller's string lives.
        if (data)
            this->data = *data;
    }
    int calls = 0;
    std::string lastType;
    std::string data;
    bool hadData = false;
    bool hadError = false;
};

class HTTPClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All of this has to precede the first sharedInstance() call, because creating the client
        // can already start proxy probes. Resetting the timeout also undoes the 0.3 seconds one
        // test sets.
        HTTPClient::SetPoster([this](HTTPClient::Task task) { queue.Push(std::move(task)); });
        HTTPClient::SetEngineSink(&sink);
        HTTPClient::SetProxyConfig(HTTPProxyConfig{});
        HTTPClient::SetTestUrlProvider(nullptr);
        HTTPClient::SetAttemptTimeout(5.0);
        // Process id and test name keep parallel runs apart; a leftover folder of the same name is
        // cleared first.
        dir = fs::temp_directory_path() / ("velmora-http-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The client goes first, while the sink and queue it reports to still exist. The poster
        // captures the fixture, so it must be cleared before the fixture is destroyed.
        HTTPClient::dispose();
        HTTPClient::SetEngineSink(nullptr);
        HTTPClient::SetPoster(nullptr);
        HTTPClient::SetProxyConfig(HTTPProxyConfig{});
        fs::remove_all(dir);
    }
    // Waits for at least n outcomes; a test that needs exactly n checks the size itself.
    bool WaitOutcomes(size_t n, double seconds = 20.0)
    {
        return queue.PumpUntil([&] { return sink.outcomes.size() >= n; }, seconds);
    }
    // Proxy probes count as live requests too, so zero also means that the choice of proxy is
    // settled.
    bool WaitIdle(HTTPClient* client)
    {
        return queue.PumpUntil([&] { return client->LiveRequestCount() == 0; });
    }

    MainQueue queue;
    RecordingSink sink;
    LoopbackHttpServer server;
    fs::path dir;
    // Only their addresses matter: they identify a request in its outcome and in an abort.
    int query1 = 0, query2 = 0;
};

TEST_F(HTTPClientTest, FetchDeliversBodyWithQueryAndSerial)
{
    server.Serve("/a", "hello");
    HTTPClient::sharedInstance()->Get(server.Url("/a"), &query1, 7, true);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(sink.outcomes[0].kind, Outcome::Completed);
    EXPECT_EQ(sink.outcomes[0].query, &query1);
    EXPECT_EQ(sink.outcomes[0].serial, 7u);
    EXPECT_EQ(sink.outcomes[0].body, "hello");
    EXPECT_EQ(server.Hits("/a"), 1);
    EXPECT_EQ(HTTPClient::sharedInstance()->LiveRequestCount(), 0u);
}

TEST_F(HTTPClientTest, AttemptsEndAfterThreeOrAtTheFirstSuccess)
{
    server.Serve("/missing", "not here", 404);
    int calls = 0;
    server.Handle("/flaky", [&calls](const httplib::Request&, httplib::Response& response) {
        // The first call gets 500 and the second 200, so /flaky must end after two hits, while
        // /missing uses up all three.
        response.status = ++calls == 1 ? 500 : 200;
        response.set_content("body", "text/plain");
    });
    HTTPClient* client = HTTPClient::sharedInstance();
    client->Get(server.Url("/missing"), &query1, 1, false);
    client->Get(server.Url("/flaky"), &query2, 2, false);
    ASSERT_TRUE(WaitOutcomes(2));
    // Leaves time for a surplus outcome to show up before the exact count is checked.
    queue.PumpFor(0.2);
    ASSERT_EQ(sink.outcomes.size(), 2u);
    // The two requests may finish in either order, so outcomes are matched by query address, not
    // by position.
    for (const Outcome& o : sink.outcomes)
        EXPECT_EQ(o.kind, o.query == &query1 ? Outcome::Failed : Outcome::Completed);
    EXPECT_EQ(server.Hits("/missing"), 3);
    EXPECT_EQ(server.Hits("/flaky"), 2);
}

TEST_F(HTTPClientTest, DelegateHearsNonSuccessStatusWithoutDataOrError)
{
    server.Serve("/missing", "not here", 404);
    server.Serve("/ok", "{}");
    RecordingDelegate failed, succeeded;
    HTTPClient* client = HTTPClient::sharedInstance();
    client->GetPolicy(server.Url("/missing"), {{"X-Test", "1"}}, "SelfID", &failed, false);
    client->PostCocoaUrl(server.Url("/ok"), "a=b", {}, "RequestToken", &succeeded, false);
    ASSERT_TRUE(queue.PumpUntil([&] { return failed.calls && succeeded.calls; }));
    EXPECT_EQ(failed.lastType, "SelfID");
    EXPECT_FALSE(failed.hadData);
    EXPECT_FALSE(failed.hadError);
    EXPECT_TRUE(succeeded.hadData);
    EXPECT_EQ(succeeded.data, "{}");
    EXPECT_TRUE(sink.outcomes.empty()); // delegate results never reach the engine
    // Covers each request the server saw, repeated attempts included: the header goes with every
    // /missing request and does not leak into /ok.
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.Header("X-Test"), request.target == "/missing" ? "1" : "");
}

TEST_F(HTTPClientTest, PostSendsBodyWithLength)
{
    server.Serve("/up", "ok");
    // The explicit length matters: built from the literal alone, the string would end at the zero
    // byte, with 2 characters instead of 5.
    HTTPClient::sharedInstance()->Post(server.Url("/up"), std::string("ab\0cd", 5), &query1, 1, false);
    ASSERT_TRUE(WaitOutcomes(1));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Length"), "5");
    EXPECT_EQ(requests[0].body, std::string("ab\0cd", 5));
}

TEST_F(HTTPClientTest, DownloadReplacesTargetOnlyWhenComplete)
{
    const std::string payload(300000, 'x');
    server.Serve("/pack.zip", payload);
    server.Serve("/gone.zip", "error page", 404);
    const fs::path target = dir / "pack.zip";
    const fs::path kept = dir / "gone.zip";
    // Each temporary stream closes at the end of its statement, so "old" is on disk before the
    // downloads start.
    std::ofstream(target) << "old";
    std::ofstream(kept) << "old";

    HTTPClient* client = HTTPClient::sharedInstance();
    client->Download(server.Url("/pack.zip"), target.string(), &query1, 1, false);
    client->Download(server.Url("/gone.zip"), kept.string(), &query2, 2, false);
    ASSERT_TRUE(WaitOutcomes(2));
    for (const Outcome& o : sink.outcomes)
    {
        EXPECT_EQ(o.kind, o.query == &query1 ? Outcome::Completed : Outcome::Failed);
        // A download reports null bytes even on success, because its body went to the file.
        EXPECT_FALSE(o.hadBytes);
    }
    EXPECT_EQ(ReadWholeFile(target.string()), payload);
    // The 404 page must not replace the file that was there.
    EXPECT_EQ(ReadWholeFile(kept.string()), "old");
    EXPECT_FALSE(fs::exists(dir / "pack.zip.part"));
    EXPECT_FALSE(fs::exists(dir / "gone.zip.part"));
    // An initial report, then the whole length.
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.front().first, 0);
    bool sawEnd = false;
    // The sink drops the query, so reports of both downloads are mixed in one list. The final pair
    // is searched for anywhere, not expected last.
    for (const auto& [received, expected] : sink.progress)
        sawEnd |= received == 300000 && expected == 300000;
    EXPECT_TRUE(sawEnd);
}

TEST_F(HTTPClientTest, UnusableUrlsFailShortlyWithoutTraffic)
{
    const char* urls[] = {"not a url", "ftp://127.0.0.1/x", "file:///etc/passwd", ""};
    HTTPClient* client = HTTPClient::sharedInstance();
    int queries[4];
    for (int i = 0; i < 4; ++i)
        client->Get(urls[i], &queries[i], i, false);
    // Taken after the four Get calls, so the measured time can only understate the delay since
    // each request.
    const auto start = Clock::now();
    ASSERT_TRUE(WaitOutcomes(4));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
    for (const Outcome& o : sink.outcomes)
        EXPECT_EQ(o.kind, Outcome::Failed);
}

TEST_F(HTTPClientTest, SilentServerFailsAfterThreeTimedOutAttempts)
{
    // Three attempts of 0.3 seconds take about 0.9 seconds; with the fixture's 5 seconds they
    // would take 15 of the 20 that WaitOutcomes allows.
    HTTPClient::SetAttemptTimeout(0.3);
    server.Stall("/silent");
    HTTPClient::sharedInstance()->Get(server.Url("/silent"), &query1, 1, false);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(sink.outcomes[0].kind, Outcome::Failed);
    EXPECT_EQ(server.Hits("/silent"), 3);
}

TEST_F(HTTPClientTest, AbortDuringSecondAttemptStopsEverything)
{
    HTTPClient::SetAttemptTimeout(5.0);
    int calls = 0;
    // The quick 500 forces a second attempt, and the 800 ms pause keeps that one in flight while
    // the test aborts it.
    server.Handle("/slow", [&](const httplib::Request&, httplib::Response& response) {
        if (++calls == 1)
        {
            response.status = 500;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        response.set_content("late", "text/plain");
    });
    HTTPClient* client = HTTPClient::sharedInstance();
    client->Download(server.Url("/slow"), (dir / "slow.bin").string(), &query1, 1, false);
    ASSERT_TRUE(queue.PumpUntil([&] { return server.Hits("/slow") == 2; }));
    client->AbortRequestByQuery(&query1);
    // The count drops at once, without the queue being pumped.
    EXPECT_EQ(client->LiveRequestCount(), 0u);
    // Outlasts the 800 ms pause by 0.7 seconds, so a late body or a third attempt would have time
    // to show.
    queue.PumpFor(1.5);
    EXPECT_TRUE(sink.outcomes.empty());
    EXPECT_EQ(server.Hits("/slow"), 2);
    EXPECT_FALSE(fs::exists(dir / "slow.bin"));
    EXPECT_FALSE(fs::exists(dir / "slow.bin.part"));
}

TEST_F(HTTPClientTest, ResultQueuedBeforeAbortOrDisposeIsDropped)
{
    server.Serve("/a", "hello");
    HTTPClient* client = HTTPClient::sharedInstance();
    client->Get(server.Url("/a"), &query1, 1, false);
    // Let the worker finish without running the main queue, then abort: the queued result must not arrive.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (server.Hits("/a") == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A hit only shows that the request arrived; the pause lets the response come back and its
    // result be queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client->AbortRequestByQuery(&query1);
    client->Get(server.Url("/a"), &query2, 2, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HTTPClient::dispose();
    // Whatever was queued runs only now, one request aborted and the other's client disposed, and
    // must deliver nothing.
    queue.PumpFor(0.3);
    EXPECT_TRUE(sink.outcomes.empty());
}

TEST_F(HTTPClientTest, ForgottenDelegateIsNeverCalled)
{
    server.Serve("/a", "hello");
    auto delegate = std::make_unique<RecordingDelegate>();
    HTTPClient* client = HTTPClient::sharedInstance();
    client->GetPolicy(server.Url("/a"), {}, "VerifyCredentials", delegate.get(), false);
    // The queue has not been pumped yet, so even a result that is already waiting must skip the
    // delegate.
    client->ForgetDelegate(delegate.get());
    delegate.reset(); // a freed delegate would trip the address sanitizer if called
    queue.PumpFor(0.5);
    EXPECT_EQ(client->LiveRequestCount(), 0u);
}

TEST_F(HTTPClientTest, ProxyIsChosenByTheProbes)
{
    struct ProbeCase
    {
        const char* name;
        const char* directAnswer; // null: the direct probe cannot connect
        // Must not be null, since a std::string is built from it below.
        const char* proxyAnswer;
        bool usesProxy;
    };
    // The direct probe is tried first, and the proxy is asked only if that fails. Of the answers
    // here only "ok" counts as reached; one byte or three do not, on either route.
    const ProbeCase cases[] = {
        {"direct reached", "ok", "ok", false},
        {"direct refused, proxy reached", nullptr, "ok", true},
        {"proxy answers one byte", nullptr, "o", false},
        {"proxy answers three bytes", nullptr, "yes", false},
        {"direct answers three bytes, proxy reached", "yes", "ok", true},
    };
    // The server is destroyed at the end of the block, which leaves a port number where
    // connections should be refused.
    int closedPort;
    {
        LoopbackHttpServer closed;
        closedPort = closed.Port();
    }
    for (const ProbeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer proxy;
        const std::string answer = c.proxyAnswer;
        // The answer is captured by copy: it is declared after the proxy and so destroyed before
        // it, while the handler lives as long as the proxy.
        proxy.SetFallback([answer](const httplib::Request&, httplib::Response& response) {
            response.set_content(answer, "text/plain");
        });
        std::string testUrl = "http://127.0.0.1:" + std::to_string(closedPort) + "/test.cfg";
        if (c.directAnswer)
        {
            server.Serve("/test.cfg", c.directAnswer);
            testUrl = server.Url("/test.cfg");
        }
        HTTPProxyConfig config;
        config.host = "127.0.0.1";
        config.port = proxy.Port();
        config.user = "user";
        config.password = "pass";
        HTTPClient::SetProxyConfig(config);
        // Captured by copy because the provider is static and outlives this round of the loop.
        HTTPClient::SetTestUrlProvider([testUrl] { return testUrl; });
        HTTPClient* client = HTTPClient::sharedInstance();
        ASSERT_TRUE(WaitIdle(client));
        EXPECT_EQ(client->UsesProxy(), c.usesProxy);
        // A good direct answer leaves the proxy untouched. Otherwise it sees exactly one probe,
        // even when its answer is rejected: "o" gives one request and no proxy use.
        EXPECT_EQ(proxy.Requests().size(), c.directAnswer && std::string(c.directAnswer) == "ok" ? 0u : 1u);
        // The next case needs a new client, because the probes run when the client is created.
        HTTPClient::dispose();
    }
}

TEST_F(HTTPClientTest, OnlyPermittedRequestsGoThroughTheProxy)
{
    LoopbackHttpServer proxy;
    proxy.SetFallback([](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    int closedPort;
    {
        LoopbackHttpServer closed;
        closedPort = closed.Port();
    }
    HTTPProxyConfig config;
    config.host = "127.0.0.1";
    config.port = proxy.Port();
    config.user = "user";
    config.password = "pass";
    // The fixture sets no URL provider, so this default is probed. Its closed port makes the
    // direct probe fail and the proxy win.
    config.defaultTestUrl = "http://127.0.0.1:" + std::to_string(closedPort) + "/test.cfg";
    HTTPClient::SetProxyConfig(config);
    HTTPClient* client = HTTPClient::sharedInstance();
    ASSERT_TRUE(WaitIdle(client));
    ASSERT_TRUE(client->UsesProxy());

    server.Serve("/direct", "direct");
    client->Get(server.Url("/proxied"), &query1, 1, true);
    client->Get(server.Url("/direct"), &query2, 2, false);
    ASSERT_TRUE(WaitOutcomes(2));
    const auto seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 2u); // the probe, then the permitted request
    // A proxy receives the absolute URL as request target, where a direct request carries only the
    // path.
    EXPECT_EQ(seen[1].target, server.Url("/proxied"));
    EXPECT_EQ(seen[1].Header("Proxy-Authorization"), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(server.Hits("/direct"), 1);
    EXPECT_EQ(server.Hits("/proxied"), 0);
}

TEST_F(HTTPClientTest, NoProxyConfiguredMeansNoProbe)
{
    HTTPClient* client = HTTPClient::sharedInstance();
    // Checked without pumping: a probe started on creation would still be counted here.
    EXPECT_EQ(client->LiveRequestCount(), 0u);
    EXPECT_FALSE(client->UsesProxy());
}
} // namespace

namespace
{
TEST(HTTPClientMainLoop, ResultsArriveThroughTheMainLoop)
{
    LoopbackHttpServer server;
    server.Serve("/a", "hello");
    RecordingSink sink;
    // With no poster set, results go to the MainLoop, which this test runs itself.
    HTTPClient::SetPoster(nullptr);
    HTTPClient::SetEngineSink(&sink);
    int query = 0;
    MainLoop* loop = MainLoop::sharedInstance();
    HTTPClient::sharedInstance()->Get(server.Url("/a"), &query, 3, false);
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (sink.outcomes.empty() && Clock::now() < end)
        loop->RunOnce(0.05);
    // The sink is a local, so client, sink pointer and loop are released before the assertions; a
    // failing ASSERT returns at once and would skip them.
    HTTPClient::dispose();
    HTTPClient::SetEngineSink(nullptr);
    MainLoop::dispose();
    ASSERT_EQ(sink.outcomes.size(), 1u);
    EXPECT_EQ(sink.outcomes[0].body, "hello");
}
} // namespace
