/*
 * Draws text boxes into headless scenes and compares each finished frame with a stored picture.
 * BuildScene fills a scene with wrapped, shrunk, outlined, linked and secure text; two tests run
 * it on a phone at scale 2 and a tablet at scale 1, and a third draws the statistics signs. The
 * order is fixed: check that the host works and the fonts are loaded, add the boxes, run one
 * frame, then match. A change to a position, size, colour or text here changes the picture and
 * needs a new reference.
 */
#include "QNGUIEditBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUITextBox.h"
#include "TextFixtures.h"

#include <gtest/gtest.h>

namespace {

// One picture of what text boxes draw: wrapped and shrunk Latin and Cyrillic text, outline,
// underline, emoji with a skin tone and a joined family, over a grey panel.
void BuildScene(TextScene& scene)
{
    auto* panel = new _QNGUIComponent();
    panel->SetSize(280, 192);
    panel->SetBackgroundColor(60, 70, 90, 255);
    scene.host.Root().AddSubview(panel);

    // A line is as high as its font size, so 60 points hold four lines of 14 (56).
    _QNGUITextBox* wrapped = scene.Box("The quick brown fox jumps over the lazy dog, twice.", "1", 14, 6, 4, 130, 60);
    wrapped->SetMultiline(true);
    wrapped->SetLineBreakMode(kLineBreakWord);

    // Horizontal alignment 2 moves each wrapped line to the right edge by the width it leaves
    // free.
    _QNGUITextBox* cyrillic = scene.Box("Длинные нарды: ход белых", "1", 14, 144, 4, 130, 40);
    cyrillic->SetMultiline(true);
    cyrillic->SetHorizontalAlignment(2);
    cyrillic->SetColor(242, 193, 78, 255);

    _QNGUITextBox* shrunk = scene.Box("Shrinks to fit its box", "2", 20, 144, 46, 130, 20);
    shrunk->_autoShrink = true;
    shrunk->_minFontSize = 6;
    shrunk->SetVerticalAlignment(1);

    _QNGUITextBox* outlined = scene.Box("Outline", "2", 26, 6, 70, 130, 30);
    outlined->SetOutline(true);
    outlined->SetOutlineColor(30, 30, 30, 255);
    outlined->SetColor(224, 165, 38, 255);

    _QNGUITextBox* underlined = scene.Box("Underlined link", "1", 16, 144, 74, 130, 20);
    underlined->_underline = true;
    underlined->SetColor(74, 144, 217, 255);

    _QNGUITextBox* emoji = scene.Box("Hi \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
                                     "\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6 \xE2\x9D\x8C",
                                     "1", 22, 6, 106, 268, 30);
    // Tints the letters; the emoji keep their own colours and take just the alpha, 255 here.
    emoji->SetColor(217, 83, 79, 255);
    emoji->SetHorizontalAlignment(1);

    // scene.Box makes plain text boxes, so this one and the two edit boxes below are set up and
    // added by hand.
    auto* hyper = new _QNGUIHyperTextBox();
    hyper->SetFont("1", 14);
    hyper->SetPosition(6, 140);
    hyper->SetSize(268, 20);
    hyper->SetText("Read the {#rules}rules# or write to {help@velmora.example}support#.");
    scene.host.Root().AddSubview(hyper);

    // A secure box whose last character is still readable, and an empty one with its placeholder.
    auto* secure = new _QNGUIEditBox();
    secure->SetFont("1", 16);
    secure->SetPosition(6, 166);
    secure->SetSize(130, 20);
    secure->SetBackgroundColor(242, 242, 242, 255);
    secure->SetColor(30, 30, 30, 255);
    secure->_secure = true;
    secure->SetText("secret7");
    scene.host.Root().AddSubview(secure);
    auto* empty = new _QNGUIEditBox();
    empty->SetFont("1", 16);
    empty->SetPosition(144, 166);
    empty->SetSize(130, 20);
    empty->SetBackgroundColor(242, 242, 242, 255);
    // No text is set on this box, which is why the placeholder shows.
    empty->SetPlaceholder("Nickname", 140, 140, 140, 255);
    scene.host.Root().AddSubview(empty);
}

TEST(TextPictures, PhoneAt2x)
{
    TextScene scene(280, 192, false, 2);
    ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
    ASSERT_TRUE(scene.loaded);
    BuildScene(scene);
    scene.host.Frame();
    EXPECT_TRUE(scene.host.Matches("Engine/Text", "text_phone_2x", 3, 20));
}

TEST(TextPictures, TabletAt1x)
{
    // The same layout in points as on the phone, but with the fonts and scale of the other device,
    // hence a reference picture of its own.
    TextScene scene(280, 192, true, 1);
    ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
    ASSERT_TRUE(scene.loaded);
    BuildScene(scene);
    scene.host.Frame();
    EXPECT_TRUE(scene.host.Matches("Engine/Text", "text_tablet_1x", 3, 20));
}

}  // namespace

namespace {

// The level, points and rating signs with their arrows in the regular, bold, display and outlined
// fonts, as the statistics and the finish notification write them.
TEST(TextPictures, StatisticsSignsAt2x)
{
    TextScene scene(280, 120, false, 2);
    ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
    ASSERT_TRUE(scene.loaded);
    auto* panel = new _QNGUIComponent();
    panel->SetSize(280, 120);
    panel->SetBackgroundColor(250, 236, 200, 255);
    scene.host.Root().AddSubview(panel);
    // Some literals are split because a hex escape takes in all the hex digits that follow it:
    // "\xB2" joined directly to "1500" would be read as one oversized escape. A space or the
    // letter O ends the escape, so no split is needed there.
    const char* lines[] = {"\xE2\x9F\xB2" "1500 \xE2\x96\xBA 1512  \xE2\x8D\x9F" "100 \xE2\x96\xBA 105",
                           "\xE2\x9F\xB8 1500.00 \xE2\x96\xBA 1496.50  +12 \xE2\x8D\x9F",
                           "\xE2\x9F\xB6 \xE2\x9F\xB4 \xE2\x9F\xB7 \xE2\x9F\xB3 \xE2\x8D\x9F O\xE2\x8D\x9FO"};
    const char* fonts[] = {"1", "2", "4"};
    for (int i = 0; i < 3; ++i)
    {
        // The rows start at y 6, 32 and 58; the last ends at 82, clear of the outlined box at 86.
        _QNGUITextBox* box = scene.Box(lines[i], fonts[i], 16, 6, 6 + 26 * i, 268, 24);
        box->SetColor(120, 59, 29, 255);
    }
    _QNGUITextBox* outlined = scene.Box("+12 \xE2\x8D\x9F  -3.50 \xE2\x9F\xB8", "2", 20, 6, 86, 268, 28);
    outlined->SetOutline(true);
    outlined->SetOutlineColor(30, 30, 30, 255);
    // White on the pale panel is hard to see, so the dark outline carries the shapes.
    outlined->SetColor(255, 255, 255, 255);
    scene.host.Frame();
    EXPECT_TRUE(scene.host.Matches("Engine/Text", "statistics_signs_phone_2x", 3, 20));
}

}  // namespace
