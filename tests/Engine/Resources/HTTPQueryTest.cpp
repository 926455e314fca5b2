/*
 * Checks how an HTTP query manager shares, cancels, times out and ends its queries, with transfers
 * served by a loopback server. Listeners append what they are told to one shared log, and the
 * tests compare that log, the server's hit counts and the number of live queries with what they
 * expect. Transfers finish while the main queue is pumped, so a test has to pump before it can
 * judge the outcome. The timeout test moves time by hand, and the JSON test feeds a query
 * directly.
 */
#include "LoopbackHttpServer.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNTimerManager.h"
#include "TestSupport.h"

#include <functional>

namespace
{
using namespace testsupport;

// One callback as a listener heard it. Status 0 and 1 end a query, 2 is progress and 3 a timeout.
// hadBytes tells a null response pointer from an empty response, since both leave the same empty
// string in bytes.
struct Heard
{
    int64_t listener;
    int status;
    std::string bytes;
    bool hadBytes;
};

// A requester that records what it hears and may act while hearing it.
class Listener
{
public:
    Listener(std::vector<Heard>& log, int64_t name) : _log(log), _name(name) {}
    void OnStatus(_QNHTTPQuery* query, int status)
    {
        const char* bytes = query->GetResponseBytes();
        // Logged before the action runs, so the entry stands even if the action cancels the query.
        _log.push_back({_name, status, bytes ? std::string(bytes, query->GetResponseLength()) : "", bytes != nullptr});
        if (action)
            action(query, status);
    }
    _QNHTTPQueryCallback* Callback() { return new _QNDefaultHTTPQueryCallback<Listener>(this, &Listener::OnStatus); }
    std::function<void(_QNHTTPQuery*, int)> action;

private:
    std::vector<Heard>& _log;
    int64_t _name;
};

class HTTPQueryTest : public ::testing::Test
{
protected:
    // The global points at the fixture's own manager. The destructor body clears it before the
    // members are destroyed, so it is already null when manager goes.
    HTTPQueryTest() { g_QNHTTPManager = &manager; }
    ~HTTPQueryTest() override { g_QNHTTPManager = nullptr; }
    bool WaitIdle() { return queue.PumpUntil([&] { return manager.GetLiveQueryCount() == 0; }); }
    // Counts endings per listener and leaves out progress and timeouts: two listeners on one
    // download give 2, however many progress entries the log holds.
    size_t Finals() const
    {
        size_t n = 0;
        for (const Heard& h : log)
            n += h.status == 0 || h.status == 1;
        return n;
    }

    MainQueue queue;
    LoopbackHttpServer server;
    _QNHTTPManager manager;
    std::vector<Heard> log;
    // All three write to the same log, so its order is the order in which the listeners were
    // called.
    Listener a{log, 1}, b{log, 2}, c{log, 3};
};

TEST_F(HTTPQueryTest, FetchesOfOneUrlShareOneTransfer)
{
    server.Serve("/news", "payload");
    const std::string url = server.Url("/news");
    const int64_t first = manager.Get(url.c_str(), a.Callback(), true, 0);
    const int64_t second = manager.Get(url.c_str(), b.Callback(), true, 0);
    // Each request gets its own id even when it joins a transfer that is already running; the ids
    // differ by one while the live count stays at 1.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(manager.GetLiveQueryCount(), 1u);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, 1);
    EXPECT_EQ(log[1].listener, 2);
    for (const Heard& h : log)
    {
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.bytes, "payload");
    }
    EXPECT_EQ(server.Hits("/news"), 1);
    // Sharing lasts only as long as the query is live: once idle, the same URL is fetched again
    // and the hit count goes from 1 to 2.
    manager.Get(url.c_str(), c.Callback(), true, 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.Hits("/news"), 2);
}

