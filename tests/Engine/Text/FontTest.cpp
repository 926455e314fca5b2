#include "QNFont.h"
#include "QNTextureAtlas.h"
#include "QNResourcePack.h"
#include "QNTextureManager.h"
#include "TextFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> Ids(const _QNGlyphList& glyphs)
{
    std::vector<std::string> ids;
    for (const _QNGlyph* g : glyphs)
        ids.push_back(g ? g->id : "(null)");
    return ids;
}

struct BakedFonts : ::testing::Test
{
    TextScene scene{100, 100, true, 1};
    _QNFont* regular = nullptr;
    _QNFont* outline = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
        ASSERT_TRUE(scene.loaded);
        regular = FindFont("1");
        outline = FindFont("3");
        ASSERT_NE(regular, nullptr);
        ASSERT_NE(outline, nullptr);
        ASSERT_NE(FindFont("2"), nullptr);
        ASSERT_NE(FindFont("5"), nullptr);
    }
};

TEST_F(BakedFonts, TextsMapToGlyphsAsTheTreeDefinesThem)
{
    const std::string man = "\xF0\x9F\x91\xA8", woman = "\xF0\x9F\x91\xA9", girl = "\xF0\x9F\x91\xA7",
                      boy = "\xF0\x9F\x91\xA6", zwj = "\xE2\x80\x8D", thumbs = "\xF0\x9F\x91\x8D",
                      tone = "\xF0\x9F\x8F\xBD", cross = "\xE2\x9D\x8C";
    const std::string family = man + zwj + woman + zwj + girl + zwj + boy;
    struct Case
    {
        const char* what;
        _QNFont* font;
        std::string text;
        std::vector<std::string> ids;
    } cases[] = {
        {"a variation selector is ignored", regular, "A\xEF\xB8\x8F", {"A"}},
        {"a carriage return is skipped", regular, "a\r\nb", {"a", "\n", "b"}},
        {"a skin tone after a fixed-tone glyph is dropped", regular, thumbs + tone, {thumbs}},
        {"a defined joined family is one glyph", regular, family, {family}},
        {"an undefined family is its members without joiners", regular, man + zwj + man + zwj + man,
         {man, man, man}},
        {"an unknown code point is the cross in font 1", regular, "x\xE4\xB8\x80y", {"x", cross, "y"}},
        {"and nothing in font 3", outline, "x\xE4\xB8\x80y", {"x", "y"}},
        {"emoji are no part of the outline font", outline, thumbs, {}},
        // A sequence broken off after a node without a glyph resumes after the last glyph found.
        {"a broken sequence loses nothing", regular, man + zwj + woman + "x", {man, woman, "x"}},
        {"null", regular, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(c.font->GetGlyphs(c.text.c_str())), c.ids) << c.what;
    EXPECT_TRUE(regular->GetGlyphs(nullptr).empty());
}

TEST_F(BakedFonts, CanRenderNeedsATopLevelGlyphForEveryCodePoint)
{
    for (const char* name : {"1", "2", "3", "5"})
        EXPECT_TRUE(FindFont(name)->CanRender("\n")) << name;
    EXPECT_TRUE(regular->CanRender(""));
    EXPECT_FALSE(regular->CanRender(nullptr));
    EXPECT_FALSE(regular->CanRender("A\xEF\xB8\x8F"));
    EXPECT_TRUE(regular->CanRender("Zoë, Ёжик \xE2\x80\xA2 \xE2\x80\x94"));
    EXPECT_TRUE(regular->CanRender("\xF0\x9F\x91\x8D"));   // merged from the emoji font
    EXPECT_FALSE(outline->CanRender("\xF0\x9F\x91\x8D"));
}

TEST_F(BakedFonts, EveryLocaleTextRendersInTheRegularAndBoldFonts)
{
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/Resources/localization"))
    {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("locale_") || entry.path().extension() != ".xml")
            continue;  // the build bakes the locale tables alone
        TiXmlDocument document;
        ASSERT_TRUE(document.LoadFile(entry.path().c_str())) << entry.path();
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        {
            const char* text = e->GetText();
            if (!text)
                continue;
            ++checked;
            EXPECT_TRUE(FindFont("1")->CanRender(text)) << entry.path().filename() << ": " << text;
            EXPECT_TRUE(FindFont("2")->CanRender(text)) << entry.path().filename() << ": " << text;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(BakedFonts, TheEmojiFontIsMergedIntoTheTextFontsAndGivesTheirFallback)
{
    _QNFont* emoji = FindFont("5");
    const _QNGlyph* thumbs = emoji->FindGlyph(0x1F44D);
    ASSERT_NE(thumbs, nullptr);
    EXPECT_TRUE(thumbs->emoji);
    EXPECT_TRUE(thumbs->fixedSkinTone);
    EXPECT_EQ(regular->FindGlyph(0x1F44D), thumbs);  // shared, not copied
    EXPECT_EQ(FindFont("2")->FindGlyph(0x1F44D), thumbs);
    EXPECT_EQ(regular->GetFallback(), emoji->FindGlyph(0x274C));
    EXPECT_EQ(outline->GetFallback(), nullptr);
    EXPECT_EQ(regular->GetGlyph(0x4E00), regular->GetFallback());
    // Their own colour page: the text pages hold coverage only, and a text box draws emoji from it.
    EXPECT_NE(regular->GetTexture(), emoji->GetTexture());
    EXPECT_EQ(thumbs->owner, emoji);
}

// The text pages are white coverage, so they are kept in one channel (a quarter of RGBA, half of
// grey and alpha); the emoji keep their colours. The text pictures show they draw as before.
TEST_F(BakedFonts, TextPagesKeepOneChannelAndTheEmojiPageItsColours)
{
    struct Case { const char* font; int format; std::size_t bytesPerPixel; };
    const Case cases[] = {
        {"1", kPixelFormatA8, 1}, {"2", kPixelFormatA8, 1}, {"3", kPixelFormatA8, 1},
        {"4", kPixelFormatA8, 1}, {"5", kPixelFormatRGBA8888, 4},
    };
    for (const Case& c : cases)
    {
        const _QNFont* font = FindFont(c.font);
        ASSERT_NE(font, nullptr) << c.font;
        const _QNTexture2D* page = font->GetTexture();
        ASSERT_NE(page, nullptr) << c.font;
        ASSERT_NE(page->GetName(), 0u) << c.font;
        EXPECT_EQ(page->GetFormat(), c.format) << c.font;
        EXPECT_EQ(page->UploadedBytes(), c.bytesPerPixel * static_cast<std::size_t>(page->GetPixelWidth()) *
                                             static_cast<std::size_t>(page->GetPixelHeight()))
            << c.font;
    }
}

// The level, points and rating signs and their arrows are glyphs of every text font; the points
// sign, which the system faces lack, is one of our own, as high as the face's "O" and on its line.
TEST_F(BakedFonts, TheStatisticsSignsAreGlyphsOfEveryTextFont)
{
    for (const char* name : {"1", "2", "3", "4"})
    {
        const _QNFont* font = FindFont(name);
        ASSERT_NE(font, nullptr) << name;
        for (std::uint32_t sign : {0x27F2u, 0x235Fu, 0x27F8u, 0x27F6u, 0x27F4u, 0x27F7u, 0x27F3u, 0x25BAu})
        {
            const _QNGlyph* glyph = font->FindGlyph(sign);
            ASSERT_NE(glyph, nullptr) << name << " U+" << std::hex << sign;
            EXPECT_FALSE(glyph->emoji);
            EXPECT_GT(glyph->advance, 0.0f);
            EXPECT_GT(glyph->size[0] * glyph->size[1], 0.0f) << "drawn, not blank";
        }
        const _QNGlyph* star = font->FindGlyph(0x235F);
        const _QNGlyph* o = font->FindGlyph('O');
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(star->size[1], o->size[1], 1.0f) << name;
        EXPECT_NEAR(star->drawOffset[1] + star->size[1], o->drawOffset[1] + o->size[1], 1.0f) << name << ": on the line";
        EXPECT_NEAR(star->size[0], star->size[1], 1.0f) << name << ": round";
    }
}

// Cells are whole pixels at 1x times the scale, so every scale gives the same metrics in points.
TEST(BakedFontMetrics, AreTheSameInPointsAtEveryScale)
{
    std::vector<std::vector<float>> byScale;
    for (int scale : {1, 2, 3})
    {
        TextScene scene(50, 50, false, scale);
        ASSERT_TRUE(scene.loaded);
        std::vector<float> metrics;
        for (const char* name : {"1", "2", "3", "5"})
            for (std::uint32_t cp : {0x41u, 0x20u, 0x416u, 0x2022u, 0x1F44Du})
                if (const _QNGlyph* g = FindFont(name)->FindGlyph(cp))
                {
                    metrics.push_back(g->advance);
                    metrics.push_back(g->cell[1]);
                }
        byScale.push_back(metrics);
    }
    ASSERT_FALSE(byScale[0].empty());
    for (int s = 1; s < 3; ++s)
    {
        ASSERT_EQ(byScale[s].size(), byScale[0].size());
        for (std::size_t i = 0; i < byScale[0].size(); ++i)
            EXPECT_NEAR(byScale[s][i], byScale[0][i], 0.01f) << "scale " << s + 1 << " value " << i;
    }
    // A line is the nominal size high; a space keeps a picture, so it advances.
    TextScene scene(50, 50, true, 1);
    const _QNGlyph* space = FindFont("1")->FindGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_GT(space->size[0], 0.0f);
    EXPECT_NEAR(FindFont("1")->FindGlyph('A')->cell[1], 34.0f, 0.05f);
}

// The metrics of one glyph element read against an atlas sprite on a 2x phone.
TEST(FontLoad, MetricsComeFromTheSpriteDividedByTheFontScale)
{
    SceneHost host(50, 50, false, 2);
    TiXmlDocument atlasDoc;
    ASSERT_TRUE(ParseXml(atlasDoc, "<TextureAtlas imagePath=\"p.png\" width=\"200\" height=\"100\">"
                   "<sprite n=\"g.png\" x=\"10\" y=\"20\" w=\"50\" h=\"40\" oX=\"4\" oY=\"6\" oW=\"60\" oH=\"88\"/>"
                   "<sprite n=\"r.png\" x=\"100\" y=\"0\" w=\"40\" h=\"50\" oX=\"0\" oY=\"0\" oW=\"60\" oH=\"88\" r=\"y\"/>"
                   "</TextureAtlas>"));
    _QNTextureAtlas atlas(1);
    atlas.Read(*atlasDoc.RootElement());
    TiXmlDocument fontDoc;
    ASSERT_TRUE(ParseXml(fontDoc, "<font name=\"1\"><g id=\"a\" t=\"g\" ox=\"0.5\" a=\"0.5\"/><g id=\"b\" t=\"r\"/>"
                  "<g id=\"c\" t=\"missing\"/><g t=\"g\"/></font>"));
    _QNFont font(nullptr, &atlas);
    font.Load(*fontDoc.RootElement());
    const float scale = 2.0f * 1.29375f;
    const _QNGlyph* a = font.FindGlyph('a');
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->size[0], 19.32f, 0.005f);
    EXPECT_NEAR(a->cell[0], 23.19f, 0.005f);
    EXPECT_NEAR(a->cell[1], 88 / scale, 1e-4f);
    EXPECT_NEAR(a->cellOffset[0], a->cell[0] * 0.5f, 1e-4f);
    EXPECT_NEAR(a->drawOffset[0], a->cellOffset[0] + 4 / scale, 1e-4f);
    EXPECT_NEAR(a->drawOffset[1], 6 / scale, 1e-4f);
    EXPECT_NEAR(a->advance, a->cell[0] * 0.5f, 1e-4f);
    // Corners TL, BL, TR, BR placed in the page.
    const float expected[8] = {0.05f, 0.2f, 0.05f, 0.6f, 0.3f, 0.2f, 0.3f, 0.6f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(a->texCoords[i], expected[i], 1e-5f) << i;
    // A rotated sprite swaps its size and turns its corners: (u, v) -> (1 - v, u).
    const _QNGlyph* b = font.FindGlyph('b');
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->size[0], 50 / scale, 1e-4f);
    EXPECT_NEAR(b->size[1], 40 / scale, 1e-4f);
    EXPECT_NEAR(b->texCoords[0], 0.7f, 1e-5f);  // top-left comes from the stored top-right
    EXPECT_NEAR(b->texCoords[1], 0.0f, 1e-5f);
    EXPECT_EQ(font.FindGlyph('c'), nullptr);  // no sprite, no glyph
}

// Merged fonts share nodes; each font deletes only its own, so unloading frees every node once
// (AddressSanitizer watches this test).
TEST(FontMerge, SharesNodesAndGraftsContinuationsOnlyOntoItsOwn)
{
    MetricFont text, emoji;
    _QNGlyph* ab = emoji.font->InsertGlyphPath({'a', 'b'});
    ab->hasId = true;
    ab->id = "ab";
    _QNGlyph* cross = emoji.Add(0x274C, 10);
    text.font->Merge(*emoji.font);
    EXPECT_EQ(Ids(text.font->GetGlyphs("ab")), std::vector<std::string>{"ab"});
    EXPECT_EQ(text.font->GetFallback(), cross);
    EXPECT_NE(text.font->FindGlyph('a'), emoji.font->FindGlyph('a'));
    EXPECT_EQ(text.font->FindGlyph('a')->children.at('b'), ab);
    std::size_t owned = text.font->OwnedNodeCount();
    text.font->Merge(*emoji.font);  // again: nothing new is made
    EXPECT_EQ(text.font->OwnedNodeCount(), owned);
    emoji.font.reset();  // the defining font goes first; the text font then deletes only its own nodes
}

// A reload of the font atlas (a pack update) retires the old page; the fonts hold it, so text drawn
// afterwards never reads freed memory, and the page goes once the fonts are unloaded.
TEST(FontAtlasReload, LeavesTheFontsOnTheirHeldPage)
{
    TextScene scene(120, 40, true, 1);
    ASSERT_TRUE(scene.loaded);
    _QNTexture2D* page = FindFont("1")->GetTexture();
    scene.host.Textures().LoadAtlas("atlas_ui_font~1x.xml", 1);
    scene.host.Textures().MarkAllUnused();
    scene.host.Textures().PurgeUnused();
    EXPECT_GE(scene.host.Textures().RetiredCount(), 1u);
    EXPECT_EQ(FindFont("1")->GetTexture(), page);
    scene.Box("Kept", "1", 20, 0, 0, 120, 40);
    scene.host.Frame();
    EXPECT_GT(scene.host.Pixel(10, 15)[0] + scene.host.Pixel(20, 15)[0] + scene.host.Pixel(5, 12)[0], 0);
    scene.host.Root().RemoveAllSubviews(true);
    UnloadFonts();
    scene.host.Textures().PurgeUnused();
    EXPECT_EQ(scene.host.Textures().RetiredCount(), 0u);
}

// The pack holds every scale's atlas; a device loads only its own, as images resolve to its variant.
TEST(FontAtlasScan, TakesOnlyTheDevicesScale)
{
    SceneHost host(50, 50, false, 2);
    _QNResourcePack pack("ui_font", "ui_font.zip", "", 0, 1);
    for (const char* scale : {"1x", "2x", "3x"})
        for (const char* page : {"atlas_ui_font~", "atlas_ui_outline~"})
            pack.AddFile(std::string(page) + scale + ".xml", "");
    pack.SetFlag(_QNResourcePack::kHasAtlases, true);
    host.Textures().LoadAtlases({&pack});
    _QNTextureAtlas* atlas = host.Textures().FindAtlasContaining("atlas_ui_font");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetImagePath(), "atlas_ui_font~2x.png");
    EXPECT_EQ(host.Textures().FindAtlasContaining("~1x"), nullptr);
    EXPECT_EQ(host.Textures().FindAtlasContaining("~3x"), nullptr);
    EXPECT_NE(host.Textures().FindAtlasContaining("atlas_ui_outline~2x"), nullptr);
}

}  // namespace
