/*
 * Lays out the button widgets in rows over the menu background, runs a fixed number of frames and
 * compares the result with a stored picture per device. Place moves a cursor shared by all rows,
 * so inserting or reordering a button shifts the ones after it. Build has to run after the
 * fixture's SetUp, which is why the test bodies call it and not the constructors.
 */
#include "QNBackButton.h"
#include "QNBackground.h"
#include "QNBlueButton.h"
#include "QNGreenButton.h"
#include "QNQuestionMark.h"
#include "WidgetScene.h"

#include <string>

namespace {

// Every green style and look, the blue, back and question-mark buttons over the menu background,
// after the same seeded run (sparkles and the shine's pulse included).
struct ButtonGallery : WidgetScene
{
    ButtonGallery(int width, int height, bool tablet, int scale) : WidgetScene(width, height, tablet, scale) {}

    // Places buttons left to right, a row at a time.
    template <typename Button>
    Button* Place(Button* button, const char* caption = nullptr)
    {
        // The right edge may reach the screen width less 40, which is 529 on the 569-wide phone: a
        // button 90 wide at x 450 would end at 540 and goes to the next row.
        if (cursor[0] + button->GetWidth() > static_cast<float>(screen[0]) - 40)
        {
            cursor[0] = 10;
            // The step down uses the tallest button of the finished row: from y 10 with a height
            // of 40, the next row starts at 62.
            cursor[1] += row + 12;
            row = 0;
        }
        button->SetPosition(cursor[0], cursor[1]);
        if (caption)
            button->SetText(caption, 1, 1);
        cursor[0] += button->GetWidth() + 12;
        row = std::max(row, button->GetHeight());
        Add(button);
        // Returned with its own type, so a caller can go on with calls such as ShowBusy.
        return button;
    }

    void Build()
    {
        auto* background = new _QNBackground;
        background->FillParent();
        gui.Append(background, kLayerScreen);

        // A style is a kind combined by bitwise or with look or frame flags.
        const struct
        {
            int style;
            const char* caption;
        } greens[] = {
            {kGreenStandard, "Play"},
            {kGreenStandard | kGreenLookDisabled, "Disabled"},
            {kGreenStandard | kGreenLookHighlighted, "Highlighted"},
            {kGreenStandard | kGreenLookDimmed, "Dimmed"},
            {kGreenStandard | kGreenLookPlain, "Plain"},
            {kGreenStandard | kGreenFrame, "Framed"},
            {kGreenMenu, "Menu"},
            {kGreenMenu | kGreenFrame, "Menu"},
            {kGreenAlert, "Yes"},
            {kGreenAlert | kGreenFrame, "Yes"},
            {kGreenBuy, "Buy"},
            {kGreenBuy | kGreenFrame, "Buy"},
            {kGreenNewGame, "New game"},
            {kGreenBonus, "Bonus"},
        };
        for (const auto& green : greens)
            Place(new _QNGreenButton(green.style), green.caption);
        Place(new _QNGreenButton(kGreenStandard), "Busy")->ShowBusy(nullptr, 0);

        // Set against the right edge by hand; the cursor and the row height stay as they are.
        auto* tall = new _QNGreenButton(kGreenTall);
        tall->SetPosition(static_cast<float>(screen[0]) - tall->GetWidth() - 8, 10);
        Add(tall);

        auto* blue = new _QNBlueButton;
        // Fitted before Place, which reads the width both to wrap and to advance.
        blue->SetTextAndFit("Friends");
        Place(blue);
        for (int style = 0; style < 3; ++style)
            Place(new _QNQuestionMark(style));
        // Needs no position: the back button puts itself at the bottom left.
        Add(new _QNBackButton);
        // The animations are caught at this frame; another count gives another picture.
        Frames(90);
    }

    float cursor[2] = {10, 10};
    // Height of the tallest button in the current row, back to 0 at a wrap.
    float row = 0;
};

struct PhoneGallery : ButtonGallery
{
    PhoneGallery() : ButtonGallery(569, 320, false, 2) {}
};

struct TabletGallery : ButtonGallery
{
    TabletGallery() : ButtonGallery(1024, 768, true, 1) {}
};

}  // namespace

TEST_F(PhoneGallery, EveryButtonAtTwiceThePhonesScale)
{
    Build();
    EXPECT_TRUE(host->Matches("Engine/Widgets", "button_gallery_phone_2x", 3, 60));
}

TEST_F(TabletGallery, EveryButtonOnATablet)
{
    Build();
    EXPECT_TRUE(host->Matches("Engine/Widgets", "button_gallery_tablet_1x", 3, 60));
}