TEST_F(HTTPQueryTest, IdsCountEvenWithoutCallback)
{
    server.Serve("/a", "x");
    const int64_t n = manager.Get(server.Url("/a").c_str(), nullptr, false, 0);
    // Nothing is served at /b, yet its query must end as well, or the wait below would not
    // succeed.
    EXPECT_EQ(manager.Get(server.Url("/b").c_str(), nullptr, false, 0), n + 1);
    manager.Cancel(0, true); // id 0 names nothing
    EXPECT_EQ(manager.GetLiveQueryCount(), 2u);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(HTTPQueryTest, CancelWithoutAbortKeepsOtherListeners)
{
    server.Serve("/a", "x");
    const int64_t first = manager.Get(server.Url("/a").c_str(), a.Callback(), false, 0);
    manager.Get(server.Url("/a").c_str(), b.Callback(), false, 0);
    // The id stands for one requester, not for the transfer, so b still gets its single final
    // report.
    manager.Cancel(first, false);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].listener, 2);
}

TEST_F(HTTPQueryTest, CancelWithAbortSilencesEveryone)
{
    server.Serve("/a", "x");
    const int64_t first = manager.Get(server.Url("/a").c_str(), a.Callback(), false, 0);
    manager.Get(server.Url("/a").c_str(), b.Callback(), false, 0);
    manager.Cancel(first, true);
    // The abort takes effect at once, before the queue is pumped. The pumping that follows gives a
    // late report the chance to show up in the log.
    EXPECT_EQ(manager.GetLiveQueryCount(), 0u);
    queue.PumpFor(0.5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(HTTPClient::sharedInstance()->LiveRequestCount(), 0u);
}

TEST_F(HTTPQueryTest, UploadsToOneUrlAreNeverMerged)
{
    std::vector<std::string> bodies;
    // The handler runs on the server's threads, and two uploads may arrive together.
    std::mutex mutex;
    server.Handle("/crash", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> guard(mutex);
        bodies.push_back(request.body);
        response.set_content("ok", "text/plain");
    });
    const std::string url = server.Url("/crash");
    // The 10 is the body's length: both texts have ten characters.
    manager.Upload(url.c_str(), "report one", 10, a.Callback(), false, 0);
    manager.Upload(url.c_str(), "report two", 10, b.Callback(), false, 0);
    EXPECT_EQ(manager.GetLiveQueryCount(), 2u);
    ASSERT_TRUE(WaitIdle());
    // The uploads may arrive in either order, so the bodies are sorted before comparing.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"report one", "report two"}));
    EXPECT_EQ(Finals(), 2u);
}

TEST_F(HTTPQueryTest, DownloadDeliversNoBytesAndKeepsFirstPath)
{
    TempDir dir;
    server.Serve("/p.zip", std::string(200000, 'z'));
    const std::string url = server.Url("/p.zip");
    manager.Download(url.c_str(), (dir / "first.zip").c_str(), a.Callback(), false, 0);
    // Joins the first download, so its own path is dropped: one hit, one file, but still a final
    // report for each listener.
    manager.Download(url.c_str(), (dir / "second.zip").c_str(), b.Callback(), false, 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.Hits("/p.zip"), 1);
    EXPECT_EQ(Finals(), 2u);
    for (const Heard& h : log)
        EXPECT_FALSE(h.hadBytes);
    EXPECT_TRUE(std::filesystem::exists(dir / "first.zip"));
    EXPECT_FALSE(std::filesystem::exists(dir / "second.zip"));
    EXPECT_EQ(log.front().status, 2); // progress before the end
}

