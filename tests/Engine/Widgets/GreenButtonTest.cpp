/*
 * Builds green buttons, a blue button and question marks inside a live scene and checks their
 * sizes, layer order, colours and text. Widgets enter the scene through Add, and frames are run
 * before anything that depends on layout, fades or timers is read. Taps and touches go in as
 * screen coordinates, so the widgets' positions matter to the results. The green button is
 * followed through its looks and then through ShowBusy and HideBusy, where each step starts from
 * the state the last one left.
 */
#include "QNBlueButton.h"
#include "QNCallback.h"
#include "QNFlakesEffect.h"
#include "QNFont.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNLoading.h"
#include "QNQuestionMark.h"
#include "WidgetScene.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// The cast gives null for a null component as well as for one that is no image, so both come back
// as an empty name. A wrong layer then shows up as a failed comparison instead of a crash.
std::string ImageOf(const _QNGUIComponent* component)
{
    auto* image = dynamic_cast<const _QNGUIImage*>(component);
    return image ? image->GetImageName() : std::string();
}

// Phone buttons on the default profile (a 2x phone).
struct PhoneGreen : WidgetScene
{
    PhoneGreen() : WidgetScene(569, 320, false, 2) {}
};

using TabletGreen = WidgetScene;

}  // namespace

TEST_F(PhoneGreen, StylesBuildTheirLayers)
{
    auto* standard = Add(new _QNGreenButton(kGreenStandard));
    EXPECT_EQ(standard->GetWidth(), 153.0f);
    EXPECT_EQ(standard->GetHeight(), 23.0f);
    // Bottom to top: picture, sparkles, shine, caption.
    ASSERT_EQ(standard->GetSubviewCount(), 4);
    EXPECT_EQ(ImageOf(standard->GetSubview(0)), "green_button.png");
    EXPECT_EQ(standard->GetSubview(1)->_tag, _QNGreenButton::kSparkleTag);
    EXPECT_EQ(standard->GetSubview(2), standard->GetShine());
    EXPECT_EQ(ImageOf(standard->GetShine()), "shine.png");
    EXPECT_EQ(standard->GetSubview(3), standard->GetCaptionLayer());
    // The sparkles lie along the bottom, 10 in from each side.
    const _QNGUIComponent* sparkles = standard->GetSubview(1);
    EXPECT_EQ(sparkles->GetX(), 10.0f);
    EXPECT_EQ(sparkles->GetWidth(), 153.0f - 20.0f);
    EXPECT_EQ(sparkles->GetHeight(), 4.0f);
    _QNGUITextBox* caption = standard->GetCaptionLayer();
    EXPECT_EQ(caption->GetFontSize(), 16);
    EXPECT_TRUE(caption->GetOutlineFont() != nullptr);
    EXPECT_TRUE(caption->_autoShrink);
    EXPECT_EQ(caption->GetOwnColor().r, 240.0f);

    // New game: its own picture and shine, a bigger caption and the frame on top.
    auto* newGame = Add(new _QNGreenButton(kGreenNewGame));
    EXPECT_EQ(newGame->GetWidth(), 155.0f);
    EXPECT_EQ(newGame->GetHeight(), 48.0f);
    EXPECT_EQ(ImageOf(newGame->GetShine()), "button_new_game_shine.png");
    EXPECT_EQ(newGame->GetCaptionLayer()->GetFontSize(), 20);
    // Subviews are ordered bottom to top, so the last index is what is drawn over everything else,
    // the caption included.
    const _QNGUIComponent* top = newGame->GetSubview(newGame->GetSubviewCount() - 1);
    EXPECT_EQ(ImageOf(top), "button_new_game_frame.png");
    EXPECT_EQ(top->GetLayoutFlags(), kLayoutFill);

    // Standard with a frame: centred, 158 x 29, one left.
    auto* framed = Add(new _QNGreenButton(kGreenStandard | kGreenFrame));
    // Quads hold laid-out screen positions, so a frame has to run before the offset between two of
    // them means anything.
    Frame();
    const _QNGUIComponent* frame = framed->GetSubview(framed->GetSubviewCount() - 1);
    EXPECT_EQ(ImageOf(frame), "green_button_frame.png");
    EXPECT_EQ(frame->GetWidth(), 158.0f);
    // The frame is wider than the button, so the offset is negative: (153 - 158) / 2 = -2.5, cut
    // towards zero to -2, and one further left gives -3. Rounding down instead would give -4.
    EXPECT_FLOAT_EQ(frame->GetQuad()[0].x - framed->GetQuad()[0].x, std::trunc((153.0f - 158.0f) / 2) - 1);  // centred in whole units

    // Tall: no picture and no shine; fast narrow sparkles.
    auto* tall = Add(new _QNGreenButton(kGreenTall));
    EXPECT_EQ(tall->GetHeight(), 120.0f);
    EXPECT_EQ(tall->GetShine(), nullptr);
    // The cast is unchecked, but it keeps a null as null, so the assertion below still catches a
    // missing effect before its fields are read.
    auto* flakes = static_cast<_QNFlakesEffect*>(tall->FindSubviewByTag(_QNGreenButton::kSparkleTag));
    ASSERT_NE(flakes, nullptr);
    EXPECT_EQ(flakes->_speedFactor, 10.0f);
    EXPECT_EQ(flakes->_wobble[0], 40.0f);
    // With no picture to come first, the caption is the front layer. Code that takes the front
    // layer for the picture would get the text box here.
    EXPECT_EQ(tall->GetLayers().front().component, tall->GetCaptionLayer());

    // Bonus: a smaller picture off centre; its sparkles are left where they were made.
    auto* bonus = Add(new _QNGreenButton(kGreenBonus));
    Frame();
    const _QNGUIComponent* picture = bonus->GetSubview(0);
    EXPECT_EQ(ImageOf(picture), "button_bonus_active.png");
    EXPECT_EQ(picture->GetWidth(), 111.0f);
    // (136 - 111) / 2 = 12.5 is cut to 12, and the shift of 12 to the right makes 24.
    EXPECT_FLOAT_EQ(picture->GetQuad()[0].x - bonus->GetQuad()[0].x, std::trunc((136.0f - 111.0f) / 2) + 12);

    // Looks given with the style: plain has neither shine nor sparkles.
    auto* plain = Add(new _QNGreenButton(kGreenMenu | kGreenLookPlain));
    EXPECT_EQ(plain->GetShine(), nullptr);
    EXPECT_EQ(plain->FindSubviewByTag(_QNGreenButton::kSparkleTag), nullptr);
    EXPECT_EQ(plain->GetWidth(), 130.0f);
}

