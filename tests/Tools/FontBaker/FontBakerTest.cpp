#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace {

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Baking again gives the same bytes as the build's own bake: pages, atlas documents, glyph document.
TEST(FontBaker, OutputIsReproducible)
{
    // A folder of this run's own: another build tree may bake at the same time.
    std::string folder = ::testing::TempDir() + "/fontbaker_again_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::filesystem::path out = folder;
    const std::string fonts = "/usr/share/fonts/truetype";
    std::string command = std::string(VELMORA_FONTBAKER) + " --out '" + out.string() + "' --glyphs '" +
                                (out / "ui_glyph_data.xml").string() + "' --regular " + fonts +
                                "/dejavu/DejaVuSans.ttf --bold " + fonts + "/dejavu/DejaVuSans-Bold.ttf --display " + fonts +
                                "/dejavu/DejaVuSerif-Bold.ttf --emoji " + fonts +
                                "/noto/NotoColorEmoji.ttf";
    // The texts the build bakes for.
    for (const auto& table : std::filesystem::directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/Resources/localization"))
        if (table.path().filename().string().starts_with("locale_") && table.path().extension() == ".xml")
            command += " --text '" + table.path().string() + "'";
    command += " --emoji-text '" + std::string(VELMORA_SOURCE_DIR) + "/Resources/cards/emoji_categories.txt'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_FONT_PACK))
    {
        const std::filesystem::path again = out / entry.path().filename();
        ASSERT_TRUE(std::filesystem::exists(again)) << again;
        EXPECT_TRUE(Read(entry.path()) == Read(again)) << entry.path().filename();
        ++compared;
    }
    EXPECT_EQ(compared, 24);  // text, outline, display and emoji pages and documents at three scales
    const char* assets = std::getenv("VELMORA_ASSET_DIR");
    ASSERT_NE(assets, nullptr);
    std::string built = Read(std::filesystem::path(assets) / "ui_glyph_data.xml");
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(built == Read(out / "ui_glyph_data.xml"));
    std::filesystem::remove_all(out);
}

}  // namespace