TEST_F(HTTPQueryTest, CallbackMayCancelItsOwnQueryWhileHearingIt)
{
    TempDir dir;
    server.Serve("/p.zip", std::string(500000, 'z'));
    server.Serve("/a", "x");
    const std::string zipUrl = server.Url("/p.zip");
    const std::string url = server.Url("/a");
    struct Case
    {
        const char* name;
        bool download;
        int atStatus;
        bool abort;
    };
    const Case cases[] = {
        {"abort on progress", true, 2, true},
        {"cancel on progress", true, 2, false},
        {"abort on done", false, 0, true},
        {"cancel on done", false, 0, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        log.clear();
        int64_t ownId = 0;
        // ownId is captured by reference because the id is known only once the request has
        // returned; the action reads it later, while the queue is pumped.
        a.action = [&](_QNHTTPQuery*, int status) {
            if (status == k.atStatus)
                manager.Cancel(ownId, k.abort);
        };
        if (k.download)
        {
            // a is registered before b, so its action runs before b's turn at the same report.
            // That is what lets an abort on progress keep status 2 from b entirely.
            ownId = manager.Download(zipUrl.c_str(), (dir / "p.zip").c_str(), a.Callback(), false, 0);
            manager.Download(zipUrl.c_str(), (dir / "p.zip").c_str(), b.Callback(), false, 0);
        }
        else
        {
            ownId = manager.Get(url.c_str(), a.Callback(), false, 0);
            manager.Get(url.c_str(), b.Callback(), false, 0);
        }
        ASSERT_TRUE(WaitIdle());
        queue.PumpFor(0.2);
        size_t heardByB = 0;
        for (const Heard& h : log)
            heardByB += h.listener == 2 && h.status == k.atStatus;
        // The other listener hears this status only when the query was not aborted under it;
        // on a final status it hears it either way (the query was already ending).
        if (k.atStatus == 2 && k.abort)
            EXPECT_EQ(heardByB, 0u);
        else
            EXPECT_GE(heardByB, 1u);
    }
    // The action refers to locals of the loop body, which are gone by now.
    a.action = nullptr;
}

TEST_F(HTTPQueryTest, ReportsForUnknownQueriesChangeNothing)
{
    server.Stall("/slow");
    manager.Get(server.Url("/slow").c_str(), a.Callback(), false, 0);
    // The address of a local serves as a key that no query has; the stalled request keeps one real
    // query live to show that it is left alone.
    int stranger = 0;
    manager.OnQueryCompleted(&stranger, 1, "x", 1);
    manager.OnQueryFailed(&stranger, 1);
    manager.OnQueryProgress(&stranger, 1, 1, 2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.GetLiveQueryCount(), 1u);
    server.Release();
}

TEST_F(HTTPQueryTest, TimeOutIsHeardOnceAndSilencesTheRest)
{
    _QNTimerManager timers;
    g_QNTimerManager = &timers;
    server.Stall("/slow");
    // The limit is 2 and time moves only through Update: after 1.0 nothing is heard, after 1.0 +
    // 1.5 = 2.5 the timeout is.
    manager.Get(server.Url("/slow").c_str(), a.Callback(), false, 2);
    timers.Update(0.0f);
    timers.Update(1.0f);
    EXPECT_TRUE(log.empty());
    timers.Update(1.5f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].status, 3);
    // A late requester attaches to the timed-out query and hears nothing.
    manager.Get(server.Url("/slow").c_str(), b.Callback(), false, 0);
    // The stalled transfer can now end, which empties the live count but adds nothing to the log
    // for a or b.
    server.Release();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(log.size(), 1u);
    g_QNTimerManager = nullptr;
}

// A null value stands for text that was refused: a cut-off array, a trailing comment or no text at
// all. A bare number such as 42 counts as a whole document.
TEST(HTTPQueryJSON, ParsesStrictJSONOnly)
{
    const struct
    {
        const char* text;
        bool isNull;
    } cases[] = {{"{\"a\":[1,2]}", false}, {"[1", true}, {"{} // c", true}, {"", true}, {"42", false}};
    for (const auto& c : cases)
    {
        _QNHTTPQuery query("http://127.0.0.1/", 1);
        query.SetResponse(c.text, static_cast<int64_t>(std::strlen(c.text)));
        EXPECT_EQ(query.GetJSON().is_null(), c.isNull) << c.text;
    }
}
} // namespace