TEST_F(PhoneGreen, LooksAndBusy)
{
    auto* button = Add(new _QNGreenButton(kGreenStandard));
    button->SetText("Play", 1, 1);
    // The front layer of this style is its picture. The same pointers are used for all the looks
    // below, so each look has to change the existing layers and not build new ones.
    _QNGUIComponent* main = button->GetLayers().front().component;
    _QNGUIComponent* sparkles = button->FindSubviewByTag(_QNGreenButton::kSparkleTag);

    button->SetLook(kGreenLookDisabled);
    EXPECT_FALSE(button->GetShine()->_visible);
    EXPECT_FALSE(sparkles->_visible);
    EXPECT_EQ(main->GetSaturation(), -1.0f);

    // Coming straight from the disabled look, this also proves that a look undoes the one before
    // it: shine and sparkles have to return.
    button->SetLook(kGreenLookHighlighted);
    EXPECT_TRUE(button->GetShine()->_visible);
    EXPECT_TRUE(sparkles->_visible);
    EXPECT_EQ(main->GetBrightness(), 0.5f);
    // The brightness for the pressed state is kept in the layer's description, apart from the 0.5
    // in effect now, so a press still stands out on a highlighted button.
    EXPECT_EQ(button->GetLayers().front().description.brightness[_QNGUIButton::kPressed], 1.0f);
    EXPECT_FLOAT_EQ(static_cast<_QNGUIImage*>(main)->_hue, -0.06f);
    EXPECT_EQ(button->GetShine()->GetBrightness(), 0.8f);

    // Picture and shine take the same hue shift, otherwise the shine would stand out in the old
    // colour.
    button->SetLook(kGreenLookDimmed);
    EXPECT_FLOAT_EQ(static_cast<_QNGUIImage*>(main)->_hue, -0.265f);
    EXPECT_FLOAT_EQ(button->GetShine()->_hue, -0.265f);
    EXPECT_EQ(main->GetSaturation(), 0.25f);

    button->SetLook(kGreenLookPlain);
    EXPECT_FALSE(button->GetShine()->_visible);
    // Enabling brings back the standard look whatever was set before: the shine hidden by the
    // plain look returns, and the saturation of 0.25 and the raised brightness seen earlier are
    // both zero.
    button->SetEnabled(true);
    EXPECT_TRUE(button->GetShine()->_visible);
    EXPECT_EQ(main->GetSaturation(), 0.0f);
    EXPECT_EQ(main->GetBrightness(), 0.0f);

    // The shine pulses its alpha down to nothing and back.
    float lowest = 1.0f;
    for (int frame = 0; frame < 200; ++frame)
    {
        Frame();
        // The minimum over the whole run is kept because the frame at which the pulse reaches its
        // lowest point is not fixed here.
        lowest = std::min(lowest, button->GetShine()->GetColorMultiplier()[3]);
    }
    EXPECT_LT(lowest, 0.05f);

    // Busy: a loading indicator in place of the caption, the button disabled, until HideBusy.
    struct Timeouts
    {
        void Hit(void*) { ++count; }
        int count = 0;
    } timeouts;
    button->ShowBusy(new _QNDefaultCallback<Timeouts>(&timeouts, &Timeouts::Hit), 2.0f);
    // The indicator is found by its tag, and the checked cast also proves its type.
    auto* busy = dynamic_cast<_QNLoading*>(button->FindSubviewByTag(_QNGreenButton::kBusyTag));
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(button->GetSubview(button->GetSubviewCount() - 1), busy);
    EXPECT_EQ(busy->GetScaleX(), 0.75f);
    // The indicator covers the full width of the button but is itself disabled.
    EXPECT_FALSE(busy->_enabled);
    EXPECT_EQ(busy->GetWidth(), 153.0f);
    EXPECT_FALSE(button->_enabled);
    EXPECT_EQ(main->GetSaturation(), -1.0f);
    // The caption gets 20 frames to disappear before it is checked.
    Frames(20);
    EXPECT_FALSE(button->GetCaptionLayer()->_visible);
    Tap(button->GetX() + 20, button->GetY() + 10);  // disabled: no press
    EXPECT_EQ(button->GetState(), _QNGUIButton::kNormal);

    // The button is enabled and the caption visible at once, but the indicator's disappearance and
    // the caption's full alpha are checked only after 30 more frames.
    button->HideBusy();
    EXPECT_TRUE(button->_enabled);
    EXPECT_TRUE(button->GetCaptionLayer()->_visible);
    Frames(30);
    EXPECT_FALSE(busy->_visible);
    EXPECT_EQ(button->GetCaptionLayer()->GetAlpha(), 255.0f);
    // With the 20 and 30 frames before, these 120 carry the clock past the 2 second time-out, so a
    // count of zero means that HideBusy cancelled it.
    Frames(120);
    EXPECT_EQ(timeouts.count, 0);

    // Shown again it reuses its indicator; the time-out fires.
    button->ShowBusy(new _QNDefaultCallback<Timeouts>(&timeouts, &Timeouts::Hit), 0.5f);
    EXPECT_EQ(button->FindSubviewByTag(_QNGreenButton::kBusyTag), busy);
    Frames(40);
    EXPECT_EQ(timeouts.count, 1);
    // A lookup by tag returns a single subview and could not reveal a second indicator, so all
    // subviews are counted.
    int indicators = 0;
    for (int i = 0; i < button->GetSubviewCount(); ++i)
        indicators += button->GetSubview(i)->_tag == _QNGreenButton::kBusyTag;
    EXPECT_EQ(indicators, 1);

    // Without an indicator HideBusy does nothing.
    auto* idle = Add(new _QNGreenButton(kGreenAlert));
    // The button is disabled first because HideBusy enables a busy button. If it did so without an
    // indicator, a button disabled for another reason would come alive.
    idle->SetEnabled(false);
    idle->HideBusy();
    EXPECT_FALSE(idle->_enabled);
}

