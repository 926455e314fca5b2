/*
 * Checks how archives are unpacked into a Downloads folder, using zips that each test writes into
 * its own temporary folder. The tests pass UnzipFile a success and a failure callback and read the
 * results right after it returns, so the callbacks must have run by then. The central rule is all
 * or nothing: after a refused or damaged archive, none of its entries may stand in the
 * destination, not even good ones that came earlier. Name checks, overwriting, links already in
 * place and the size bound are covered too.
 */
#include "../Data/HostileFile.h"
#include "QNZipArchive.h"
#include "TestSupport.h"

#include <filesystem>
#include <sys/stat.h>

namespace
{
using namespace testsupport;
namespace fs = std::filesystem;

// A name counts as escaping when it is empty, starts at a root or has ".." as a whole path part,
// with either slash as separator. So "a..b.txt" passes, while "dir/.." is refused although it
// would only lead back to the destination itself.
TEST(ZipArchive, EscapingNames)
{
    const struct
    {
        const char* name;
        bool escapes;
    } cases[] = {
        {"a.txt", false},   {"dir/a.txt", false}, {"dir/", false},         {"a..b.txt", false},
        {"/etc/x", true},   {"\\x", true},        {"../x", true},          {"dir/../../x", true},
        {"dir\\..\\x", true}, {"..", true},       {"dir/..", true},        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_QNZipArchive::IsEscapingName(c.name), c.escapes) << c.name;
    // The explicit length of 3 keeps the zero byte inside the string; built from the bare literal,
    // the name would end after "a".
    EXPECT_TRUE(_QNZipArchive::IsEscapingName(std::string("a\0b", 3)));
}

// One archive with its expected outcome. The names in both lists are appended to the destination
// path, so "../escaped.txt" looks beside it.
struct UnzipCase
{
    const char* name;
    std::vector<ZipEntry> entries;
    bool succeeds;
    std::vector<std::string> present; // relative to the destination
    std::vector<std::string> absent;
};

// Runs each archive in a fresh folder and checks the callbacks, the destination and its
// surroundings. A bad entry refuses the whole archive: in "parent escape" the harmless a.txt comes
// first and still must not appear. A file whose folder has no entry of its own is merely skipped,
// and the archive counts as a success.
TEST(ZipArchive, ExtractsOrRefusesWholeArchives)
{
    const UnzipCase cases[] = {
        {"plain files", {{"a.txt", "A"}, {"b.xml", "<b/>"}}, true, {"a.txt", "b.xml"}, {}},
        {"folder entry then its file", {{"sub/", ""}, {"sub/c.txt", "C"}}, true, {"sub/c.txt"}, {}},
        {"file without its folder entry is skipped", {{"a.txt", "A"}, {"nodir/c.txt", "C"}}, true, {"a.txt"},
         {"nodir/c.txt", "nodir"}},
        {"empty archive", {}, true, {}, {}},
        {"parent escape", {{"a.txt", "A"}, {"../escaped.txt", "X"}}, false, {}, {"a.txt", "../escaped.txt"}},
        {"absolute name", {{"/tmp/velmora-abs.txt", "X"}}, false, {}, {}},
        {"backslash escape", {{"..\\escaped.txt", "X"}}, false, {}, {}},
        {"symbolic link", {{"a.txt", "A"}, {"link", "/etc/passwd", true}}, false, {}, {"a.txt", "link"}},
    };
    for (const UnzipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round computes the same path, since it depends on the process and test names; the
        // removal at the end of the round gives the next case an empty folder.
        TempDir dir;
        const std::string zip = dir / "pack.zip";
        WriteZip(zip, c.entries);
        fs::create_directories(dir.Path() / "Downloads");
        // The trailing slash matters, because the checks below join destination and entry name by
        // plain concatenation.
        const std::string destination = dir / "Downloads/";
        int successes = 0, failures = 0;
        // Counters instead of flags also catch a callback that runs twice, or both callbacks
        // running for one archive.
        UnzipFile(zip, destination, [&](_QNZipArchive*) { ++successes; }, [&](_QNZipArchive*) { ++failures; });
        EXPECT_EQ(successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(failures, c.succeeds ? 0 : 1);
        for (const std::string& name : c.present)
            EXPECT_TRUE(fs::exists(destination + name)) << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(fs::exists(destination + name)) << name;
        // Nothing lands beside the destination, and no staging folder stays behind.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            left.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before the
        // comparison.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"Downloads", "pack.zip"}));
        EXPECT_FALSE(fs::exists("/tmp/velmora-abs.txt"));
    }
}

// Unpacks a larger binary entry unchanged and replaces a file that already exists.
TEST(ZipArchive, ContentsAndOverwrite)
{
    TempDir dir;
    const std::string zip = dir / "pack.zip";
    std::string big(100000, '\0');
    // Fills the entry with varied bytes that can be computed again, zero bytes among them; index
    // 1, for example, gives 7919 >> 3 = 989, stored as 0xDD.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    WriteZip(zip, {{"big.bin", big}, {"a.txt", "new"}});
    fs::create_directories(dir.Path() / "Downloads");
    // The old text is longer than "new", so overwriting without cutting the file would leave a
    // visible tail.
    WriteText(dir / "Downloads/a.txt", "old contents that are longer");
    bool ok = false;
    UnzipFile(zip, dir / "Downloads/", [&](_QNZipArchive* reader) {
        ok = true;
        // The names are expected in the order in which they were written to the archive, not
        // sorted.
        EXPECT_EQ(reader->GetEntryNames(), (std::vector<std::string>{"big.bin", "a.txt"}));
    }, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ReadText(dir / "Downloads/big.bin"), big);
    EXPECT_EQ(ReadText(dir / "Downloads/a.txt"), "new");
}

// What stands in the destination or beside it never carries the unpacking elsewhere, and a bomb
// stops at the bound.
TEST(ZipArchive, LinksInTheDestinationAndBombsFailCleanly)
{
    // An archive, the limit on its unpacked size and an optional link that waits in Downloads
    // before the unpacking starts.
    struct Case
    {
        const char* name;
        std::vector<ZipEntry> entries;
        uint64_t bound;
        const char* link;  // made in Downloads, pointing at the folder "outside"
        bool succeeds;
    };
    // The bound is inclusive: exactly 1 MiB of zeros passes, while 1 byte plus 2 MiB against the
    // same bound fails. A link in the place of an entry's folder or file makes the archive fail,
    // but one under the staging name does not hinder success.
    const Case cases[] = {
        {"folder link", {{"sub/", ""}, {"sub/c.txt", "C"}}, _QNZipArchive::kMaxUnpackedBytes, "sub", false},
        {"file link", {{"a.txt", "A"}}, _QNZipArchive::kMaxUnpackedBytes, "a.txt", false},
        {"staging link", {{"a.txt", "A"}}, _QNZipArchive::kMaxUnpackedBytes, ".unpacking-pack.zip", true},
        {"bomb", {{"a.txt", "A"}, {"zeros.bin", std::string(2u << 20, '\0')}}, 1u << 20, nullptr, false},
        {"at the bound", {{"zeros.bin", std::string(1u << 20, '\0')}}, 1u << 20, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string zip = dir / "pack.zip";
        WriteZip(zip, c.entries);
        fs::create_directories(dir.Path() / "Downloads");
        fs::create_directories(dir.Path() / "outside");
        WriteText(dir / "outside/keep.txt", "keep");
        if (c.link)
            fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "Downloads" / c.link);
        int successes = 0, failures = 0;
        UnzipFile(zip, dir / "Downloads/", [&](_QNZipArchive*) { ++successes; }, [&](_QNZipArchive*) { ++failures; },
                  c.bound);
        EXPECT_EQ(successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(failures, c.succeeds ? 0 : 1);
        std::vector<std::string> outside;
        for (const auto& entry : fs::directory_iterator(dir.Path() / "outside"))
            outside.push_back(entry.path().filename().string());
        // Whatever the outcome, the folder behind the link must hold just the file that was put
        // there.
        EXPECT_EQ(outside, std::vector<std::string>{"keep.txt"});
        // After a failure the link made above is the sole thing allowed in Downloads; with no
        // link, as in the "bomb" case, the folder must be empty.
        if (!c.succeeds)
        {
            for (const auto& entry : fs::directory_iterator(dir.Path() / "Downloads"))
                EXPECT_TRUE(c.link && entry.path().filename() == c.link) << entry.path();
        }
    }
}

// Puts each kind of hostile file in the archive's place. The time limit turns an open or read that
// would block forever into a test failure.
TEST(ZipArchive, ArchiveThatIsNoFileFailsAtOnce)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "Downloads");
    for (Hostile kind : kEveryHostile)
    {
        SCOPED_TRACE(HostileName(kind));
        ASSERT_TRUE(MakeHostile(dir / "pack.zip", kind));
        bool failed = false;
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] {
            UnzipFile(dir / "pack.zip", dir / "Downloads/", nullptr, [&](_QNZipArchive*) { failed = true; });
        }));
        EXPECT_TRUE(failed);
    }
}

// Damages a valid archive in different ways; each must report failure and leave Downloads empty,
// which also lets the cases share one folder.
TEST(ZipArchive, DamagedArchivesFailAndInstallNothing)
{
    TempDir dir;
    const std::string zip = dir / "pack.zip";
    std::string data(50000, 'q');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 + (i >> 5));
    WriteZip(zip, {{"a.txt", "first"}, {"data.bin", data}});
    const std::string whole = ReadText(zip);
    fs::create_directories(dir.Path() / "Downloads");

    struct Damage
    {
        const char* name;
        std::string bytes;
    };
    std::string flipped = whole;
    flipped[flipped.size() / 2] ^= 0x55; // inside the second entry's compressed data
    // Half the file lacks the central directory, which a zip keeps at its end. The flipped byte
    // leaves that directory whole, so the damage shows only once the data is unpacked, after the
    // intact a.txt.
    const Damage damages[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"not a zip", "PK but not really"},
        {"corrupt data", flipped},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        WriteText(zip, d.bytes);
        bool failed = false;
        UnzipFile(zip, dir / "Downloads/", nullptr, [&](_QNZipArchive*) { failed = true; });
        EXPECT_TRUE(failed);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "Downloads"));
    }
}
} // namespace
