// The room preview: the server names a room, the preview service names a match record, and the
// record is handed on to open as a replay. Against the loopback HTTP server.

#include "HTTPMainQueue.h"
#include "LoopbackHttpServer.h"
#include "NetworkFixture.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNServerManager.h"
#include "QNSettings.h"

#include <filesystem>
#include <fstream>

namespace {

class RoomPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-preview-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        setenv("VELMORA_DATA_DIR", (_folder + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (_folder + "/cache").c_str(), 1);
        _QNLog::Instance().Clear();
        g_QNFileManager = new _QNFileManager();
        g_QNHTTPManager = new _QNHTTPManager();
        WriteSources(_http.Url("/preview"));
        // The services get no pointer back to this manager, so calls such as SetServerTime are
        // only recorded and do not return to it.
        _manager = std::make_unique<_QNServerManager>(nullptr, &_services);
    }

    void TearDown() override
    {
        // The manager goes before the globals it works with, which are then deleted in the reverse
        // order of their creation.
        _manager.reset();
        delete g_QNSettings;
        g_QNSettings = nullptr;
        delete g_QNHTTPManager;
        g_QNHTTPManager = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    // Can be called again in the middle of a test: the file is overwritten and the settings object
    // is replaced, so nothing from the earlier address remains.
    void WriteSources(const std::string& previewUrl)
    {
        std::filesystem::create_directories(_folder + "/data/Downloads");
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete when LoadDocuments reads it.
        std::ofstream(_folder + "/data/Downloads/sources.xml")
            << "<sources><entry name=\"RoomPreviewUrl\" path=\"" << previewUrl << "\"/></sources>";
        delete g_QNSettings;
        g_QNSettings = new _QNSettings();
        g_QNSettings->LoadDocuments(_QNFileManager::kLocationDownloads);
    }

    // A small match record as the preview service stores them.
    static std::string MatchRecord()
    {
        _QNNetworkPacket record(64);
        record.WriteInt(42);
        record.WriteString("moves");
        record.Build(7, 0);
        // The size is passed explicitly because the record is binary: a string built from the
        // pointer alone would end at the first zero byte.
        return std::string(reinterpret_cast<const char*>(record.GetContentData()), size_t(record.GetContentSize()));
    }

    std::string TempInfo() const { return _folder + "/cache/temp.info"; }

    bool Idle()
    {
        // Opening a preview can take two downloads, the address and then the record, and the tests
        // rely on this one wait to cover both.
        return _queue.PumpUntil([] { return g_QNHTTPManager->GetLiveQueryCount() == 0; });
    }

    bool Toasted(const std::string& text) const
    {
        for (const auto& [shown, colour] : _services.toasts)
            if (shown == text && colour == _QNColour{255, 255, 255, 255})
                return true;
        return false;
    }

    std::string _folder;
    testsupport::MainQueue _queue;
    LoopbackHttpServer _http;
    FakeServices _services;
    std::unique_ptr<_QNServerManager> _manager;
};

TEST_F(RoomPreviewTest, TheNamedRecordOpensAsAReplay)
{
    // The answer ends in a newline, as a plain text reply may, and the address in it still has to
    // be followed.
    _http.Serve("/preview?id=5", _http.Url("/rooms/5/match.rec") + "\n");
    _http.Serve("/rooms/5/match.rec", MatchRecord());
    _manager->OpenRoomPreview(5);
    // Checked before the queue is pumped: the overlay has to be requested by the call itself, not
    // when an answer arrives.
    EXPECT_EQ(_services.busySeconds, std::vector<float>{60.0f});
    ASSERT_TRUE(Idle());
    EXPECT_EQ(_http.Hits("/preview?id=5"), 1);
    EXPECT_EQ(_http.Hits("/rooms/5/match.rec"), 1);
    ASSERT_EQ(_services.replays.size(), 1u);
    EXPECT_EQ(_services.replays[0].first, 3);
    EXPECT_EQ(_services.replays[0].second, TempInfo());
    EXPECT_NE(std::find(_services.calls.begin(), _services.calls.end(), "HideBusyOverlay"), _services.calls.end());
    EXPECT_TRUE(_services.toasts.empty());
}

TEST_F(RoomPreviewTest, AnswersThatNameNoRecord)
{
    struct Case {
        const char* name;
        std::string body;  // the preview service's answer; empty: it fails
        int status;
        bool failed;       // "PreviewFailed" shown
        // Text the log must contain; null leaves the log unchecked for that case.
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"the fetch fails", "", 500, true, nullptr},
        {"no address", "room closed", 200, true, nullptr},
        {"another scheme", "file:///etc/passwd", 200, true, nullptr},
        {"an address inside other text", "see " + _http.Url("/rooms/a.rec"), 200, true, "not followed"},
        {"an address with a space", _http.Url("/rooms/a b.rec"), 200, true, "not followed"},
        {"no file name", _http.Url("/rooms/latest"), 200, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a toast, replay or log line of the one before cannot satisfy
        // or break the next.
        _services.toasts.clear();
        _services.replays.clear();
        _QNLog::Instance().Clear();
        _http.Serve("/preview?id=8", c.body, c.status);
        _manager->OpenRoomPreview(8);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Toasted("PreviewFailed"), c.failed);
        EXPECT_TRUE(_services.replays.empty());
        // The server's hit counts are not cleared between cases. The sum is zero only if neither
        // address has been fetched in any case so far.
        EXPECT_EQ(_http.Hits("/rooms/a.rec") + _http.Hits("/rooms/latest"), 0);
        if (c.logged != nullptr) {
            EXPECT_TRUE(_QNLog::Instance().Contains(c.logged)) << _QNLog::Instance().Dump();
        }
    }

