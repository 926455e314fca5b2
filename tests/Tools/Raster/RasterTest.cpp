/*
 * Tests the driver that turns SVG art into pictures for each device and scale, without running a
 * real renderer. SetUp() puts two small shell scripts in the scratch folder that log their
 * arguments and write dummy output files. Draw() runs the driver with them and hands back the
 * logged calls. The tests therefore judge sizes, crops and cache hits from the command lines, and
 * look in the output folder only for which files exist.
 */
#include "RunCommand.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stand-ins for rsvg-convert and convert: each notes its arguments in calls.log and writes the files
// it is asked for.
const char* kStandIns = R"(cat > "$work/rsvg" <<'EOF'
#!/bin/sh
echo "rsvg $*" >> "$(dirname "$0")/calls.log"
while [ $# -gt 0 ]; do [ "$1" = --output ] && echo picture > "$2"; shift; done
EOF
cat > "$work/convert" <<'EOF'
#!/bin/sh
echo "convert $*" >> "$(dirname "$0")/calls.log"
while [ $# -gt 0 ]; do [ "$1" = -write ] && echo jpeg > "$2"; shift; done
EOF
chmod +x "$work/rsvg" "$work/convert"
)";

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

class Raster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(work.empty());
        ASSERT_EQ(RunScript("work='" + work.string() + "'\n" + kStandIns).status, 0);
    }

    // Runs the driver with the stand-ins and a cache of this test's own; the renderer's calls.
    CommandResult Draw(const std::string& arguments, std::vector<std::string>& calls)
    {
        fs::remove(work / "calls.log");
        CommandResult result = RunScript(std::string(VELMORA_RASTER) + " " + arguments + " --cache " + Quoted(work / "cache") +
                                         " --rsvg " + Quoted(work / "rsvg"));
        calls.clear();
        // When nothing was drawn there is no log. The stream then fails to open, the loop reads no
        // line and calls stays empty, which is how the tests see a cache hit.
        std::ifstream log(work / "calls.log");
        for (std::string line; std::getline(log, line);)
            calls.push_back(line);
        return result;
    }

    void WriteSvg(const std::string& name, const std::string& text) { WriteFile(work / name, text); }

    ScratchFolder scratch{"raster"};
    // Declared after scratch, whose constructor makes the folder this path names.
    const fs::path work = scratch.Path();
};

// Sizes follow the natural-size rule: logical size x scale, x 1.29375 more on phones (kept to six
// places), rounded half up, at least one pixel.
TEST_F(Raster, DrawsEveryVariantAtItsNaturalSize)
{
    // Worked sizes for 100 by 50 on phones: at scale 1, 129.375 by 64.6875 gives 129 by 65, and at
    // scale 3, 388.125 by 194.0625 gives 388 by 194. A phone ratio of 2:3.8873239 multiplies this
    // by about 0.5145, so 100 becomes 66.56 and is drawn 67 wide. The speck of 0.2 would round to
    // 0 at scale 1 and is raised to 1.
    const struct
    {
        const char* name;
        const char* file;
        const char* root;
        const char* options;
        std::vector<std::string> sizes;  // "W H" of each rendering, in the order drawn
        std::vector<std::string> pictures;
    } cases[] = {
        {"tablets and phones", "art.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">", "",
         {"100 50", "200 100", "300 150", "129 65", "259 129", "388 194"},
         {"art~1x~tablet", "art~2x~tablet", "art~3x~tablet", "art~1x~phone", "art~2x~phone", "art~3x~phone"}},
        {"px units, a tag over lines, a stroke width first", "art.svg",
         "<?xml version=\"1.0\"?>\n<svg stroke-width=\"3\"\n  width=\"10px\"\theight=\"20px\" viewBox=\"0 0 10 20\">", "",
         {"10 20", "20 40", "30 60", "13 26", "26 52", "39 78"},
         {"art~1x~tablet", "art~2x~tablet", "art~3x~tablet", "art~1x~phone", "art~2x~phone", "art~3x~phone"}},
        {"one device's art", "art~phone.svg", "<svg width=\"100\" height=\"50\">", "",
         {"129 65", "259 129", "388 194"},
         {"art~1x~phone", "art~2x~phone", "art~3x~phone"}},
        {"a speck keeps a pixel", "dot.svg", "<svg width=\"0.2\" height=\"0.2\">", "",
         {"1 1", "1 1", "1 1", "1 1", "1 1", "1 1"},
         {"dot~1x~tablet", "dot~2x~tablet", "dot~3x~tablet", "dot~1x~phone", "dot~2x~phone", "dot~3x~phone"}},
        {"smaller on phones by a ratio", "chest.svg", "<svg width=\"100\" height=\"50\">", "--phone-ratio 2:3.8873239",
         {"100 50", "200 100", "300 150", "67 33", "133 67", "200 100"},
         {"chest~1x~tablet", "chest~2x~tablet", "chest~3x~tablet", "chest~1x~phone", "chest~2x~phone", "chest~3x~phone"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied so that the listing below holds this case's pictures alone. The cache is kept,
        // yet each case expects all its renderings, so new content under the reused name art.svg
        // must not be taken for the old.
        fs::remove_all(work / "out");
        WriteSvg(c.file, c.root);
        std::vector<std::string> calls;
        const CommandResult result =
            Draw("svg --dir " + Quoted(work / "out") + " " + c.options + " " + Quoted(work / c.file), calls);
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(calls.size(), c.sizes.size());
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            std::istringstream words(c.sizes[i]);
            std::string w, h;
            words >> w >> h;
            // The space after the height stops a prefix from matching: "--height 5" would
            // otherwise be found in "--height 50".
            EXPECT_NE(calls[i].find("--width " + w + " --height " + h + " "), std::string::npos) << calls[i];
        }
        std::vector<std::string> made;
        for (const auto& entry : fs::directory_iterator(work / "out"))
            made.push_back(entry.path().stem().string());
        // A directory is read in no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(made.begin(), made.end());
        std::vector<std::string> expected = c.pictures;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(made, expected) << "the pictures, and nothing beside them";
    }
}

// Phone art gives three renderings for each SVG, drawn one file after the other. Index 2 is
// therefore the first roll at scale 3 (10 * 3 * 1.29375 = 38.8, so 39) and index 3 the second roll
// at scale 1 (30 * 1.29375 = 38.8, so 39 as well), told apart by their heights.
TEST_F(Raster, AStepOfSeveralSvgsDrawsEachOnesPictures)
{
    WriteSvg("roll_0~phone.svg", "<svg width=\"10\" height=\"20\">");
    WriteSvg("roll_1~phone.svg", "<svg width=\"30\" height=\"10\">");
    std::vector<std::string> calls;
    const CommandResult result = Draw("svg --dir " + Quoted(work / "out") + " " + Quoted(work / "roll_0~phone.svg") + " " +
                                          Quoted(work / "roll_1~phone.svg"),
                                      calls);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_NE(calls[2].find("--width 39 --height 78 "), std::string::npos) << calls[2];
    EXPECT_NE(calls[3].find("--width 39 --height 13 "), std::string::npos) << calls[3];
    for (const char* picture : {"roll_0~3x~phone.png", "roll_1~1x~phone.png"})
        EXPECT_TRUE(fs::exists(work / "out" / picture)) << picture;
}

// A percentage is no usable size even though it starts with digits. The empty call list shows that
// the driver gives up before it starts the renderer.
TEST_F(Raster, ArtWithoutANumericSizeFailsAndDrawsNothing)
{
    WriteSvg("bad.svg", "<svg width=\"100%\" height=\"50\">");
    std::vector<std::string> calls;
    const CommandResult result = Draw("svg --dir " + Quoted(work / "out") + " " + Quoted(work / "bad.svg"), calls);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("has no numeric width and height"), std::string::npos) << result.err;
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(work / "out/bad~1x~tablet.png"));
}

