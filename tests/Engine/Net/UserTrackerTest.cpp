/*
 * Runs the user tracker against a loopback HTTP server and a virtual clock, and checks the
 * counters it keeps in vision.bin, the reports it sends and the crash reports it uploads. The
 * fixture writes sources.xml with the server's addresses first; a test then plants its files,
 * calls Tracker() and usually Load(), and reads back counters, requests and folders. Deleting the
 * global tracker and calling Tracker() again plays a restart over the same home folder. Answers
 * arrive while the main queue is pumped, so WaitIdle() has to come before checks that depend on
 * them.
 */
#include "../../App/RootTestSupport.h"
#include "../Data/HostileFile.h"
#include "DeviceIdentity.h"
#include "LoopbackHttpServer.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNSettings.h"
#include "QNTimerManager.h"
#include "QNUserTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int64_t kStart = 1800000000;  // the virtual wall clock's start, seconds since 1970

class UserTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock comes first, so that no manager or tracker reads the real time.
        PlatformEnableVirtualClock(kStart);
        g_QNFileManager = new _QNFileManager();
        g_QNTimerManager = new _QNTimerManager();
        g_QNHTTPManager = new _QNHTTPManager();
        WriteSources(true);
    }
    void TearDown() override
    {
        // The tracker goes before the managers it works with, and the rest in reverse order of
        // creation. The null pointer also makes Tracker() build a new one in the next test.
        delete g_QNUserTracker;
        g_QNUserTracker = nullptr;
        delete g_QNSettings;
        g_QNSettings = nullptr;
        delete g_QNHTTPManager;
        g_QNHTTPManager = nullptr;
        delete g_QNTimerManager;
        g_QNTimerManager = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        PlatformDisableVirtualClock();
    }

    void WriteSources(bool withCrashes)
    {
        std::string entries = "<entry name=\"TrackerUrl\" path=\"" + server.Url("/t") + "\"/>"
                              "<entry name=\"ReporterUrl\" path=\"" + server.Url("/r") + "\"/>";
        if (withCrashes)
            entries += "<entry name=\"CrashesUrl\" path=\"" + server.Url("/c") + "\"/>";
        WriteText(home.Data() / "Downloads" / "sources.xml", "<sources>" + entries + "</sources>");
        // Settings are built anew for each sources.xml, so an address from an earlier version of
        // the file cannot linger.
        delete g_QNSettings;
        g_QNSettings = new _QNSettings();
        g_QNSettings->LoadDocuments(_QNFileManager::kLocationDownloads);
    }

    void WriteVision(float time, std::vector<int32_t> counters, int32_t version = 4)
    {
        // The layout of vision.bin: the last report's time as a float, the number of counters,
        // then the counters. Passing a version other than 4 makes a file the tracker ignores.
        _QNNetworkPacket record(64);
        record.WriteFloat(time);
        record.WriteInt(static_cast<int32_t>(counters.size()));
        for (int32_t c : counters)
            record.WriteInt(c);
        record.Build(version, 0);
        ASSERT_TRUE(record.SaveToFile((home.Data() / "vision.bin").c_str()));
    }

    // Built on first use, because the constructor already reads vision.bin: a test must write the
    // file before its first call here.
    _QNUserTracker& Tracker()
    {
        if (g_QNUserTracker == nullptr)
            g_QNUserTracker = new _QNUserTracker();
        return *g_QNUserTracker;
    }
    std::vector<int32_t> Counters()
    {
        std::vector<int32_t> counters;
        for (int i = 0; i < _QNUserTracker::kCounterCount; ++i)
            counters.push_back(Tracker().GetCounter(i));
        return counters;
    }
    // An idle manager passes as well, so this does not prove that a request went out; the tests
    // compare Targets() or the requests for that.
    bool WaitIdle() { return queue.PumpUntil([] { return g_QNHTTPManager->GetLiveQueryCount() == 0; }); }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> targets;
        for (const auto& request : server.Requests())
            targets.push_back(request.target);
        return targets;
    }

    // Members are destroyed after TearDown, so the folder, the server and the queue outlive the
    // tracker and the managers.
    TempHome home;
    LoopbackHttpServer server;
    MainQueue queue;
};

