/*
 * Checks a single download task from its request through digest check and unpacking to the end it
 * reports, and then the pack's own validity rules. The fixture builds one real pack and keeps its
 * archive bytes; a test decides how the loopback server answers, runs the task and compares
 * reported ends, pack flags and files on disk. Tasks work on a raw pack pointer, so the pack is
 * created first and outlives its task.
 */
#include "LoopbackHttpServer.h"
#include "PackBuilder.h"
#include "QNCallback.h"
#include "QNHTTPManager.h"
#include "QNResourcePack.h"
#include "QNResourceTask.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>

namespace
{
using namespace testsupport;
namespace fs = std::filesystem;

// The owner of the tasks: records every event and may delete the task while hearing it.
class Owner
{
public:
    // The argument is the task itself. While kRunning is set the event is progress; otherwise the
    // task has ended, and kDone tells success from failure.
    void OnTaskEvent(void* argument)
    {
        auto* task = static_cast<_QNResourceTask*>(argument);
        if (task->HasFlag(_QNResourceTask::kRunning))
            ++progress;
        else
            ends.push_back(task->HasFlag(_QNResourceTask::kDone) ? "done" : "failed");
    }
    _QNCallback* Callback() { return new _QNDefaultCallback<Owner>(this, &Owner::OnTaskEvent); }
    int progress = 0;
    std::vector<std::string> ends;
};

class ResourceTaskTest : public ::testing::Test
{
protected:
    ResourceTaskTest()
    {
        g_QNHTTPManager = &manager;
        HTTPClient::SetAttemptTimeout(5.0);
        // A pack built by the pack builder, served from the loopback mirror.
        fs::create_directories(dir.Path() / "src");
        // The bytes vary with i instead of repeating one value, so the archive stays large even
        // when compressed, and half of it is a real truncation. For i = 1 the product shifted by
        // 13 is 324027, whose low byte is 187.
        std::string image(300000, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>(i * 2654435761u >> 13);
        WriteText(dir / "src/board.png", image);
        WriteText(dir / "src/locale_en.xml", "<texts><text name=\"OK\">OK</text></texts>");
        packbuilder::Options options;
        options.version = 6;
        options.mirror = dir / "mirror";
        options.suffixes = {"~2x~ar169~phone"};
        options.packs = {{"images", dir / "src"}};
        std::vector<packbuilder::Pack> packs;
        std::string error;
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor.
        // If the build yields no pack, at(0) below throws and the test does not run on empty data.
        EXPECT_TRUE(packbuilder::Build(options, packs, error)) << error;
        built = packs.at(0);
        zipBytes = ReadText(dir / "mirror/v6/images.zip");
        downloads = dir / "Downloads";
    }
    ~ResourceTaskTest() override
    {
        g_QNHTTPManager = nullptr;
        HTTPClient::SetAttemptTimeout(10.0);
    }

    // The digest is a parameter so that a test can make the pack disagree with the served archive.
    // Location 3 marks the pack as downloaded, which makes its listed files subject to
    // verification.
    std::unique_ptr<_QNResourcePack> MakePack(const std::string& hash) const
    {
        auto pack = std::make_unique<_QNResourcePack>("images", "images.zip", hash, static_cast<int>(built.archiveSize), 3);
        for (const auto& file : built.files)
            pack->AddFile(file.name, file.md5);
        return pack;
    }
    // True means that an end was heard, be it "done" or "failed". The ends must be empty before
    // the call, or an old entry would satisfy the wait at once.
    bool RunTask(_QNResourceTask& task)
    {
        task.Start();
        return queue.PumpUntil([&] { return !owner.ends.empty(); });
    }

    MainQueue queue;
    TempDir dir;
    LoopbackHttpServer server;
    _QNHTTPManager manager;
    Owner owner;
    packbuilder::Pack built;
    std::string zipBytes;
    std::string downloads;
};

TEST_F(ResourceTaskTest, DownloadVerifyAndUnpack)
{
    server.Serve("/v6/images.zip", zipBytes);
    auto pack = MakePack(built.archiveMd5);
    _QNResourceTask task(owner.Callback(), server.Url("/v6/images.zip"), "images.zip", pack.get(), downloads);
    task.SetFlag(_QNResourceTask::kUnpack, true);
    ASSERT_TRUE(RunTask(task));
    EXPECT_EQ(owner.ends, std::vector<std::string>{"done"});
    EXPECT_GE(owner.progress, 1);
    EXPECT_EQ(task.GetReceived(), static_cast<int64_t>(built.archiveSize));
    EXPECT_TRUE(pack->HasFlag(_QNResourcePack::kUpdated | _QNResourcePack::kReloadWanted));
    EXPECT_FALSE(pack->HasFlag(_QNResourcePack::kNotValid));
    EXPECT_EQ(ReadText(downloads + "/locale_en.xml"), "<texts><text name=\"OK\">OK</text></texts>");
    EXPECT_FALSE(fs::exists(downloads + "/images.zip")); // the archive goes once unpacked
    EXPECT_TRUE(pack->HasFile("board"));
}

TEST_F(ResourceTaskTest, FailuresInstallNothing)
{
    struct Case
    {
        const char* name;
        int status;           // what the mirror answers; 0: it stays silent
        bool truncated;       // serve half of the archive
        bool wrongDigest;     // the pack list names another digest
        bool archiveRemains;  // a digest mismatch keeps the archive for the next download to replace
    };
    // The truncated archive is caught by its digest and not by unzipping, because the pack still
    // names the digest of the whole one. Both digest rows therefore leave images.zip behind, while
    // the other two leave no archive at all.
    const Case cases[] = {
        {"digest mismatch", 200, false, true, true},
        {"truncated archive", 200, true, false, true},
        {"server error", 500, false, false, false},
        {"time-out", 0, false, false, false},
    };
    HTTPClient::SetAttemptTimeout(0.3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        owner.ends.clear();
        fs::remove_all(downloads);
        fs::create_directories(downloads);
        WriteText(downloads + "/locale_en.xml", "installed before");
        // Each case gets a path of its own, such as /digest_mismatch.zip, so the answer set up for
        // one cannot serve another.
        std::string target = std::string("/") + c.name + ".zip";
        std::replace(target.begin(), target.end(), ' ', '_');
        if (c.status == 0)
            server.Stall(target);
        else
            server.Serve(target, c.truncated ? zipBytes.substr(0, zipBytes.size() / 2) : zipBytes, c.status);
        auto pack = MakePack(c.wrongDigest ? std::string(32, '0') : built.archiveMd5);
        _QNResourceTask task(owner.Callback(), server.Url(target), "images.zip", pack.get(), downloads);
        task.SetFlag(_QNResourceTask::kUnpack, true);
        ASSERT_TRUE(RunTask(task));
        EXPECT_EQ(owner.ends, std::vector<std::string>{"failed"});
        EXPECT_EQ(ReadText(downloads + "/locale_en.xml"), "installed before");
        EXPECT_FALSE(fs::exists(downloads + "/board.png"));
        EXPECT_EQ(fs::exists(downloads + "/images.zip"), c.archiveRemains);
        EXPECT_FALSE(fs::exists(downloads + "/images.zip.part"));
        EXPECT_FALSE(pack->HasFlag(_QNResourcePack::kUpdated));
    }
    server.Release();
}

TEST_F(ResourceTaskTest, RefusedBeforeAnyTraffic)
{
    struct Case
    {
        const char* name;
        std::string url;
        std::string file;
    };
    // The file name rows use a good URL and the URL rows a good file name, so each fails for one
    // reason. The NUL row passes its length of 6, because a plain literal would end at the NUL and
    // become "x". The look-alike host would get past a check that compares just the beginning.
    const Case cases[] = {
        {"parent in file name", server.Url("/x.zip"), "../x.zip"},
        {"slash in file name", server.Url("/x.zip"), "sub/x.zip"},
        {"backslash in file name", server.Url("/x.zip"), "a\\x.zip"},
        {"absolute file name", server.Url("/x.zip"), "/tmp/x.zip"},
        {"NUL in file name", server.Url("/x.zip"), std::string("x\0.zip", 6)},
        {"no file name", server.Url("/x.zip"), ""},
        {"plain http off this machine", "http://192.0.2.1/x.zip", "x.zip"},
        {"plain http to a look-alike host", "http://127.0.0.1.example.com/x.zip", "x.zip"},
        {"other scheme", "file:///etc/passwd", "x.zip"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        owner.ends.clear();
        auto pack = MakePack(built.archiveMd5);
        _QNResourceTask task(owner.Callback(), c.url, c.file, pack.get(), downloads);
        task.SetFlag(_QNResourceTask::kUnpack, true);
        task.Start();
        // The queue is not pumped, so the refusal has to be reported from within Start.
        EXPECT_EQ(owner.ends, std::vector<std::string>{"failed"});
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(IsAllowedMirrorUrl("https://mirror.example.com/res"));
    EXPECT_TRUE(IsAllowedMirrorUrl("http://localhost:8080/res"));
}

// The null pack leaves no digest to compare and no file list to verify; kStoreOnly makes the task
// keep the file as it came.
TEST_F(ResourceTaskTest, PackListIsStoredWithoutDigest)
{
    server.Serve("/v7/packlist~2x~ar169~phone.xml", "<packlist version=\"7\"/>");
    _QNResourceTask task(owner.Callback(), server.Url("/v7/packlist~2x~ar169~phone.xml"), "packlist~2x~ar169~phone.xml",
                         nullptr, downloads);
    task.SetFlag(_QNResourceTask::kStoreOnly, true);
    ASSERT_TRUE(RunTask(task));
    EXPECT_EQ(owner.ends, std::vector<std::string>{"done"});
    EXPECT_EQ(owner.progress, 0); // no progress for a pack list
    EXPECT_EQ(ReadText(downloads + "/packlist~2x~ar169~phone.xml"), "<packlist version=\"7\"/>");
}

// The archive passes its digest check, since only the list of files was extended, and the failure
// comes from verifying the unpacked files. Unlike after a digest mismatch, the archive does not
// stay.
TEST_F(ResourceTaskTest, ListedFileMissingFromArchiveFailsVerification)
{
    server.Serve("/images.zip", zipBytes);
    auto pack = MakePack(built.archiveMd5);
    pack->AddFile("extra.png", std::string(32, 'a'));
    _QNResourceTask task(owner.Callback(), server.Url("/images.zip"), "images.zip", pack.get(), downloads);
    task.SetFlag(_QNResourceTask::kUnpack, true);
    ASSERT_TRUE(RunTask(task));
    EXPECT_EQ(owner.ends, std::vector<std::string>{"failed"});
    EXPECT_TRUE(pack->HasFlag(_QNResourcePack::kNotValid));
    EXPECT_FALSE(pack->HasFile("board")); // an invalid pack answers for none of its files
    EXPECT_FALSE(fs::exists(downloads + "/images.zip"));
}

TEST_F(ResourceTaskTest, DeletingARunningTaskAbortsSilently)
{
    server.Stall("/images.zip");
    auto pack = MakePack(built.archiveMd5);
    auto task = std::make_unique<_QNResourceTask>(owner.Callback(), server.Url("/images.zip"), "images.zip", pack.get(),
                                                  downloads);
    task->SetFlag(_QNResourceTask::kUnpack, true);
    task->Start();
    // Waits until the request has reached the server, so that the deletion hits a transfer under
    // way and not one still to begin. After Release the queue runs on to give a late event the
    // chance to show up.
    ASSERT_TRUE(queue.PumpUntil([&] { return server.Hits("/images.zip") == 1; }));
    task.reset();
    EXPECT_EQ(manager.GetLiveQueryCount(), 0u);
    server.Release();
    queue.PumpFor(0.3);
    EXPECT_TRUE(owner.ends.empty());
}

TEST_F(ResourceTaskTest, OwnerMayDeleteTheTaskWhileHearingIt)
{
    server.Serve("/images.zip", zipBytes);
    auto pack = MakePack(built.archiveMd5);
    struct Deleter
    {
        _QNResourceTask* task = nullptr;
        int calls = 0;
        // The task goes away inside its own callback, so it must not touch its members once the
        // call returns. A further event would raise calls to 2, which the check at the end would
        // catch.
        void OnEvent(void*)
        {
            ++calls;
            delete task; // during the first progress report
            task = nullptr;
        }
    } deleter;
    deleter.task = new _QNResourceTask(new _QNDefaultCallback<Deleter>(&deleter, &Deleter::OnEvent),
                                       server.Url("/images.zip"), "images.zip", pack.get(), downloads);
    deleter.task->SetFlag(_QNResourceTask::kUnpack, true);
    deleter.task->Start();
    ASSERT_TRUE(queue.PumpUntil([&] { return deleter.calls > 0; }));
    queue.PumpFor(0.3);
    EXPECT_EQ(deleter.calls, 1);
    EXPECT_EQ(manager.GetLiveQueryCount(), 0u);
}

TEST(ResourcePack, ValidityAndLookups)
{
    TempDir dir;
    WriteText(dir / "a.xml", "A");
    _QNResourcePack packaged("p", "p.zip", "h", 1, 1);
    packaged.AddFile("missing.xml", "00");
    EXPECT_TRUE(packaged.IsValid(dir.Path().string())); // packaged packs are not checked
    EXPECT_TRUE(packaged.HasFile("missing"));

    _QNResourcePack downloaded("d", "d.zip", "h", 1, 3);
    EXPECT_TRUE(downloaded.IsValid(dir.Path().string())); // lists no files
    downloaded.AddFile("a.xml", FileMD5(dir / "a.xml"));
    downloaded.AddFile("a.xml", "ignored: the first entry stays");
    downloaded.AddFile("atlas_board.xml", "x");
    EXPECT_TRUE(downloaded.HasFlag(_QNResourcePack::kHasAtlases));
    // a.xml is present and matches, but atlas_board.xml does not exist yet. One bad entry makes
    // the whole pack invalid, and HasFile then denies even a.xml.
    EXPECT_FALSE(downloaded.IsValid(dir.Path().string()));
    EXPECT_FALSE(downloaded.HasFile("a.xml"));
    WriteText(dir / "atlas_board.xml", "wrong");
    EXPECT_FALSE(downloaded.IsValid(dir.Path().string()));
    WriteText(dir / "atlas_board.xml", "x");
    // A new pack is needed because the first digest given for a name stays, so the wrong one for
    // atlas_board.xml cannot be replaced.
    _QNResourcePack fixed("d", "d.zip", "h", 1, 3);
    fixed.AddFile("a.xml", FileMD5(dir / "a.xml"));
    fixed.AddFile("atlas_board.xml", FileMD5(dir / "atlas_board.xml"));
    EXPECT_TRUE(fixed.IsValid(dir.Path().string()));
    // The lookup leaves out the extension and the "atlas_" prefix, so atlas_board.xml answers for
    // "board".
    EXPECT_TRUE(fixed.HasFile("board"));

    // An unusable name refuses the whole pack, packaged or not.
    for (const char* bad : {"../config.bin", "/etc/passwd", "a\\b", ".."})
    {
        // Location 1 would skip the check of files on disk, so the refusal here can come from the
        // name alone.
        _QNResourcePack pack("x", "x.zip", "h", 1, 1);
        pack.AddFile(bad, "00");
        EXPECT_FALSE(pack.IsValid(dir.Path().string())) << bad;
        EXPECT_FALSE(pack.HasFile("a")) << bad;
    }
}
} // namespace