TEST_F(TabletGreen, BlueButtonFitsItsTextAndColoursByState)
{
    auto* blue = Add(new _QNBlueButton);
    blue->SetPosition(20, 20);
    blue->SetTextAndFit("Friends");
    _QNGUITextBox* caption = blue->GetCaptionLayer();
    ASSERT_NE(caption->GetFont(), nullptr);
    EXPECT_EQ(caption->GetFontSize(), 18);
    _QNTextMetrics metrics;
    // The expected size is measured with the caption's own font and size. The limits of 9999 are
    // far beyond the text, so they do not restrict it, and the button has to add 16 to the width
    // and 4 to the height.
    _QNGUITextBox::MeasureText(metrics, "Friends", caption->GetFont(), 18, 2, false, 9999, 9999, 0, 0);
    // Without this, a failed measurement of zero could agree with a button of width 16 and the
    // next check would pass.
    EXPECT_GT(metrics.width, 0.0f);
    EXPECT_EQ(blue->GetWidth(), metrics.width + 16);
    EXPECT_EQ(blue->GetHeight(), metrics.height + 4);
    // A reverse search starting at position 0 can match only there, so this tests for a prefix and
    // leaves the rest of the piece's name open.
    EXPECT_EQ(ImageOf(blue->GetFrameLayer()->GetPiece(0)).rfind("frame_white", 0), 0u);

    EXPECT_EQ(blue->GetFrameLayer()->GetOwnColor().b, 255.0f);
    EXPECT_EQ(blue->GetFrameLayer()->GetOwnColor().r, 0.0f);
    Frame();
    // The button starts at 20, 20, so this point lies 5 inside its corner.
    Touch(kTouchBegan, 25, 25);
    EXPECT_EQ(blue->GetFrameLayer()->GetOwnColor().r, 255.0f);
    EXPECT_EQ(caption->GetOwnColor().g, 110.0f);
    EXPECT_EQ(caption->GetFontSize(), 18);  // no pressed size: the font stays
    Touch(kTouchEnded);

    // New colours wait for the next change of state.
    const float red[4] = {200, 0, 0, 255}, white[4] = {255, 255, 255, 255};
    blue->SetFrameColors(red, white);
    blue->SetCaptionColors(white, red);
    EXPECT_EQ(blue->GetFrameLayer()->GetOwnColor().r, 0.0f);
    // A press and a release lead back to the normal state, which then picks up the first colour of
    // the new pair, with a red of 200.
    Touch(kTouchBegan, 25, 25);
    Touch(kTouchEnded);
    EXPECT_EQ(blue->GetFrameLayer()->GetOwnColor().r, 200.0f);

    // Without a caption SetText changes nothing.
    _QNGUIButton bare;
    bare.SetText("x", 0, 0);
    EXPECT_EQ(bare.GetCaptionLayer(), nullptr);
}