TEST_F(UserTrackerTest, DailyReportCarriesTheCountersAndOKClearsThem)
{
    // 90000 s is 25 hours, past the one-day limit. A float near 1.8 billion moves in steps of 128
    // s, so this is stored as kStart - 89984; expected times go through the same cast to match.
    const float old = static_cast<float>(kStart - 90000);
    WriteVision(old, {1, 0, 0, 0, 1});
    server.Serve("/t?version=4&v0=1&v1=0&v2=0&v3=0&v4=1", "OK");
    Tracker().Load();
    ASSERT_TRUE(Tracker().IsReportDue());
    // It goes out 5 s after loading.
    g_QNTimerManager->Update(4.9f);
    g_QNTimerManager->Update(0.0f);
    EXPECT_EQ(g_QNHTTPManager->GetLiveQueryCount(), 0u);
    // 4.9 + 0.2 = 5.1 s, just past the delay.
    g_QNTimerManager->Update(0.2f);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Targets(), std::vector<std::string>{"/t?version=4&v0=1&v1=0&v2=0&v3=0&v4=1"});

    EXPECT_EQ(Counters(), std::vector<int32_t>(5, 0));
    EXPECT_EQ(Tracker().GetLastReportTime(), static_cast<float>(kStart));
    // The file holds zero counters and the previous report's time.
    std::string file = ReadFile(home.Data() / "vision.bin");
    // 8 bytes of header, 4 of time, 4 for the number of counters and 5 * 4 for the counters make
    // 36.
    ASSERT_EQ(file.size(), 36u);
    const unsigned char header[] = {4, 0, 0, 0, 36, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data(), header, 8), 0);
    float stored;
    std::memcpy(&stored, file.data() + 8, 4);
    EXPECT_EQ(stored, old);
    // The 5 is the number of counters; the bytes not listed are zero and stand for the five
    // cleared counters.
    const unsigned char rest[24] = {5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data() + 12, rest, 24), 0);
}

TEST_F(UserTrackerTest, AnswersOtherThanOKKeepTheCounters)
{
    struct Case { const char* body; int status; bool timeMoves; };
    // "OKAY" shows that the answer is compared whole and not by its beginning. An answer with text
    // moves the report time even when it keeps the counters; an empty or failed one leaves both as
    // they were.
    const Case cases[] = {
        {"NO", 200, true},    // counters kept, next report a day later
        {"OKAY", 200, true},
        {"", 200, false},     // an empty answer changes nothing
        {"OK", 500, false},   // neither does a failure
    };
    for (const Case& c : cases) {
        const float old = static_cast<float>(kStart - 100000);
        WriteVision(old, {0, 2, 0, 0, 2});
        server.Serve("/t?version=4&v0=0&v1=2&v2=0&v3=0&v4=2", c.body, c.status);
        Tracker().Load();
        // Called directly: the timers are not updated here, so the delayed report from Load() does
        // not go out as well.
        Tracker().SendReport();
        ASSERT_TRUE(WaitIdle()) << c.body;
        EXPECT_EQ(Counters(), (std::vector<int32_t>{0, 2, 0, 0, 2})) << c.body;
        EXPECT_EQ(Tracker().GetLastReportTime(), c.timeMoves ? static_cast<float>(kStart) : old) << c.body;
        // Without a new tracker the next round would go on with these counters and not read its
        // own file.
        delete g_QNUserTracker;
        g_QNUserTracker = nullptr;
    }
}

