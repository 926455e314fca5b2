#include "QNGUITextBox.h"
#include "TextFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Layouts with glyphs 10 wide at size 34 (scale 1): exact positions.
struct Layouts : ::testing::Test
{
    MetricFont metric{{{'W', 51.0f}}};

    std::vector<_QNGlyphQuad> Lay(const char* text, float width, float height, int mode, bool multiline,
                                  int hAlign = 0, int vAlign = 0, bool* overflow = nullptr)
    {
        std::vector<_QNGlyphQuad> quads;
        _QNTextLayout layout;
        layout.font = metric.font.get();
        layout.size = 34;
        layout.width = width;
        layout.height = height;
        layout.lineBreakMode = mode;
        layout.multiline = multiline;
        layout.horizontalAlignment = hAlign;
        layout.verticalAlignment = vAlign;
        _QNGUITextBox::BreakTextIntoLines(quads, layout, text);
        if (overflow)
            *overflow = layout.overflow;
        return quads;
    }
    static std::string Line(const std::vector<_QNGlyphQuad>& quads, float top)
    {
        std::string out;
        for (const _QNGlyphQuad& q : quads)
            if (q.cellTop == top)
                out += q.glyph->id;
        return out;
    }
};

TEST_F(Layouts, BreakLinesByMode)
{
    struct Case
    {
        const char* what;
        const char* text;
        float width;
        int mode;
        const char* line1;
        const char* line2;
        bool overflow;
    } cases[] = {
        {"word wrap moves the second word down and drops the space", "aaa bbb", 50, 2, "aaa", "bbb", false},
        {"two spaces: the first stays, the break is at the second", "aaa  bbb", 50, 2, "aaa ", "bbb", false},
        {"glyph break cuts inside the word", "aaaaaaa", 50, 0, "aaaaa", "aa", false},
        {"mode 1 breaks before the glyph that does not fit", "aaa bbb", 50, 1, "aaa b", "bb", false},
        {"mode 2 breaks an overlong word between glyphs", "aaaaaaa", 50, 2, "aaaaa", "aa", false},
        {"mode 3 stops at an overlong word", "aaaaaaa", 50, 3, "aaaaa", "", true},
        {"a line feed breaks and is dropped", "ab\ncd", 100, 2, "ab", "cd", false},
    };
    for (const Case& c : cases)
    {
        bool overflow = false;
        auto quads = Lay(c.text, c.width, 68, c.mode, true, 0, 0, &overflow);
        EXPECT_EQ(Line(quads, 0), c.line1) << c.what;
        EXPECT_EQ(Line(quads, 34), c.line2) << c.what;
        EXPECT_EQ(overflow, c.overflow) << c.what;
    }
}

TEST_F(Layouts, OverflowCutsTheTextWhereItNoLongerFits)
{
    bool overflow = false;
    auto quads = Lay("abcdefghijkl", 100, 34, 2, false, 0, 0, &overflow);
    EXPECT_EQ(quads.size(), 10u);  // single line: the glyphs that fit, no ellipsis
    EXPECT_TRUE(overflow);
    // A text ending in a line feed opens a line that does not fit in a one-line box.
    quads = Lay("ab\n", 100, 34, 2, true, 0, 0, &overflow);
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_TRUE(overflow);
    for (const char* text : {"", static_cast<const char*>(nullptr)})
    {
        quads = Lay(text, 100, 34, 2, true, 0, 0, &overflow);
        EXPECT_TRUE(quads.empty());
        EXPECT_FALSE(overflow);
    }
}

TEST_F(Layouts, AlignmentMovesEachLineByWholePoints)
{
    auto quads = Lay("W", 100, 100, 2, false, 1, 0);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].cellLeft, 24.0f);  // (100 - 51) / 2 = 24.5, truncated
    quads = Lay("aa bbbb", 50, 100, 2, true, 2, 0);
    EXPECT_EQ(quads.front().cellLeft, 30.0f);  // "aa" moved right by 30
    EXPECT_EQ(quads.back().cellRight, 50.0f);
    quads = Lay("a", 100, 100, 2, false, 0, 2);
    EXPECT_EQ(quads[0].cellTop, 66.0f);
    quads = Lay("a", 100, 101, 2, false, 0, 1);
    EXPECT_EQ(quads[0].cellTop, 33.0f);  // 50.5 - 17 = 33.5, truncated
}