TEST_F(TabletGreen, QuestionMarkStylesAndItsHelpText)
{
    const struct
    {
        int style;
        float size, pressedRed, normalAlpha;
    } cases[] = {{0, 25, 180, 255}, {1, 25, 120, 170}};
    for (const auto& c : cases)
    {
        _QNQuestionMark mark(c.style);
        EXPECT_EQ(mark.GetWidth(), c.size);
        const _QNButtonStateDescription& d = mark.GetLayers().front().description;
        // The picture is 19 wide in a mark of 25, so the mark's own area reaches beyond what is
        // drawn.
        EXPECT_EQ(d.width, 19.0f);
        EXPECT_EQ(d.colors[_QNGUIButton::kPressed][0], c.pressedRed);
        EXPECT_EQ(d.colors[_QNGUIButton::kNormal][3], c.normalAlpha);
        EXPECT_FALSE(mark._swallowTouches);
    }
    _QNQuestionMark big(2);
    EXPECT_EQ(big.GetWidth(), 32.0f);
    EXPECT_EQ(ImageOf(big.GetLayers().front().component), "question_white2.png");
    EXPECT_EQ(big.GetLayers().front().description.colorMode, _QNButtonStateDescription::kStateBrightness);

    // The help text is as wide as fits on the roomier side, at most 260, tagged by the mark's top.
    const char* help = "Wins in a row earn a bonus at the end of the week, paid on Monday.";
    // Repeats the measurement expected of the help box: the text is wrapped to the given limit and
    // the width it really takes is rounded up. The result can therefore be less than the limit,
    // which is why the checks compare with this and not with 137 or 260.
    const auto fitted = [help](float width) {
        _QNTextMetrics metrics;
        _QNGUITextBox::MeasureText(metrics, help, FindFont("1"), 18, 2, true, width, 9999, 0, 0);
        return std::ceil(metrics.width);
    };
    auto* mark = Add(new _QNQuestionMark(0));
    // Half of 25 added to 150 is 162.5, used as 162. The right side would leave 320 - 162 - 25 =
    // 133, less than the 137 on the left, so the left side wins. The fraction in the top position
    // matters for the tag.
    mark->SetPosition(150, 40.7f);
    Frame();
    EXPECT_EQ(mark->MakeHelpBox(), nullptr);
    Tap(160, 50);  // no text: nothing to show
    mark->SetHelpText(help);
    // The caller owns the box that is returned, and each call makes a new one.
    std::unique_ptr<_QNGUITextBox> box(mark->MakeHelpBox());
    ASSERT_NE(box, nullptr);
    // Centre 162 of a 320 wide screen: 162 - 25 = 137 to the left.
    EXPECT_EQ(box->GetWidth(), fitted(137));
    EXPECT_GT(box->GetHeight(), 20.0f);
    // The top of 40.7 is cut to 40; rounding would give 41.
    EXPECT_EQ(box->_tag, 40);
    EXPECT_STREQ(box->GetText(), help);
    EXPECT_EQ(box->GetOwnColor().r, 66.0f);
    // Near the left edge the right side has 320 - 22 - 25 = 273: the maximum, 260.
    mark->SetPosition(10, 40);
    Frame();
    box.reset(mark->MakeHelpBox());
    EXPECT_EQ(box->GetWidth(), fitted(260));
    // Shows that the two limits lead to different widths. If they did not, the checks above could
    // pass with the wrong side chosen.
    EXPECT_GT(fitted(260), fitted(137));
    mark->SetHelpText("");
    EXPECT_EQ(mark->GetHelpText(), nullptr);
}
