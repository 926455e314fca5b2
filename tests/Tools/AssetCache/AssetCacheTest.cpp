/*
 * Tests a build cache that keeps a step's outputs under a key made from its words, tools, inputs
 * and output names. Run either copies a stored entry into the step's build folder or runs the
 * command and stores what it wrote, while Fetch only tries the copy. The fixture puts one cache,
 * one source folder and several build folders into a scratch folder, so steps that differ only in
 * build folder should share an entry. Most of its tests tell a hit from a miss by a counter that
 * the command raises.
 */
#include "AssetCache.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

TEST(AssetCacheNormalise, ReplacesRootsAtNameBoundariesLongestFirst)
{
    // The shorter root is listed first on purpose: replaced in this order, the build path would
    // come out as "@S/build/test/..." and not "@B/...".
    const std::vector<std::pair<std::string, std::string>> roots{{"@S", "/src/tree"}, {"@B", "/src/tree/build/test"}};
    // The --dir case shows that a root is found inside a word too. In "/src/tree-old" and
    // "/src/treehouse" the name goes on after the root, so they must stay as they are.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"/src/tree/Resources/a.svg", "@S/Resources/a.svg"},
        {"/src/tree/build/test/share/a~1x~phone.png=a.png", "@B/share/a~1x~phone.png=a.png"},
        {"/src/tree", "@S"},
        {"--dir=/src/tree/build/test", "--dir=@B"},
        {"/src/tree-old/a.svg", "/src/tree-old/a.svg"},
        {"/src/treehouse", "/src/treehouse"},
        {"/usr/bin/rsvg-convert", "/usr/bin/rsvg-convert"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assetcache::Normalise(c.text, roots), c.expected) << c.text;
}

// A scratch folder with a cache, a "source tree" and "build folders" in it.
class AssetCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty root the paths would be relative to the working directory, and
        // WriteSources deletes a folder. A fatal failure here keeps the test body from running.
        ASSERT_FALSE(root.empty());
        WriteSources();
    }
    // Also called between cases to undo their edits; removing the pack folder first drops files
    // that a case added to it.
    void WriteSources()
    {
        WriteFile(root / "src/in.svg", "<svg width=\"4\" height=\"4\"/>");
        fs::remove_all(root / "src/pack");
        WriteFile(root / "src/pack/a.txt", "a");
        WriteFile(root / "tool.id", "program rsvg-convert 2.54\n");
    }
    // The step of a build folder: one input, an input folder, a tool, two outputs.
    assetcache::Step StepIn(const std::string& build) const
    {
        assetcache::Step step;
        step.cache = (root / "cache").string();
        // The build folder enters the step only through @B, the last word and the outputs. With
        // the roots replaced, b1 and b2 both give "@B/out", which is what lets them share a key.
        step.roots = {{"@S", (root / "src").string()}, {"@B", (root / build).string()}};
        step.words = {"draw", "--scale", "2", (root / build / "out").string()};
        step.tools = {(root / "tool.id").string()};
        step.inputs = {(root / "src/in.svg").string()};
        step.inputFolders = {(root / "src/pack").string()};
        step.outputs = {(root / build / "out/a.png").string(), (root / build / "out/b.xml").string()};
        return step;
    }

    // Runs the step; `made` counts the runs of its command, which writes both outputs.
    int RunStep(const assetcache::Step& step, int& made, const std::string& bytes = "picture")
    {
        // The bytes reach the disk only if the command runs, so a second call with other bytes
        // shows whether the outputs were copied or made.
        return assetcache::Run(step, "test", [&] {
            ++made;
            WriteFile(step.outputs[0], bytes);
            WriteFile(step.outputs[1], "<xml/>");
            return 0;
        });
    }

    fs::path Entry(const assetcache::Step& step)
    {
        // Follows the cache's layout: a key starting with "ab" lies in cache/v1/ab under its full
        // name. Key reads the input files, so call this while they still hold what they held when
        // the entry was stored.
        std::string error;
        const std::string key = assetcache::Key(step, error);
        return root / "cache/v1" / key.substr(0, 2) / key;
    }

    // Must stay above root, which is initialised from it: members are set up in the order they are
    // declared.
    ScratchFolder scratch{"assetcache"};
    const fs::path root = scratch.Path();
};