TEST_F(UserTrackerTest, ReportIsDueADayAfterTheLastOneAndOnlyWithCounts)
{
    struct Case { std::vector<int32_t> counters; int64_t age; bool due; };
    // Zero counters are not due even after ten days, and one count of any kind is enough. Exactly
    // 86400 s is due; 86000 s becomes 86016 s through the float's rounding and is still under a
    // day.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, 10 * 86400, false},
        {{0, 0, 1, 0, 1}, 86400, true},
        {{0, 0, 1, 0, 1}, 86000, false},
        {{0, 0, 0, 3, 0}, 100 * 86400, true},
    };
    for (const Case& c : cases) {
        WriteVision(static_cast<float>(kStart - c.age), c.counters);
        Tracker().Load();
        EXPECT_EQ(Tracker().IsReportDue(), c.due) << c.age;
        delete g_QNUserTracker;
        g_QNUserTracker = nullptr;
    }
    // A fresh tracker (no file) counts from its construction.
    std::filesystem::remove(home.Data() / "vision.bin");
    // One game is needed, since a report without counts is not due at any age.
    Tracker().CountGame(0);
    EXPECT_FALSE(Tracker().IsReportDue());
    PlatformAdvanceVirtualClock(86400.0);
    EXPECT_TRUE(Tracker().IsReportDue());
}

TEST_F(UserTrackerTest, StoredReportTimeIsWallClockAndSurvivesARestart)
{
    Tracker().CountGame(3);
    Tracker().CountGame(4);
    Tracker().Save();
    delete g_QNUserTracker;
    g_QNUserTracker = nullptr;

    // A later start (the machine's uptime no longer matters): the time and counters come back.
    PlatformAdvanceVirtualClock(3600.0);
    Tracker().Load();
    // The time is the first tracker's construction, not the restart an hour later. At 3600 s the
    // report is not due; a day later, at 90000 s, it is.
    EXPECT_EQ(Tracker().GetLastReportTime(), static_cast<float>(kStart));
    EXPECT_EQ(Counters(), (std::vector<int32_t>{0, 0, 0, 1, 1}));
    EXPECT_FALSE(Tracker().IsReportDue());
    PlatformAdvanceVirtualClock(86400.0);
    EXPECT_TRUE(Tracker().IsReportDue());
}