TEST_F(Layouts, MeasureAndTruncate)
{
    _QNTextMetrics empty;
    _QNGUITextBox::MeasureText(empty, "", metric.font.get(), 34, 2, false, 9999, 9999, 0, 0);
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);
    EXPECT_FALSE(empty.overflow);
    _QNTextMetrics m;
    _QNGUITextBox::MeasureText(m, "abc", metric.font.get(), 17, 2, false, 9999, 9999, 0, 0);
    EXPECT_EQ(m.width, 15.0f);
    EXPECT_EQ(m.height, 17.0f);
    EXPECT_EQ(m.glyphCount, 3);

    auto truncate = [&](const char* text, float width) {
        QNOwnedText out = _QNGUITextBox::TruncateText(text, metric.font.get(), 34, 2, false, "...", width, 34, 0, 0);
        return out ? std::string(out.get()) : std::string("(null)");
    };
    EXPECT_EQ(truncate("abcdefgh", 100), "abcdefgh");
    EXPECT_EQ(truncate("abcdefgh", 50), "ab...");  // five placed, less the suffix's three
    EXPECT_EQ(truncate("abcdefgh", 30), "...");
    EXPECT_EQ(truncate("", 30), "(null)");
    EXPECT_EQ(_QNGUITextBox::TruncateText(nullptr, metric.font.get(), 34, 2, false, "...", 30, 34, 0, 0), nullptr);
}

// Boxes of the metric font in a scene, updated as a frame updates them.
struct Fitting : ::testing::Test
{
    MetricFont metric;
    TextScene scene{300, 300, true, 1};
    void SetUp() override { ASSERT_TRUE(scene.host.Ok()) << scene.host.Error(); }
    _QNGUITextBox& Add(const char* text, float width, float height)
    {
        auto* box = new _QNGUITextBox();
        box->SetFont(metric.font.get(), 34);
        box->SetSize(width, height);
        box->SetText(text);
        scene.host.Root().AddSubview(box);
        return *box;
    }
};

