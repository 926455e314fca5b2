#include "ImageCodec.h"
#include "RunCommand.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A w x h picture, opaque inside the rectangle (x, y, rw, rh) and transparent around it.
void WriteSprite(const fs::path& path, int w, int h, int x, int y, int rw, int rh)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int row = y; row < y + rh; ++row)
        for (int col = x; col < x + rw; ++col)
            rgba[(static_cast<std::size_t>(row) * w + col) * 4 + 3] = 255;
    ASSERT_TRUE(ImageCodec::WritePng(path.string(), rgba.data(), w, h));
}

// The skeletal text atlas beside a page: regions named without ".png", their untrimmed size, and
// offsets counted from the bottom of the original picture; a turned region gives its upright size.
TEST(TextAtlas, GivesEachRegionItsTrimAndTurnCountedFromTheBottom)
{
    ScratchFolder scratch("textatlas");
    const fs::path work = scratch.Path();
    ASSERT_FALSE(work.empty());
    WriteSprite(work / "tall.png", 4, 10, 0, 0, 4, 10);   // turned: taller than wide
    WriteSprite(work / "framed.png", 8, 6, 2, 1, 4, 3);   // 2 left, 1 above, 2 right, 2 below
    const CommandResult result =
        RunScript(std::string(VELMORA_ATLAS) + " --out '" + work.string() + "' --name page --suffix '~1x' --rotate --text-atlas '" +
                  (work / "page.atlas").string() + "' '" + (work / "tall.png").string() + "=tall.png' '" +
                  (work / "framed.png").string() + "=framed.png'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string atlas = ReadFile(work / "page.atlas");

    EXPECT_EQ(atlas.rfind("page~1x.png\nsize: ", 0), 0u) << atlas;
    EXPECT_NE(atlas.find("\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nframed\n  rotate: false\n  xy: "),
              std::string::npos)
        << atlas;
    EXPECT_NE(atlas.find("\n  size: 4, 3\n  orig: 8, 6\n  offset: 2, 2\n  index: -1\ntall\n  rotate: true\n  xy: "),
              std::string::npos)
        << atlas;
    EXPECT_NE(atlas.find("\n  size: 4, 10\n  orig: 4, 10\n  offset: 0, 0\n  index: -1\n"), std::string::npos) << atlas;
}

}  // namespace
