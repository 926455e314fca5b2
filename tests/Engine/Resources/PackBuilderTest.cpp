/*
 * Builds resource packs from small temporary folders and checks the result on disk: zips, pack
 * lists, version answers and loose copies in the assets folder. The first test follows one good
 * build through to unpacking a zip and building again; the second feeds in sets of packs that must
 * be refused with an error text. Each build takes its input from an options value and hands back
 * the packs and the error through output arguments.
 */
#include "PackBuilder.h"
#include "QNZipArchive.h"
#include "TestSupport.h"

#include <filesystem>

namespace
{
using namespace testsupport;
namespace fs = std::filesystem;

void MakeFolder(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    fs::create_directories(folder);
    for (const auto& [name, text] : files)
        WriteText((folder / name).string(), text);
}

TEST(PackBuilder, BuildsZipsListsAndVersionAnswers)
{
    TempDir dir;
    MakeFolder(dir.Path() / "settings", {{"hosts.xml", "<h/>"}, {"sources.xml", "<s/>"}, {".hidden", "x"}});
    MakeFolder(dir.Path() / "loc", {{"locale_en.xml", "<t/>"}});
    packbuilder::Options options;
    options.version = 3;
    options.mirror = dir / "mirror";
    options.assets = dir / "assets";
    options.suffixes = {"~2x~ar169~phone"};
    options.packs = {{"settings", dir / "settings"}, {"game_localization", dir / "loc"}};
    std::vector<packbuilder::Pack> packs;
    std::string error;
    ASSERT_TRUE(packbuilder::Build(options, packs, error)) << error;

    const std::string list = ReadText(dir / "mirror/v3/packlist~2x~ar169~phone.xml");
    EXPECT_EQ(list, ReadText(dir / "assets/packlist~2x~ar169~phone.xml"));
    EXPECT_NE(list.find("<packlist version=\"3\">"), std::string::npos);
    // Packs in name order, each with its archive digest and size, files with their digests.
    const packbuilder::Pack& settings = packs[0];
    // Three files went in and two are listed, because .hidden is left out. The check is fatal
    // since files[0] is read next.
    ASSERT_EQ(settings.files.size(), 2u);
    EXPECT_EQ(settings.files[0].md5, packbuilder::Md5OfFile(dir / "settings/hosts.xml"));
    EXPECT_EQ(settings.archiveMd5, packbuilder::Md5OfFile(dir / "mirror/v3/settings.zip"));
    EXPECT_EQ(settings.archiveSize, fs::file_size(dir / "mirror/v3/settings.zip"));
    const std::string entry = "<pack name=\"settings\" file=\"settings.zip\" hash=\"" + settings.archiveMd5 +
                              "\" size=\"" + std::to_string(settings.archiveSize) + "\">";
    EXPECT_NE(list.find(entry), std::string::npos);
    EXPECT_NE(list.find("<file name=\"hosts.xml\" hash=\"" + settings.files[0].md5 + "\" />"), std::string::npos);
    // The list puts game_localization first although settings was given first and is packs[0]. The
    // quotes in the second search make it match the exact name and not settings.zip.
    EXPECT_LT(list.find("game_localization"), list.find("\"settings\""));
    EXPECT_EQ(list.find(".hidden"), std::string::npos);
    // Every version from 0 up to the one built gets an answer file, and all of them name the
    // newest, 3.
    for (int v = 0; v <= 3; ++v)
        EXPECT_EQ(ReadText(dir / ("mirror/version_" + std::to_string(v) + ".txt")), "3\n");
    EXPECT_EQ(ReadText(dir / "assets/hosts.xml"), "<h/>");

    // The zip holds exactly the files, and the same inputs give the same bytes.
    fs::create_directories(dir.Path() / "out");
    // Set by the completion callback and checked right after the call with no pumping, so the
    // callback has to run before UnzipFile returns.
    bool unpacked = false;
    UnzipFile(dir / "mirror/v3/settings.zip", dir / "out/", [&](_QNZipArchive*) { unpacked = true; }, nullptr);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(ReadText(dir / "out/sources.xml"), "<s/>");
    // Only the version changes, so an equal digest shows that the archive's bytes depend on
    // neither the version nor the time of the build.
    options.version = 4;
    std::vector<packbuilder::Pack> again;
    ASSERT_TRUE(packbuilder::Build(options, again, error)) << error;
    EXPECT_EQ(again[0].archiveMd5, settings.archiveMd5);
}

TEST(PackBuilder, RefusesAmbiguousOrUnsafePacks)
{
    struct Case
    {
        const char* name;
        // Each pack is its name with a list of file names and their texts.
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> packs;
    };
    // The first three cases clash across packs: button.png is contained in big_button.png, sound
    // begins sounds.xml, and a.xml appears twice. The last two fail on a single name.
    const Case cases[] = {
        {"a name inside another pack's name", {{"one", {{"button.png", "a"}}}, {"two", {{"big_button.png", "b"}}}}},
        {"a shared prefix", {{"one", {{"sound", "a"}}}, {"two", {{"sounds.xml", "b"}}}}},
        {"one file in two packs", {{"one", {{"a.xml", "a"}}}, {"two", {{"a.xml", "b"}}}}},
        {"a backslash in a file name", {{"one", {{"a\\b.xml", "a"}}}}},
        {"an unsafe pack name", {{"..", {{"a.xml", "a"}}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        packbuilder::Options options;
        options.mirror = dir / "mirror";
        options.suffixes = {"~~~"};
        int n = 0;
        for (const auto& [pack, files] : c.packs)
        {
            // Source folders are numbered src0, src1 and so on instead of taking the pack's name,
            // as ".." would lead out of the temporary folder.
            const fs::path folder = dir.Path() / ("src" + std::to_string(n++));
            MakeFolder(folder, files);
            options.packs.emplace_back(pack, folder.string());
        }
        std::vector<packbuilder::Pack> packs;
        std::string error;
        EXPECT_FALSE(packbuilder::Build(options, packs, error));
        EXPECT_FALSE(error.empty());
    }
    // The same names within one pack are fine.
    TempDir dir;
    MakeFolder(dir.Path() / "one", {{"button.png", "a"}, {"big_button.png", "b"}});
    packbuilder::Options options;
    options.mirror = dir / "mirror";
    // The same two names were refused above when split between packs; here they share one, so
    // neither can be mistaken for another pack's file.
    options.packs = {{"one", dir / "one"}};
    std::vector<packbuilder::Pack> packs;
    std::string error;
    EXPECT_TRUE(packbuilder::Build(options, packs, error)) << error;
}
} // namespace