    // A download that is no match record is not opened.
    _http.Serve("/preview?id=9", _http.Url("/rooms/bad.rec"));
    // This address is acceptable and is fetched; it is the three bytes of content that get
    // refused, after the download.
    _http.Serve("/rooms/bad.rec", "abc");
    _manager->OpenRoomPreview(9);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(_services.replays.empty());
    EXPECT_TRUE(_QNLog::Instance().Contains("not a match record"));

    // Without a preview address, or with one that is not a web address, nothing is fetched.
    const size_t busy = _services.busySeconds.size();
    WriteSources("file:///tmp/preview");
    _manager->OpenRoomPreview(1);
    delete g_QNSettings;
    // Settings that have loaded no document hold no preview address, which makes this the second
    // of the two situations.
    g_QNSettings = new _QNSettings();
    _manager->OpenRoomPreview(1);
    // Compared with the count taken before the two calls, since earlier previews in this test have
    // already shown the overlay. An unchanged count means that both calls stopped before that
    // point.
    EXPECT_EQ(_services.busySeconds.size(), busy);
    EXPECT_EQ(g_QNHTTPManager->GetLiveQueryCount(), 0u);
}

TEST_F(RoomPreviewTest, ANewPreviewStopsListeningToTheOldOne)
{
    // Holds back the answer to the first preview until Release, so that the second is sure to
    // finish before it.
    _http.Stall("/preview?id=1");
    _http.Serve("/preview?id=2", _http.Url("/rooms/2.rec"));
    _http.Serve("/rooms/2.rec", MatchRecord());
    _manager->OpenRoomPreview(1);
    _manager->OpenRoomPreview(2);
    // Waits for the second preview's replay while the first answer is still held back.
    ASSERT_TRUE(_queue.PumpUntil([&] { return !_services.replays.empty(); }));
    // The old answer is let go only now. After the wait below there must still be one replay and
    // no toast, so neither a late result nor a late failure of the first preview reaches the
    // player.
    _http.Release();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(_services.replays.size(), 1u);
    EXPECT_TRUE(_services.toasts.empty());
}

} // namespace