TEST_F(AssetCache, TheKeyCoversWhatShapesTheOutputsAndNotWhereTheBuildFolderIs)
{
    std::string error;
    const std::string key = assetcache::Key(StepIn("b1"), error);
    // A failed Key returns an empty string, and two failures would compare equal below, so the
    // length is checked first.
    ASSERT_EQ(key.size(), 64u) << error;
    EXPECT_EQ(assetcache::Key(StepIn("b2"), error), key) << "another build folder of the same tree";

    // The words split otherwise join with spaces to the same text as before, so the key has to
    // mark where a word ends. The added c.txt is empty, so its name alone must change the key.
    const struct
    {
        const char* change;
        std::function<void(assetcache::Step&)> apply;
    } cases[] = {
        {"an argument", [](assetcache::Step& s) { s.words[2] = "3"; }},
        {"arguments split otherwise", [](assetcache::Step& s) { s.words = {"draw --scale", "2", s.words[3]}; }},
        {"an input's bytes", [&](assetcache::Step&) { WriteFile(root / "src/in.svg", "<svg width=\"5\" height=\"4\"/>"); }},
        {"a file of an input folder", [&](assetcache::Step&) { WriteFile(root / "src/pack/a.txt", "b"); }},
        {"a file added to an input folder", [&](assetcache::Step&) { WriteFile(root / "src/pack/c.txt", ""); }},
        {"the tool", [&](assetcache::Step&) { WriteFile(root / "tool.id", "program rsvg-convert 2.56\n"); }},
        {"an output's name", [](assetcache::Step& s) { s.outputs[1] += "2"; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        // Restores the files first, so that each key differs from the original by one change only.
        WriteSources();
        assetcache::Step step = StepIn("b1");
        c.apply(step);
        const std::string changed = assetcache::Key(step, error);
        EXPECT_EQ(changed.size(), 64u) << error;
        EXPECT_NE(changed, key);
    }

    // An input that cannot be read must give no key at all, with an error that names the file; a
    // key without it could match a wrong entry.
    assetcache::Step missing = StepIn("b1");
    missing.inputs.push_back((root / "src/gone.svg").string());
    EXPECT_EQ(assetcache::Key(missing, error), "");
    EXPECT_NE(error.find("gone.svg"), std::string::npos) << error;
}

TEST_F(AssetCache, AnotherBuildFolderCopiesWhatTheFirstMade)
{
    int made = 0;
    ASSERT_EQ(RunStep(StepIn("b1"), made), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ReadFile(root / "b1/out/a.png"), "picture");

    ASSERT_EQ(RunStep(StepIn("b2"), made, "made again"), 0);
    EXPECT_EQ(made, 1) << "a hit runs nothing";
    EXPECT_EQ(ReadFile(root / "b2/out/a.png"), "picture");
    EXPECT_EQ(ReadFile(root / "b2/out/b.xml"), "<xml/>");

    // Outputs that hold the entry's bytes already are left as they are, their time too, so that what
    // depends on them stays done; another one is written again.
    const fs::file_time_type old = fs::last_write_time(root / "b2/out/a.png") - std::chrono::hours(1);
    // An hour back, so that a rewrite shows: a file written again just now could carry nearly the
    // same time as the first copy.
    fs::last_write_time(root / "b2/out/a.png", old);
    WriteFile(root / "b2/out/b.xml", "<edited/>");
    ASSERT_EQ(RunStep(StepIn("b2"), made), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fs::last_write_time(root / "b2/out/a.png"), old);
    EXPECT_EQ(ReadFile(root / "b2/out/b.xml"), "<xml/>");

    WriteFile(root / "src/in.svg", "<svg width=\"8\" height=\"4\"/>");
    ASSERT_EQ(RunStep(StepIn("b2"), made, "changed"), 0);
    EXPECT_EQ(made, 2) << "a changed input misses";
    EXPECT_EQ(ReadFile(root / "b2/out/a.png"), "changed");
}

TEST_F(AssetCache, ADamagedEntryIsNeverCopiedAndIsMadeAgain)
{
    // "pictura" is as long as "picture", so a check of sizes alone would miss it; "pict" changes
    // the length as well. The files of an entry are named by the index of their output.
    const struct
    {
        const char* damage;
        std::function<void(const fs::path&)> apply;
    } cases[] = {
        {"a byte changed", [](const fs::path& e) { WriteFile(e / "0", "pictura"); }},
        {"a file cut short", [](const fs::path& e) { WriteFile(e / "0", "pict"); }},
        {"a file missing", [](const fs::path& e) { fs::remove(e / "1"); }},
        {"a file short in the manifest",
         [](const fs::path& e) {
             // Drops the last line: the search starts at size - 2 to skip the final newline and
             // stops at the one before. "a\nb\nc\n" has 6 characters, the search from 4 finds 3,
             // and the first 4 are kept, "a\nb\n".
             std::string manifest = ReadFile(e / "manifest");
             WriteFile(e / "manifest", manifest.substr(0, manifest.rfind('\n', manifest.size() - 2) + 1));
         }},
        {"a garbled manifest", [](const fs::path& e) { WriteFile(e / "manifest", "velmora-build-cache 1\nseven\n"); }},
        {"no manifest", [](const fs::path& e) { fs::remove(e / "manifest"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        // Without this the entry repaired in the previous case would be a hit for b1, and the
        // counts below would be one short.
        for (const char* folder : {"cache", "b1", "b2", "b3"})
            fs::remove_all(root / folder);
        int made = 0;
        ASSERT_EQ(RunStep(StepIn("b1"), made), 0);
        c.apply(Entry(StepIn("b1")));

        // An output in place stays as it was when the entry fails its check.
        WriteFile(root / "b2/out/a.png", "older");
        std::string error;
        // When only file 1 is missing, file 0 is still good, yet a.png must not change: the whole
        // entry has to be checked before the first output is replaced.
        EXPECT_FALSE(assetcache::Fetch((root / "cache").string(), assetcache::Key(StepIn("b2"), error), StepIn("b2").outputs));
        EXPECT_EQ(ReadFile(root / "b2/out/a.png"), "older");

        ASSERT_EQ(RunStep(StepIn("b2"), made), 0);
        // One run for b1 and one for b2, whose entry was damaged; b3 below must add none.
        EXPECT_EQ(made, 2);
        EXPECT_EQ(ReadFile(root / "b2/out/a.png"), "picture");
        // The entry made again is whole: a third folder copies it.
        ASSERT_EQ(RunStep(StepIn("b3"), made), 0);
        EXPECT_EQ(made, 2);
        EXPECT_EQ(ReadFile(root / "b3/out/a.png"), "picture");
    }
}

TEST_F(AssetCache, AFailedStepStoresNothing)
{
    const assetcache::Step step = StepIn("b1");
    EXPECT_EQ(assetcache::Run(step, "test", [] { return 3; }), 3);
    // A command that succeeds without making every output fails the step.
    EXPECT_EQ(assetcache::Run(step, "test", [&] {
                  WriteFile(step.outputs[0], "picture");
                  return 0;
              }),
              1);
    EXPECT_FALSE(fs::exists(Entry(step)));
    // The a.png left by the second attempt must not pass for a finished step, and the failures
    // must not be remembered: the command runs once more.
    int made = 0;
    ASSERT_EQ(RunStep(step, made), 0);
    EXPECT_EQ(made, 1);
}

TEST_F(AssetCache, BuildsStoringOneKeyAtOnceLeaveOneWholeEntry)
{
    constexpr int kBuilds = 6;
    // Each thread writes only its own elements, so no lock is needed, and they are read after the
    // joins. A status starts at -1 so that a build that never reported is not taken for a success.
    std::vector<int> made(kBuilds, 0), status(kBuilds, -1);
    std::vector<std::thread> builds;
    for (int i = 0; i < kBuilds; ++i)
        builds.emplace_back([&, i] { status[i] = RunStep(StepIn("b" + std::to_string(i)), made[i]); });
    for (std::thread& build : builds)
        build.join();
    // The run counts are not checked, as they depend on timing: a build that starts late may
    // already find the entry.
    for (int i = 0; i < kBuilds; ++i)
    {
        EXPECT_EQ(status[i], 0);
        EXPECT_EQ(ReadFile(root / ("b" + std::to_string(i)) / "out/a.png"), "picture");
    }
    const fs::path entry = Entry(StepIn("b0"));
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "cache/v1/tmp"), fs::directory_iterator()), 0)
        << "no temporary folder left behind";
    std::string error;
    // No build used b9, so its outputs can only come from the entry, which must therefore be
    // whole.
    EXPECT_TRUE(assetcache::Fetch((root / "cache").string(), assetcache::Key(StepIn("b9"), error), StepIn("b9").outputs));
}

TEST(AssetCacheFolder, TheGivenFolderThenTheVariableThenTheUsersCacheFolder)
{
    // An empty variable counts as unset, and a relative XDG_CACHE_HOME is passed over for the home
    // folder. The first two sources are used as they are, the others get a subfolder. With nothing
    // to go by the result is empty.
    const struct
    {
        const char* given;
        const char* own;    // VELMORA_BUILD_CACHE
        const char* xdg;    // XDG_CACHE_HOME
        const char* home;
        const char* expected;
    } cases[] = {
        {"/given", "/own", "/xdg", "/home/me", "/given"},
        {"", "/own", "/xdg", "/home/me", "/own"},
        {"", "", "/xdg", "/home/me", "/xdg/velmora-build"},
        {"", nullptr, "relative", "/home/me", "/home/me/.cache/velmora-build"},
        {"", nullptr, nullptr, "/home/me", "/home/me/.cache/velmora-build"},
        {"", nullptr, nullptr, nullptr, ""},
    };
    // A null in the table removes the variable, which differs from setting it to an empty string;
    // setenv must not be given a null value.
    auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    // Copied into a string because the pointer from getenv may not outlive the setenv calls in the
    // loop.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : cases)
    {
        set("VELMORA_BUILD_CACHE", c.own);
        set("XDG_CACHE_HOME", c.xdg);
        set("HOME", c.home);
        // EXPECT and not ASSERT, as an early return would leave HOME changed for the tests that
        // follow in this process.
        EXPECT_EQ(assetcache::Folder(c.given), c.expected) << c.given << " " << (c.own ? c.own : "-");
    }
    unsetenv("VELMORA_BUILD_CACHE");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", home.c_str(), 1);
}

}  // namespace