// Every aspect class of a device shares the screen's height: one rendering, one crop of it each.
TEST_F(Raster, ABackgroundIsRenderedOnceAndCroppedPerAspect)
{
    // Art four times as wide as high: rendered 828 high it is 3312 wide, enough for the widest
    // crop of 1793.
    WriteSvg("menu.svg", "<svg width=\"4000\" height=\"1000\">");
    std::vector<std::string> calls;
    const CommandResult result = Draw("background --convert " + Quoted(work / "convert") + " --device phone --scale 2 --dir " +
                                          Quoted(work / "out") + " " + Quoted(work / "menu.svg"),
                                      calls);
    ASSERT_EQ(result.status, 0) << result.err;
    // One call to the renderer and one to convert, which writes all three crops.
    ASSERT_EQ(calls.size(), 2u);
    // The format follows the height directly, so no width is passed and the renderer is left to
    // derive it.
    EXPECT_NE(calls[0].find("rsvg --height 828 --format png"), std::string::npos) << calls[0];
    for (const char* crop : {"-crop 1472x828+0+0", "-crop 1703x828+0+0", "-crop 1793x828+0+0"})
        EXPECT_NE(calls[1].find(crop), std::string::npos) << calls[1];
    for (const char* aspect : {"ar169", "ar1859", "ar1959"})
        EXPECT_TRUE(fs::exists(work / "out" / ("menu~" + std::string(aspect) + "~2x~phone.jpg"))) << aspect;
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "out"), fs::directory_iterator()), 3)
        << "no rendering left behind";
}

// Two build folders share one cache. Each run maps @B to its own folder, and the differing paths
// must not make the second run draw again, though its pictures must still appear there.
TEST_F(Raster, AnotherBuildFolderOfTheSameArtDrawsNothing)
{
    WriteSvg("art.svg", "<svg width=\"10\" height=\"10\">");
    // The art drawn into the images of build folder b, with more options.
    auto drawIn = [&](const std::string& b, const std::string& options, std::vector<std::string>& calls) {
        // The options are joined straight onto the folder before them, so text passed in needs a
        // leading space.
        return Draw("svg --root @B=" + Quoted(work / b) + " --dir " + Quoted(work / b / "images") + options + " " +
                        Quoted(work / "art.svg"),
                    calls)
            .status;
    };
    std::vector<std::string> calls;
    ASSERT_EQ(drawIn("b1", "", calls), 0);
    EXPECT_EQ(calls.size(), 6u);
    ASSERT_EQ(drawIn("b2", "", calls), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(fs::exists(work / "b2/images/art~3x~phone.png"));
    // Another variant option is another step.
    ASSERT_EQ(drawIn("b2", " --phone-ratio 1:2", calls), 0);
    // The changed ratio misses the cache for all six pictures, including the tablet ones whose
    // sizes it leaves alone.
    EXPECT_EQ(calls.size(), 6u);
}

}  // namespace