// A text longer than its box (a longer translation) shrinks a little, then wraps where a single-line
// box has room for more lines, then shrinks to the minimum; what still does not fit is known. The
// metric font's glyphs are 10 wide at size 34, so a size s gives 10 * s / 34 per glyph.
TEST_F(Fitting, TextsLongerThanTheirBoxesAreFittedNotCut)
{
    struct Case
    {
        const char* what;
        const char* text;
        float width, height;
        bool multiline;
        int size;        // after fitting
        int lines;
        bool fits;
    };
    const Case cases[] = {
        {"fits as it is", "abcdefgh", 100, 34, false, 34, 1, true},
        {"a little smaller, one line", "abcdefghijkl", 100, 34, false, 28, 1, true},
        {"two lines at full size where the box has room", "abcd efgh ijkl mnop", 100, 80, false, 34, 2, true},
        {"no room for two lines: the minimum, cut", "abcd efgh ijkl mnop", 100, 40, false, 21, 1, false},
        {"a word wider than a wrapped box shrinks, not broken", "abcdefghijkl", 100, 200, true, 28, 1, true},
        {"a wrapped box too short for its lines shrinks", "abcd efgh ijkl", 100, 60, true, 30, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        _QNGUITextBox& box = Add(c.text, c.width, c.height);
        box.SetMultiline(c.multiline);
        scene.host.Frame();
        EXPECT_EQ(box.GetCurrentFontSize(), c.size);
        EXPECT_EQ(box.TextFits(), c.fits);
        std::set<float> tops;
        for (const _QNGlyphQuad& q : box.GetQuads())
        {
            tops.insert(q.cellTop);
            EXPECT_LE(q.cellRight, c.width + 0.01f) << q.glyph->id;
        }
        EXPECT_EQ(static_cast<int>(tops.size()), c.lines);
    }

    // An edit box's typed text, and a box with shrinking turned off, keep their size.
    for (bool editLike : {true, false})
    {
        _QNGUITextBox& box = Add("abcdefghijkl", 100, 34);
        box._fitText = !editLike;
        box._minFontSize = editLike ? 1 : 0;
        scene.host.Frame();
        EXPECT_EQ(box.GetCurrentFontSize(), 34);
        EXPECT_FALSE(box.TextFits());
        EXPECT_EQ(box.GetQuads().size(), 10u);
    }

    // Measured to a width, a single-line text shrinks into it, and keeps that size in the box it
    // was given.
    _QNGUITextBox& measured = Add("abcdefghijkl", 10, 10);
    const auto [w, h] = measured.FitToWidth(100);
    EXPECT_EQ(w, 99.0f);
    EXPECT_EQ(h, 28.0f);
    scene.host.Frame();
    EXPECT_EQ(measured.GetCurrentFontSize(), 28);
    EXPECT_TRUE(measured.TextFits());
    EXPECT_EQ(measured.GetQuads().size(), 12u);
}

// Boxes over the baked fonts: setters, shrinking, fitting, hidden ranges and underline.
struct Boxes : ::testing::Test
{
    TextScene scene{300, 200, true, 1};
    void SetUp() override
    {
        ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
        ASSERT_TRUE(scene.loaded);
    }
};

TEST_F(Boxes, AutoShrinkTriesSmallerSizesUntilTheTextFits)
{
    _QNGUITextBox* box = scene.Box("Backgammon tonight", "1", 30, 0, 0, 100, 40);
    box->_autoShrink = true;
    box->_minFontSize = 8;
    scene.host.Frame();
    EXPECT_LT(box->GetCurrentFontSize(), 30);
    EXPECT_GE(box->GetCurrentFontSize(), 8);
    EXPECT_LE(box->_textSize[0], 100.0f);
    int shrunk = box->GetCurrentFontSize();
    // A layout change other than text, font or size keeps the shrunk size.
    box->SetHorizontalAlignment(1);
    scene.host.Frame();
    EXPECT_EQ(box->GetCurrentFontSize(), shrunk);
    // A new text starts again from the nominal size.
    box->SetText("Go");
    scene.host.Frame();
    EXPECT_EQ(box->GetCurrentFontSize(), 30);
    // The minimum stops the shrinking even when the text still does not fit.
    box->_minFontSize = 29;
    box->SetText("Backgammon tonight");
    scene.host.Frame();
    EXPECT_EQ(box->GetCurrentFontSize(), 29);
}

TEST_F(Boxes, FitToWidthAndFitToBoxTakeTheMeasuredSize)
{
    _QNGUITextBox* box = scene.Box("one two three four five six", "1", 20, 0, 0, 10, 10);
    box->SetMultiline(true);
    box->_autoShrink = true;
    auto [w, h] = box->FitToWidth(120);
    EXPECT_FALSE(box->_autoShrink);
    EXPECT_LE(w, 120.0f);
    EXPECT_EQ(h, std::ceil(box->_textSize[1]));
    EXPECT_GT(h, 20.0f);  // wrapped
    auto [w2, h2] = box->FitToBox(300, 9999);
    EXPECT_EQ(w2, 300.0f);
    EXPECT_EQ(h2, 20.0f);  // one line at the nominal size
    EXPECT_TRUE(box->_autoShrink);
}

TEST_F(Boxes, SettingTheSameTextDoesNothingAndAnEmptyOneClearsHiddenRanges)
{
    _QNGUITextBox* box = scene.Box("abc", "1", 20, 0, 0, 200, 30);
    scene.host.Frame();
    std::uint64_t layouts = _QNGUITextBox::LayoutCount();
    box->SetText("abc");
    scene.host.Frame();
    EXPECT_EQ(_QNGUITextBox::LayoutCount(), layouts);
    box->AddHiddenRange(1, 2);
    box->SetText("abd");
    scene.host.Frame();
    EXPECT_EQ(box->GetHiddenRanges().size(), 1u);
    EXPECT_EQ(box->GetQuads().size(), 2u);  // "b" is left out
    EXPECT_EQ(box->_glyphCount, 2);
    box->SetText("");
    EXPECT_TRUE(box->GetHiddenRanges().empty());
    EXPECT_EQ(box->GetText(), nullptr);
}

TEST_F(Boxes, UnderlineOnA1xDeviceIsFlooredToWholePoints)
{
    _QNGUITextBox* box = scene.Box("Link", "1", 24, 10, 20, 200, 30);
    box->_underline = true;
    box->_underlineThickness = 1.3f;
    scene.host.Frame();
    ASSERT_EQ(box->GetUnderlineCount(), 1);
    const float* v = box->GetUnderlineVertices();
    // Segment top at the cell bottom (20 + 24) minus 2, thickness floor(2 x 1.3) = 2.
    EXPECT_FLOAT_EQ(v[1], 20 + 24 - 2.0f);
    EXPECT_FLOAT_EQ(v[3], 20 + 24 - 2.0f + 2.0f);
    EXPECT_FLOAT_EQ(v[0], 10.0f);
}

// The underline program is looked up with the text program, so an underline switched on after the
// first update draws without the owner asking for the shaders again.
TEST_F(Boxes, AnUnderlineTurnedOnLaterIsDrawn)
{
    _QNGUITextBox* box = scene.Box("Later", "1", 24, 10, 20, 200, 30);
    scene.host.Frame();
    box->_underline = true;
    box->SetText("Later!");
    scene.host.Frame();
    ASSERT_EQ(box->GetUnderlineCount(), 1);
    // The segment lies 2 points above the line's bottom (y 42 to 44), under the glyphs.
    const std::vector<int> pixel = scene.host.Pixel(30, 43);
    EXPECT_GT(pixel[0], 200);
    EXPECT_GT(pixel[1], 200);
}

// Unchanged boxes cost no layout in later frames.
TEST_F(Boxes, AFrameOfUnchangedBoxesDoesNoLayout)
{
    for (int i = 0; i < 20; ++i)
        scene.Box("Steady text", "1", 14, 0, i * 10.0f, 200, 10);
    scene.host.Frame();
    std::uint64_t layouts = _QNGUITextBox::LayoutCount();
    scene.host.Frame();
    scene.host.Frame();
    EXPECT_EQ(_QNGUITextBox::LayoutCount(), layouts);
}

// Emoji keep their own colours under a coloured text and take its alpha.
TEST_F(Boxes, EmojiKeepTheirColoursUnderRedText)
{
    _QNGUITextBox* letter = scene.Box("X", "1", 60, 0, 0, 100, 80);
    letter->SetColor(255, 0, 0, 255);
    _QNGUITextBox* thumbs = scene.Box("\xF0\x9F\x91\x8D", "1", 60, 100, 0, 100, 80);
    thumbs->SetColor(255, 0, 0, 128);
    scene.host.Frame();
    const std::vector<std::uint8_t> pixels = scene.host.Pixels();
    auto maxima = [&](int x0) {
        std::vector<int> m(3, 0);
        for (int y = 0; y < 80; ++y)
            for (int x = x0; x < x0 + 100; ++x)
                for (int c = 0; c < 3; ++c)
                    m[c] = std::max<int>(m[c], pixels[(static_cast<std::size_t>(y) * 300 + x) * 4 + c]);
        return m;
    };
    std::vector<int> red = maxima(0), hand = maxima(100);
    EXPECT_GT(red[0], 200);
    EXPECT_EQ(red[1], 0);
    EXPECT_GT(hand[1], 40);   // the yellow hand keeps its green under red text
    EXPECT_LT(hand[0], 140);  // at half the alpha over black
}

}  // namespace
