/*
 * Follows invitation keys through their life: a link or the launcher's reply adds them,
 * sharing.bin keeps them, message 115 sends them to the server, and its answer 116 clears them.
 * The flag for a launcher report still to be made lives in the same file, so the file goes when
 * neither keys nor report are left. Resetting the manager and calling Started() again stands for a
 * quit and a new launch in the same folder. A link that comes before the start is held in static
 * state, which SetUp clears. File images are compared byte for byte, so a change of format shows
 * up here.
 */
#include "ServerFixture.h"

#include "FileSizeLimit.h"
#include "HTTPMainQueue.h"
#include "KilledSave.h"
#include "LoopbackHttpServer.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNHTTPManager.h"
#include "QNSettings.h"
#include "QNSharingManager.h"
#include "QNText.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Key = _QNSharingManager::Key;

}  // namespace

// GoogleTest finds this by argument-dependent lookup. Key belongs to a class in the global
// namespace, so the function has to stand there too; inside the unnamed namespace it would not be
// found.
void PrintTo(const _QNSharingManager::Key& key, std::ostream* out)
{
    *out << "{\"" << key.text << "\", " << (key.newDevice ? "new device" : "link") << "}";
}

namespace {

// The file image of notes B.2: one link key "ABCDEFGH", no report pending.
const Bytes kOneLinkKeyFile = {0x01, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                               0x08, 0x00, 0x00, 0x00, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x00};

// Runs the sharing manager against the test server for messages and a loopback web server for the
// launcher.
class SharingTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        g_QNNetworkClient = _client;
        g_QNHTTPManager = new _QNHTTPManager();
        _QNSharingManager::OpenURL(nullptr);  // nothing kept from another test
    }
    void TearDown() override
    {
        // The manager goes first, while the HTTP manager, settings and client it works with still
        // exist.
        manager.reset();
        delete g_QNHTTPManager;
        g_QNHTTPManager = nullptr;
        delete g_QNSettings;
        g_QNSettings = nullptr;
        g_QNNetworkClient = nullptr;
        ServerTest::TearDown();
    }

    // An older manager is destroyed only after the new one is built, so tests that stand for a
    // relaunch reset the pointer first.
    _QNSharingManager& Started()
    {
        manager = std::make_unique<_QNSharingManager>();
        g_QNSharingManager = manager.get();
        manager->Start();
        return *manager;
    }
    std::string FilePath() const { return DocumentsPath("sharing.bin"); }
    bool FileExists() const { return std::filesystem::exists(FilePath()); }
    void WriteFile(const Bytes& bytes) const
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteLauncherSource(const std::string& path)
    {
        std::filesystem::create_directories(_folder + "/Downloads");
        std::ofstream file(_folder + "/Downloads/sources.xml", std::ios::trunc);
        file << "<sources><source name=\"LauncherUrl\" path=\"" << path << "\"/></sources>";
        file.close();
        // Settings are built anew, so nothing of an earlier sources file remains beside the one
        // just written.
        delete g_QNSettings;
        g_QNSettings = new _QNSettings();
        g_QNSettings->LoadDocuments(_QNFileManager::kLocationDownloads);
    }
    // Every launcher address answers with the body (the key in it is the device's own).
    void ServeLauncher(const std::string& body, int status = 200)
    {
        web.SetFallback([body, status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }
    bool Idle()
    {
        // Pumps the main queue until no query is live, so the effects of a reply can be checked
        // afterwards.
        return queue.PumpUntil([] { return g_QNHTTPManager->GetLiveQueryCount() == 0; });
    }
    // The bodies of the frames of a type the client wrote.
    std::vector<Bytes> Sent(int32_t type)
    {
        Settle();
        std::vector<Bytes> bodies;
        while (_server->PendingFrames() > 0)
        {
            const Bytes frame = Next();
            if (FrameReader(frame, false).Type() == type)
                bodies.emplace_back(frame.begin() + 12, frame.end());  // the client numbers its frames
        }
        return bodies;
    }

    std::unique_ptr<_QNSharingManager> manager;
    testsupport::MainQueue queue;
    LoopbackHttpServer web;
};

TEST_F(SharingTest, InvitationLinksFollowTheirRules)
{
    struct Case
    {
        const char* url;
        bool handled;
        const char* key;  // the key held afterwards, or none
    };
    // Handled says that the address is ours; whether its key is kept is a separate matter. The
    // scheme has to contain velmora, the host has to be addlink itself, and a query has to follow.
    // Key length counts in bytes: ABCD is too short, while four two-byte letters make eight and
    // pass. Of two keys the last one holds, and empty pairs between ampersands are skipped.
    const std::vector<Case> cases = {
        {"velmora://addlink?key=ABCDEFGH", true, "ABCDEFGH"},
        {"velmora://addlink?key=ABCD", true, nullptr},
        {"velmora://other?key=ABCDEFGH", false, nullptr},
        {"myvelmoraapp://addlink?key=ABCDEFGH", true, "ABCDEFGH"},
        {"vel://addlink?key=ABCDEFGH", false, nullptr},
        {"velmora://addlink", false, nullptr},
        {"velmora://addlinks?key=ABCDEFGH", false, nullptr},
        {"velmora://addlink?key=a=b", true, nullptr},
        {"velmora://addlink?key=AAAAAAAA&key=BBBBBBBB", true, "BBBBBBBB"},
        {"velmora://addlink?&&key=CCCCCCCC&&other=1", true, "CCCCCCCC"},
        {"velmora:addlink?key=ABCDEFGH", false, nullptr},
        {"v://a", false, nullptr},
        {"velmora://addlink?key=AB\xFF\xFE" "CDEF", true, "AB\xFF\xFE" "CDEF"},  // bytes, as they came
        {"velmora://addlink?key=\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        _QNSharingManager& sharing = Started();
        EXPECT_EQ(sharing.HandleURL(c.url), c.handled);
        if (c.key)
            EXPECT_EQ(sharing.GetKeys(), (std::vector<Key>{{c.key, false}}));
        else
            EXPECT_TRUE(sharing.GetKeys().empty());
        // Without the reset and removal the next case would start with this one's key loaded.
        manager.reset();
        std::filesystem::remove(FilePath());
    }
}

TEST_F(SharingTest, ALinkKeyIsSavedAsItsExactImageAndOnceOnly)
{
    _QNSharingManager& sharing = Started();
    EXPECT_TRUE(_QNSharingManager::OpenURL("velmora://addlink?key=ABCDEFGH"));
    // 26 bytes: version 1, size 26 (0x1A), no report pending, one key, its length 8, the eight
    // letters, and 0 for a link key rather than a new device.
    EXPECT_EQ(ReadFile(FilePath()), kOneLinkKeyFile);
    // The same key again adds nothing and writes nothing.
    std::filesystem::remove(FilePath());
    EXPECT_TRUE(sharing.HandleURL("velmora://addlink?key=ABCDEFGH"));
    EXPECT_EQ(sharing.GetKeys().size(), 1u);
    // The file was removed beforehand, so any write would have brought it back.
    EXPECT_FALSE(FileExists());
    // A fresh start reads it back.
    sharing.Save();
    manager.reset();
    EXPECT_EQ(Started().GetKeys(), (std::vector<Key>{{"ABCDEFGH", false}}));
}

TEST_F(SharingTest, AFailedSaveKeepsTheOldFileWholeAndIsLogged)
{
    _QNSharingManager& sharing = Started();
    sharing.HandleURL("velmora://addlink?key=ABCDEFGH");
    ASSERT_EQ(ReadFile(FilePath()), kOneLinkKeyFile);
    // Files may not grow past 30 bytes now: the image with a second key cannot be written whole.
    {
        const FileSizeLimit limit(30);
        ASSERT_TRUE(limit.IsSet());
        // A second key adds 13 bytes (length 4, text 8, flag 1); the image would be 26 + 13 = 39
        // and runs into the limit.
        sharing.HandleURL("velmora://addlink?key=IJKLMNOP");
    }
    EXPECT_EQ(sharing.GetKeys().size(), 2u);
    EXPECT_EQ(ReadFile(FilePath()), kOneLinkKeyFile);
    EXPECT_TRUE(_QNLog::Instance().Contains("Cannot save sharing.bin"));
}

TEST_F(SharingTest, TheTemporariesOfKilledSavesGoAtTheNextStartAndTheFileStaysWhole)
{
    WriteFile(kOneLinkKeyFile);
    ASSERT_TRUE(KillSaveMidway(FilePath()));
    PlantTemporaries(FilePath());
    // Makes sure there is something to clear away; otherwise the empty list expected below would
    // prove nothing.
    ASSERT_GE(TemporariesOf(FilePath()).size(), 3u);
    EXPECT_EQ(Started().GetKeys(), (std::vector<Key>{{"ABCDEFGH", false}}));
    EXPECT_EQ(TemporariesOf(FilePath()), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(FilePath()), kOneLinkKeyFile);
}

TEST_F(SharingTest, BeforeTheStartOnlyTheLastLinkIsKeptAndHandledByTheStart)
{
    EXPECT_TRUE(_QNSharingManager::OpenURL("velmora://addlink?key=AAAAAAAA"));
    EXPECT_TRUE(_QNSharingManager::OpenURL("velmora://addlink?key=BBBBBBBB"));
    // Not even a link of ours is turned down before the start; an empty one is not kept.
    EXPECT_TRUE(_QNSharingManager::OpenURL(""));
    EXPECT_EQ(_QNSharingManager::GetKeptURL(), "velmora://addlink?key=BBBBBBBB");
    EXPECT_EQ(Started().GetKeys(), (std::vector<Key>{{"BBBBBBBB", false}}));
    EXPECT_EQ(_QNSharingManager::GetKeptURL(), "");
    // With a manager running, OpenURL returns its verdict, so a foreign host is now turned down.
    EXPECT_FALSE(_QNSharingManager::OpenURL("velmora://other?key=CCCCCCCC"));
}

TEST_F(SharingTest, SignedInANewKeyGoesToTheServerAndItsAnswerForgetsTheKeys)
{
    LogIn();
    _server->DiscardFrames();
    _QNSharingManager& sharing = Started();
    EXPECT_TRUE(sharing.HandleURL("velmora://addlink?key=ABCDEFGH"));
    const std::vector<Bytes> sent = Sent(115);
    ASSERT_EQ(sent.size(), 1u);
    // The body is the key list as the file holds it, without version, size and pending byte: count
    // 1, length 8, the letters and the flag.
    EXPECT_EQ(sent[0], (Bytes{0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
                              0x47, 0x48, 0x00}));
    // Sending again registers no second handler.
    sharing.SendKeys();
    // HandleURL has already sent the key and registered for the answer; a second handler would
    // treat one answer twice.
    EXPECT_EQ(_client->FindDescriptor(116)->GetHandlerCount(), 1u);
    SendSequenced(116, RecordBody());
    Settle();
    EXPECT_TRUE(sharing.GetKeys().empty());
    // Neither a key nor a pending report remains, so the file is deleted instead of being saved
    // empty.
    EXPECT_FALSE(FileExists());
    ExpectSessionLives();
}

TEST_F(SharingTest, APendingReportOutlivesTheServersAnswerAndAQuit)
{
    LogIn();
    _QNSharingManager& sharing = Started();
    // No launcher endpoint: the report stays pending, in the file too.
    g_QNEventBus->Post(kEventDeviceIdAssigned, nullptr);
    EXPECT_TRUE(sharing.IsReportPending());
    // 13 bytes: version 1, size 13 (0x0D), pending 1 and a key count of 0.
    EXPECT_EQ(ReadFile(FilePath()), (Bytes{0x01, 0, 0, 0, 0x0D, 0, 0, 0, 0x01, 0, 0, 0, 0}));
    sharing.HandleURL("velmora://addlink?key=ABCDEFGH");
    SendSequenced(116, RecordBody());
    Settle();
    EXPECT_TRUE(sharing.GetKeys().empty());
    // The answer clears the keys alone. The file must stay, as it still carries the pending flag.
    EXPECT_EQ(ReadFile(FilePath()), (Bytes{0x01, 0, 0, 0, 0x0D, 0, 0, 0, 0x01, 0, 0, 0, 0}));
    manager.reset();
    EXPECT_TRUE(Started().IsReportPending());
}

TEST_F(SharingTest, TheLauncherReportAsksWithTheDeviceKeyAndAddsTheStringsOfItsReply)
{
    // The key sent to the launcher is an MD5 of this text, so a change in field order or
    // separators would give the device another key.
    EXPECT_EQ(_QNSharingManager::LauncherText("12", "en", 667, 375, -180), "Linux###12###en###667x375###-180");
    EXPECT_STREQ(MD5Hex("Linux###12###en###667x375###-180").get(), "edef6c6af9dbbdb9f70b9d098465f4f4");

    // The repeated string is added once, and the number 5 is skipped because it is no string.
    ServeLauncher("[\"ABCDEFGH\",\"ABCDEFGH\",5]");
    WriteLauncherSource(web.Url("/launcher?key=%s"));
    _QNSharingManager& sharing = Started();
    g_QNEventBus->Post(kEventDeviceIdAssigned, nullptr);
    ASSERT_TRUE(Idle());
    std::vector<std::string> asked;
    for (const auto& request : web.Requests())
        asked.push_back(request.target);
    ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
    const std::string target = asked[0];
    ASSERT_EQ(target.rfind("/launcher?key=", 0), 0u) << target;
    // The %s of the address has been filled with 32 characters, the length of an MD5 in hex. The
    // value depends on the machine, so just its length is compared.
    EXPECT_EQ(target.size(), std::string("/launcher?key=").size() + 32);
    EXPECT_FALSE(sharing.IsReportPending());
    // No device identity known yet: this is the first installation.
    EXPECT_EQ(sharing.GetKeys(), (std::vector<Key>{{"ABCDEFGH", true}}));

    // A reply that is no list ends the report and adds nothing.
    manager.reset();
    std::filesystem::remove(FilePath());
    ServeLauncher("{\"keys\":[\"ZZZZZZZZ\"]}");
    _QNSharingManager& again = Started();
    g_QNEventBus->Post(kEventDeviceIdAssigned, nullptr);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(again.IsReportPending());
    EXPECT_TRUE(again.GetKeys().empty());
    EXPECT_FALSE(FileExists());

    // A failed request keeps it pending, for the next start.
    manager.reset();
    ServeLauncher("", 500);
    _QNSharingManager& failing = Started();
    g_QNEventBus->Post(kEventDeviceIdAssigned, nullptr);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(failing.IsReportPending());
    EXPECT_TRUE(FileExists());
}

TEST_F(SharingTest, OldAndDamagedFilesLoadWhatTheyHoldAndNoMore)
{
    // Version 0: no pending byte; two keys; the next save writes version 1.
    WriteFile({0x00, 0, 0, 0, 0x26, 0, 0, 0, 0x02, 0, 0, 0, 0x08, 0, 0, 0, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x01,
               0x08, 0, 0, 0, 'B', 'B', 'B', 'B', 'B', 'B', 'B', 'B', 0x00});
    {
        _QNSharingManager& sharing = Started();
        EXPECT_FALSE(sharing.IsReportPending());
        EXPECT_EQ(sharing.GetKeys(), (std::vector<Key>{{"AAAAAAAA", true}, {"BBBBBBBB", false}}));
        EXPECT_TRUE(sharing.Save());
        EXPECT_EQ(ReadFile(FilePath())[0], 0x01);
        // The version 0 image had 4 + 4 + 4 + 13 + 13 = 38 bytes (0x26); version 1 adds the
        // pending byte, which makes 39.
        EXPECT_EQ(ReadFile(FilePath()).size(), 39u);
        manager.reset();
    }
    struct Case
    {
        const char* name;
        Bytes bytes;
        size_t keys;
    };
    // Loading keeps the whole keys it can read. The forged count claims 0x7FFFFFFF keys but the
    // bytes hold one, which is kept; a key whose length runs past the end is dropped. Of an
    // unknown version nothing is taken, not even its set pending byte.
    const std::vector<Case> cases = {
        {"unknown version", {0x02, 0, 0, 0, 0x0D, 0, 0, 0, 0x01, 0x01, 0, 0, 0}, 0},
        {"truncated", {0x01, 0, 0, 0, 0x1A, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x08, 0, 0, 0, 'A', 'B'}, 0},
        {"forged count", {0x01, 0, 0, 0, 0x1A, 0, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 0, 0, 0, 'A', 'B', 'C', 'D',
                          'E', 'F', 'G', 'H', 0x00},
         1},
        {"huge key length", {0x01, 0, 0, 0, 0x15, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'A', 'B', 'C', 0x00},
         0},
        {"header only", {0x01, 0, 0, 0, 0x08, 0, 0, 0}, 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        _QNSharingManager& sharing = Started();
        EXPECT_EQ(sharing.GetKeys().size(), c.keys);
        EXPECT_FALSE(sharing.IsReportPending());
        manager.reset();
    }
    // A large file of many keys loads whole.
    Bytes many = {0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x27, 0, 0};
    // K1000000 to K1009999 have eight characters each, matching the length written before them.
    // The header's 0x10, 0x27 is the count, 0x2710 = 10000.
    for (int i = 0; i < 10000; ++i)
    {
        const std::string key = "K" + std::to_string(1000000 + i);
        many.insert(many.end(), {0x08, 0, 0, 0});
        many.insert(many.end(), key.begin(), key.end());
        many.push_back(0);
    }
    const uint32_t size = uint32_t(many.size());
    // The size field was left 0 and is filled in here, lowest byte first: 13 + 10000 x 13 = 130013
    // = 0x1FBDD becomes DD FB 01 00.
    for (int i = 0; i < 4; ++i)
        many[4 + i] = uint8_t(size >> (8 * i));
    WriteFile(many);
    EXPECT_EQ(Started().GetKeys().size(), 10000u);
}

TEST_F(SharingTest, TheShareSheetSaysWhetherTheClipboardTookTheInvitation)
{
    // A headless run has no clipboard: the player is told, and nothing claims success.
    _QNGUIAnimationManager animations;
    // Both GUI globals point at locals of this test, so they are cleared before it ends, after the
    // toasts are destroyed.
    g_QNGUIAnimationManager = &animations;
    _QNGUIManager gui;
    g_QNGUIManager = &gui;
    Started().ShowShareSheet("Play with me\nvelmora://addlink?key=ABCDEFGH", 10.0f, 20.0f, 30.0f, 40.0f);
    ASSERT_EQ(gui.GetToasts().size(), 1u);
    EXPECT_STREQ(gui.GetToasts()[0]->GetText(), "InvitationNotCopied");
    EXPECT_TRUE(_QNLog::Instance().Contains("could not be put on the clipboard"));
    gui.DestroyToasts();
    g_QNGUIManager = nullptr;
    g_QNGUIAnimationManager = nullptr;
}

TEST_F(SharingTest, HostileLinksAreAnsweredWithoutHarm)
{
    _QNSharingManager& sharing = Started();
    // About a million empty pairs (1 << 20) stand before the key; they are all skipped and the key
    // is still found.
    const std::string huge = "velmora://addlink?" + std::string(1 << 20, '&') + "key=ABCDEFGH";
    EXPECT_TRUE(sharing.HandleURL(huge.c_str()));
    EXPECT_EQ(sharing.GetKeys(), (std::vector<Key>{{"ABCDEFGH", false}}));
    const std::string noSeparator(1 << 20, 'v');
    EXPECT_FALSE(sharing.HandleURL(noSeparator.c_str()));
    EXPECT_FALSE(sharing.HandleURL("\xFF\xFF\xFF\xFF\xFF\xFF://addlink?key=ABCDEFGH"));
    EXPECT_FALSE(sharing.HandleURL(nullptr));
    // None of the refused links, the null one included, has changed what the first one left.
    EXPECT_EQ(sharing.GetKeys().size(), 1u);
}

}  // namespace
