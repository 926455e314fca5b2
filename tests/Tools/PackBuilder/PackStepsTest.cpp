/*
 * Checks that packing in steps, one zip-only run for each pack and then one run that lists them,
 * leaves the same files as a single run doing everything. The fixture writes two small source
 * packs into a scratch folder, and Options() points a run at a named build folder beside them, so
 * builds share their sources but not their outputs. Files() reads a build folder into a map of
 * path to bytes, which lets two builds be compared whole.
 */
#include "PackBuilder.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The build zips each pack in a step of its own, then writes the lists from the zips.
class PackSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty root the paths below would be relative and land in the working directory.
        // A fatal failure here also keeps the test body from running.
        ASSERT_FALSE(root.empty());
        WriteFile(root / "art/atlas~1x~phone.png", std::string(5000, 'p'));
        WriteFile(root / "art/atlas~1x~phone.xml", "<TextureAtlas/>");
        WriteFile(root / "sounds/click.ogg", "OggS");
    }

    // Every file below the folder by its relative path, with its bytes.
    static std::map<std::string, std::string> Files(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
        return files;
    }

    packbuilder::Options Options(const std::string& build) const
    {
        packbuilder::Options options;
        options.version = 2;
        options.mirror = (root / build / "mirror").string();
        options.assets = (root / build / "assets").string();
        options.suffixes = {"~1x~ar169~phone", "~2x~ar43~tablet"};
        options.packs = {{"art", (root / "art").string()}, {"sounds", (root / "sounds").string()}};
        return options;
    }

    ScratchFolder scratch{"packsteps"};
    // Must stay below scratch: members are initialised in the order they are declared, and this
    // one copies the path of the folder scratch makes.
    const fs::path root = scratch.Path();
};

TEST_F(PackSteps, ZippingEachPackAloneThenListingThemGivesTheBytesOfOneRun)
{
    std::vector<packbuilder::Pack> packs;
    std::string error;
    ASSERT_TRUE(packbuilder::Build(Options("whole"), packs, error)) << error;

    for (const auto& pack : Options("steps").packs)
    {
        packbuilder::Options zip = Options("steps");
        // A zip-only run is given no assets folder, and the count of two files below proves that
        // it wrote nothing but its zip.
        zip.assets.clear();
        zip.packs = {pack};
        zip.zipOnly = true;
        ASSERT_TRUE(packbuilder::Build(zip, packs, error)) << error;
    }
    std::map<std::string, std::string> zipped = Files(root / "steps");
    ASSERT_EQ(zipped.size(), 2u) << "the zips alone";
    EXPECT_TRUE(zipped.count("mirror/v2/art.zip") && zipped.count("mirror/v2/sounds.zip"));

    // Same build folder as the zip runs, since this run has to find their zips in the mirror. Both
    // packs are listed again.
    packbuilder::Options lists = Options("steps");
    lists.zipped = true;
    ASSERT_TRUE(packbuilder::Build(lists, packs, error)) << error;
    const std::map<std::string, std::string> whole = Files(root / "whole");
    EXPECT_EQ(Files(root / "steps"), whole);
    EXPECT_TRUE(whole.count("assets/packlist~2x~ar43~tablet.xml") && whole.count("assets/click.ogg"));
}

TEST_F(PackSteps, ListingAPackThatWasNotZippedFailsNamingIt)
{
    packbuilder::Options lists = Options("steps");
    lists.zipped = true;
    std::vector<packbuilder::Pack> packs;
    std::string error;
    EXPECT_FALSE(packbuilder::Build(lists, packs, error));
    EXPECT_NE(error.find("pack \"art\" was not zipped"), std::string::npos) << error;
    // The failure has to come before anything is written to the assets folder.
    EXPECT_FALSE(fs::exists(root / "steps/assets"));
}

}  // namespace