TEST_F(UserTrackerTest, OtherFileVersionsAndShortRecordsAreIgnored)
{
    WriteVision(1.0f, {7, 7, 7, 7, 7}, 3);
    Tracker().Load();
    EXPECT_EQ(Counters(), std::vector<int32_t>(5, 0));
    // The ignored file's 1.0 is not taken either: the time is that of the construction, as with no
    // file.
    EXPECT_EQ(Tracker().GetLastReportTime(), static_cast<float>(kStart));
    delete g_QNUserTracker;
    g_QNUserTracker = nullptr;

    // More counters than five: the extra ones are not taken; a count beyond the record stops at its end.
    WriteVision(5.0f, {1, 2, 3, 4, 5, 6, 7});
    Tracker().Load();
    EXPECT_EQ(Counters(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    delete g_QNUserTracker;
    g_QNUserTracker = nullptr;
    WriteVision(5.0f, {9, 9});
    Tracker().Load();
    // The record has two counters; those it does not mention stay zero.
    EXPECT_EQ(Counters(), (std::vector<int32_t>{9, 9, 0, 0, 0}));
}

TEST_F(UserTrackerTest, BundleOfTheClientVersion)
{
    struct Case { const char* version; const char* bundle; };
    // The bundle is the third field from the end, so extra "_" in front of it do no harm:
    // "A_x_B_C_D" counts back over D and C to B. With fewer than four fields, as in "A_B", the
    // result is empty.
    const Case cases[] = {
        {"A_B_C_D", "B"},
        {"A_x_B_C_D", "B"},  // a model name with "_" in it
        {"A_B", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_QNUserTracker::GetBundleFromClientVersion(c.version), c.bundle) << c.version;
}

TEST_F(UserTrackerTest, MailingReports)
{
    std::string bundle = _QNUserTracker::GetBundleFromClientVersion(GetClientVersion());
    // With an empty bundle the target below would still match itself and prove nothing.
    ASSERT_FALSE(bundle.empty());
    std::string target = "/r?mailingId=7&bundle=" + bundle;
    server.Serve(target, "");
    // Opened before the tracker exists: kept until it loads.
    _QNUserTracker::OnMailingOpened(7);
    EXPECT_TRUE(server.Requests().empty());
    Tracker().Load();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Targets(), std::vector<std::string>{target});

    // With a tracker it goes out at once; ids of 0 or less send nothing.
    _QNUserTracker::OnMailingOpened(0);
    Tracker().SendMailingReport(-3);
    _QNUserTracker::OnMailingOpened(7);
    ASSERT_TRUE(WaitIdle());
    // One target more than before: the ids 0 and -3 sent nothing, and the 7 kept from before the
    // load was not sent again.
    EXPECT_EQ(Targets(), (std::vector<std::string>{target, target}));
}

TEST_F(UserTrackerTest, CrashReportsAreAllDeliveredAndDeletedOnlyAfterUpload)
{
    _QNUserTracker::WriteCrashReport("first report");
    _QNUserTracker::WriteCrashReport("second report");  // the same second: a name of its own
    _QNUserTracker::WriteCrashReport("");
    const auto folder = home.Data() / "Crashreports";
    struct stat status;
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The name is built from the clock's seconds. The second report finds kStart taken and moves
    // on to kStart + 1, so it does not overwrite the first.
    EXPECT_EQ(ReadFile(folder / ("report_" + std::to_string(kStart) + ".log")), "first report");
    EXPECT_EQ(ReadFile(folder / ("report_" + std::to_string(kStart + 1) + ".log")), "second report");
    // The empty report gets a file too; it is sorted out at upload, not at writing.
    EXPECT_EQ(_QNFileManager::ListDirectory(folder.c_str()).size(), 3u);

    // The endpoint refuses the second report: it stays for the next start, the others go.
    server.Handle("/c", [](const httplib::Request& request, httplib::Response& response) {
        response.status = request.body == "second report" ? 500 : 200;
    });
    Tracker().Load();
    // A file is deleted after its upload was answered, so the test waits for the folder to shrink
    // to the refused report.
    ASSERT_TRUE(queue.PumpUntil([&] { return _QNFileManager::ListDirectory(folder.c_str()).size() == 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(_QNFileManager::ListDirectory(folder.c_str()),
              std::vector<std::string>{"report_" + std::to_string(kStart + 1) + ".log"});
    // A multiset, because neither the order of the uploads nor a single attempt for the refused
    // report is part of the rule.
    std::multiset<std::string> bodies;
    for (const auto& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        bodies.insert(request.body);
    }
    EXPECT_EQ(bodies.count("first report"), 1u);
    EXPECT_GE(bodies.count("second report"), 1u);
    EXPECT_EQ(bodies.count(""), 0u);  // the empty report was deleted unsent

    // The next start delivers it and removes the folder.
    delete g_QNUserTracker;
    // The refused report has to be picked up from the disk, as nothing of the old tracker is left.
    g_QNUserTracker = nullptr;
    server.Serve("/c", "");
    Tracker().Load();
    ASSERT_TRUE(queue.PumpUntil([&] { return !std::filesystem::exists(folder); }));
}

TEST_F(UserTrackerTest, CrashReportsWaitWhileNoEndpointIsKnown)
{
    // Replaces the fixture's sources.xml and settings before the tracker loads, leaving out the
    // crash address.
    WriteSources(false);
    _QNUserTracker::WriteCrashReport("report");
    Tracker().Load();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(_QNFileManager::ListDirectory((home.Data() / "Crashreports").c_str()).size(), 1u);
}

// The second start-up phase may never run (a download pending, a broken pack list): the save at
// exit keeps what was stored.
TEST_F(UserTrackerTest, CountersSurviveAStartWithoutTheSecondPhase)
{
    WriteVision(static_cast<float>(kStart - 10), {1, 2, 3, 4, 10});
    // Load() is left out on purpose: construction has read the file, so the last counter goes from
    // 10 to 11 and the save does not put zeros over the others.
    Tracker().CountGame(4);
    Tracker().Save();
    delete g_QNUserTracker;
    g_QNUserTracker = nullptr;
    EXPECT_EQ(Counters(), (std::vector<int32_t>{1, 2, 3, 4, 11}));
    EXPECT_EQ(Tracker().GetLastReportTime(), static_cast<float>(kStart - 10));
}

TEST_F(UserTrackerTest, HostileCountersFileCountsAsMissing)
{
    const std::string path = (home.Data() / "vision.bin").string();
    // Nothing has written to the home folder yet, so it may not exist.
    std::filesystem::create_directories(home.Data());
    for (Hostile kind : kEveryHostile) {
        SCOPED_TRACE(HostileName(kind));
        ASSERT_TRUE(MakeHostile(path, kind));
        // Construction alone reads the file. The time limit catches a read that hangs, as a plain
        // open does on a FIFO without a writer.
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { Tracker(); }));
        EXPECT_EQ(Counters(), std::vector<int32_t>(_QNUserTracker::kCounterCount, 0));
        delete g_QNUserTracker;
        g_QNUserTracker = nullptr;
    }
}

// Only regular files of ours named like our reports are sent, and only they are deleted.
TEST_F(UserTrackerTest, CrashUploadSendsOnlyOurOwnReports)
{
    const auto folder = home.Data() / "Crashreports";
    const auto secret = home.Path() / "secret.txt";
    WriteText(secret, "not for the endpoint");
    WriteText(folder / "report_100.log", "ours");
    WriteText(folder / "notes.txt", "the user's notes");
    WriteText(folder / "report_1x.log", "not our name");
    // The link has a report's name but leads out of the folder; following it would upload the
    // other file's content.
    ASSERT_EQ(::symlink(secret.c_str(), (folder / "report_101.log").c_str()), 0);
    ASSERT_TRUE(MakeHostile((folder / "report_102.log").string(), Hostile::kFifo));
    ASSERT_TRUE(MakeHostile((folder / "report_103.log").string(), Hostile::kLinkToZero));
    ASSERT_TRUE(MakeHostile((folder / "report_104.log").string(), Hostile::kHuge));
    ASSERT_TRUE(MakeHostile((folder / "report_105.log").string(), Hostile::kFolder));
    // Changing a file's owner takes root, so the case of another user's report runs for root
    // alone, and the expected list below follows suit.
    const bool root = ::geteuid() == 0;
    if (root) {
        WriteText(folder / "report_106.log", "another user's");
        ASSERT_EQ(::chown((folder / "report_106.log").c_str(), 65534, 65534), 0);
    }
    server.Serve("/c", "");
    ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { Tracker().Load(); }));
    // The one report that qualifies is deleted after its upload, which marks the end of the work
    // to wait for.
    ASSERT_TRUE(queue.PumpUntil([&] { return !std::filesystem::exists(folder / "report_100.log"); }));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> bodies;
    for (const auto& request : server.Requests())
        bodies.push_back(request.body);
    EXPECT_EQ(bodies, std::vector<std::string>{"ours"});
    std::vector<std::string> left = _QNFileManager::ListDirectory(folder.c_str());
    // A directory listing has no fixed order, so it is sorted to compare with the list below.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"notes.txt",      "report_101.log", "report_102.log", "report_103.log",
                                         "report_104.log", "report_105.log", "report_1x.log"};
    // "report_1x.log" sorts last because x comes after the digits; inserting in front of it keeps
    // the list sorted.
    if (root)
        expected.insert(expected.end() - 1, "report_106.log");
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadFile(secret), "not for the endpoint");
}

TEST_F(UserTrackerTest, StoreLinks)
{
    EXPECT_STREQ(GetAppStoreLink(0), GetOwnAppStoreLink());
    EXPECT_STREQ(GetAppStoreLink(1), GetOwnAppStoreLink());
    EXPECT_STREQ(GetAppStoreLink(2), GetSiblingAppStoreLink());
    // Without this the checks above would also pass if both links were the same.
    EXPECT_STRNE(GetOwnAppStoreLink(), GetSiblingAppStoreLink());
}

}  // namespace
