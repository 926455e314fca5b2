/*
 * Exercises the controls that pick one value out of several: a slider, a combo box with its
 * drop-down list, and a spinner. Each fixture builds one control and a recorder, so the tests can
 * compare what a direct call does with what a touch does and count the callbacks. Frames are run
 * between touches and checks because popovers and spinner steps take time. One test also draws the
 * open list over two backdrops and measures its text contrast, after a separate check of that
 * measure itself.
 */
#include "Legibility.h"
#include "ListScene.h"
#include "QNCallback.h"
#include "QNComboBox.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIListBox.h"
#include "QNGUISlider.h"
#include "QNGUITextBox.h"
#include "QNPopover.h"
#include "QNSpinner.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A tablet slider 200 wide at (10, 50): its knob is 31 wide, so the track runs from 20 to 180.
struct Sliders : ListScene
{
    void SetUp() override
    {
        ListScene::SetUp();
        slider = Add(new _QNGUISlider);
        slider->SetSize(200, slider->GetHeight());
        slider->SetPosition(10, 50);
        slider->_changeCallback = new _QNDefaultCallback<Recorder>(&changes, &Recorder::Note);
        // Setting fields and size does not place the knob by itself here; this call brings it in
        // line with the value.
        slider->UpdateKnob();
        Frame();
    }
    // The screen x of a fraction of the track.
    static float At(float t) { return 10 + 20 + t * 160; }

    _QNGUISlider* slider = nullptr;
    Recorder changes;
};

}  // namespace

TEST_F(Sliders, AValueFloorsToTheStepAndAStepBoundaryStaysOnIt)
{
    // The x values are local to the slider, whose track runs from 20 to 180, so a fraction t lies
    // at 20 + t * 160. The results fit steps of 0.01: 0.257 gives x = 61.12 and floors to 0.25. On
    // a boundary such as 0.29, rounding may leave the quotient a hair under 29, and a bare floor
    // would then give 0.28.
    const struct
    {
        float x;
        float value;
    } cases[] = {
        {20 + 0.257f * 160, 0.25f},  // floored to the step
        {20 + 0.29f * 160, 0.29f},   // on the boundary: not one step low
        {20 + 0.03f * 160, 0.03f},
        {20 + 0.48f * 160, 0.48f},
        {-40, 0},                    // left of the track
        {500, 1},                    // right of it
    };
    for (const auto& c : cases)
    {
        slider->SetValueFromX(c.x);
        EXPECT_NEAR(slider->_value, c.value, 1e-6) << c.x;
    }
    slider->_value = 0.5f;
    // The result tells whether the value changed: 0.5 onto 0.5 is false, 0.6 is true.
    EXPECT_FALSE(slider->SetValueFromX(20 + 0.5f * 160));
    EXPECT_TRUE(slider->SetValueFromX(20 + 0.6f * 160));
}

TEST_F(Sliders, ADegenerateTrackOrRangeGivesZeroNeverNaN)
{
    slider->_value = 0.5f;
    slider->_maximum = 0;
    // Starting from 0.5 makes the fall to 0 a real change, hence the true result.
    EXPECT_TRUE(slider->SetValueFromX(100));
    EXPECT_EQ(slider->_value, 0);
    // With value and maximum both 0, their quotient would be 0 / 0, and a NaN margin would follow.
    slider->UpdateKnob();
    EXPECT_TRUE(std::isfinite(slider->GetKnob()->GetMarginX()));

    slider->_maximum = 1;
    slider->_value = 0.5f;
    slider->SetSize(40, slider->GetHeight());  // 5 + 15 = 20 = 40 - 5 - 15
    // The track has no length now, so x - 20 = 10 would be divided by 0.
    slider->SetValueFromX(30);
    EXPECT_EQ(slider->_value, 0);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through;
    // the value must stay 0.
    slider->SetValueFromX(NAN);
    EXPECT_EQ(slider->_value, 0);
}

TEST_F(Sliders, TouchesMoveTheKnobAndTheReleaseAlwaysFires)
{
    _QNGUIImage* knob = slider->GetKnob();
    // At gives screen positions, unlike the local x above: 30 + 0.257 * 160 = 71.12. Touching down
    // already sets the value and fires once.
    Touch(kTouchBegan, At(0.257f), 70);
    EXPECT_NEAR(slider->_value, 0.25f, 1e-6);
    ASSERT_EQ(changes.calls.size(), 1u);
    EXPECT_EQ(changes.calls[0], slider);
    EXPECT_EQ(knob->GetBrightness(), 0.3f);
    // The knob sits at the floored value, 5 + 40 = 45, not under the finger.
    EXPECT_NEAR(knob->GetMarginX(), 5 + 0.25f * 160, 1e-3);
    EXPECT_EQ(knob->GetMarginY(), -1);
    EXPECT_FALSE(slider->_released);

    Touch(kTouchMoved, At(0.258f), 70);  // the same step: nothing fires
    EXPECT_EQ(changes.calls.size(), 1u);
    Touch(kTouchEnded);
    EXPECT_EQ(changes.calls.size(), 2u);  // unchanged, yet reported
    EXPECT_TRUE(slider->_released);
    EXPECT_EQ(knob->GetBrightness(), 0);
    EXPECT_EQ(knob->GetSaturation(), 0);

    // Left of the track: 0, and the knob turns grey.
    Touch(kTouchBegan, At(0.5f), 70);
    // Screen x 12 is 2 inside the slider, left of the track's start at 20.
    Touch(kTouchMoved, 12, 70);
    Touch(kTouchEnded);
    EXPECT_EQ(slider->_value, 0);
    EXPECT_EQ(knob->GetSaturation(), -1);

    // A locked knob stays where it is.
    slider->_locked = true;
    slider->_value = 1;
    slider->UpdateKnob();
    // Unlocked, a value of 1 would put the knob at 5 + 160 = 165; it stays at the 5 that the value
    // 0 gave it.
    EXPECT_EQ(knob->GetMarginX(), 5);
}

TEST_F(Sliders, LimiterMarksLieUnderTheKnobButNotAtTheMaximum)
{
    const int children = slider->GetSubviewCount();
    // Marks at the maximum or below 0 are refused, while 0 itself is accepted further down.
    slider->AddLimiterMark(1);
    slider->AddLimiterMark(-0.1f);
    EXPECT_EQ(slider->GetSubviewCount(), children);
    slider->AddLimiterMark(0.5f);
    slider->AddLimiterMark(0);
    ASSERT_EQ(slider->GetSubviewCount(), children + 2);
    // The marks are inserted just before the knob, which stays the last child: with n children at
    // first, they take n - 1 and n, and the knob moves to n + 1.
    EXPECT_EQ(slider->GetSubview(children + 1), slider->GetKnob());
    _QNGUIComponent* mark = slider->GetSubview(children - 1);
    EXPECT_EQ(mark->GetWidth(), 8);
    // The mark is centred on its place: 5 + 95 is 100, less half its width of 8 gives 96. For the
    // value 0 it starts at 1.
    EXPECT_EQ(mark->GetMarginX(), 5 + 190 * 0.5f - 4);
    EXPECT_EQ(slider->GetSubview(children)->GetMarginX(), 5 - 4);
}

namespace {

struct ComboBoxes : ListScene
{
    ComboBoxes() : ListScene(480, 320) {}

    void SetUp() override
    {
        ListScene::SetUp();
        combo = Add(new _QNComboBox);
        // The box measures 193 x 41, so it covers 40-233 by 40-81 and the taps at (60, 60) open
        // it.
        combo->SetPosition(40, 40);
        combo->SetChangeCallback(new _QNDefaultCallback<Recorder>(&changes, &Recorder::Note));
        Frame();
    }
    std::string Caption() const
    {
        const char* text = combo->GetCaption()->GetText();
        // A std::string must not be built from a null pointer, so a missing text reads as empty.
        return text ? text : "";
    }
    // Searches the popover's tree with a stack, so the tests need not know how deep the list lies.
    // Gives null when no popover is open or it holds no list.
    _QNGUIListBox* List() const
    {
        _QNPopover* popover = manager->GetPopover();
        if (!popover)
            return nullptr;
        // The list lies inside the popover's bubble.
        std::vector<_QNGUIComponent*> todo{popover};
        while (!todo.empty())
        {
            _QNGUIComponent* c = todo.back();
            todo.pop_back();
            if (auto* list = dynamic_cast<_QNGUIListBox*>(c))
                return list;
            for (int i = 0; i < c->GetSubviewCount(); ++i)
                todo.push_back(c->GetSubview(i));
        }
        return nullptr;
    }

    _QNComboBox* combo = nullptr;
    Recorder changes;
};

}  // namespace

TEST_F(ComboBoxes, TheCaptionShowsTheNewestItemUntilASelection)
{
    EXPECT_EQ(combo->GetWidth(), 193);
    EXPECT_EQ(combo->GetHeight(), 41);
    combo->AddItem("Novice", 0);
    combo->AddItem("Apprentice", 1);
    // Empty and null texts add no item: the count stays 2 and the caption keeps "Apprentice".
    combo->AddItem("", 2);
    combo->AddItem(nullptr, 3);
    EXPECT_EQ(combo->GetItemCount(), 2u);
    EXPECT_EQ(Caption(), "Apprentice");
    // The caption shows an item although nothing is selected yet; -1 stands for no selection.
    EXPECT_EQ(combo->GetSelectedId(), -1);

    combo->SelectById(0);
    EXPECT_EQ(Caption(), "Novice");
    EXPECT_EQ(combo->GetSelectedId(), 0);
    // An unknown id changes neither the caption nor the selection.
    combo->SelectById(7);
    EXPECT_EQ(Caption(), "Novice");
    EXPECT_EQ(combo->GetSelectedId(), 0);
    // Selecting from code fires nothing, even when the selection did change.
    EXPECT_TRUE(changes.calls.empty());
}

TEST_F(ComboBoxes, TheListOpensHighlightedInAComboPopoverAndAChoiceSelectsHidesAndFires)
{
    combo->AddItem("One", 10);
    combo->AddItem("Two", 20);
    combo->AddItem("Three", 30);
    combo->SelectById(20);
    Tap(60, 60);
    _QNPopover* popover = manager->GetPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->GetStyle(), _QNPopover::kStyleCombo);
    _QNGUIListBox* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetWidth(), 157);  // short items: the least width
    ASSERT_EQ(list->GetSubviewCount(), 3);
    // The id 20 belongs to the second item, so the highlight is on row 1.
    EXPECT_EQ(list->GetHighlight(), list->GetSubview(1));
    EXPECT_EQ(list->GetSubview(1)->GetCornerColors()[0], 255);
    EXPECT_EQ(list->GetSubview(1)->GetCornerColors()[3], 35);
    // A row's tag carries its item's id, not its index.
    EXPECT_EQ(list->GetSubview(2)->_tag, 30);
    EXPECT_EQ(list->GetSubview(2)->GetWidth(), 157);
    EXPECT_EQ(list->GetHeight(), 3 * 24);

    Frames(30);
    // Bounds are left, top, right and bottom on the screen. They are read after the frames, so
    // that the tap goes where the row then stands.
    const float* row = list->GetSubview(2)->GetBounds();
    Tap((row[0] + row[2]) / 2, (row[1] + row[3]) / 2);
    EXPECT_EQ(combo->GetSelectedId(), 30);
    EXPECT_EQ(Caption(), "Three");
    // The popover is closing but still exists, so the list and its rows can still be read here;
    // after the 60 frames below it is gone.
    EXPECT_TRUE(popover->IsClosing());
    ASSERT_EQ(changes.calls.size(), 1u);
    // The sender is the chosen row, whereas the slider and the spinner send themselves.
    EXPECT_EQ(changes.calls[0], list->GetSubview(2));
    Frames(60);
    EXPECT_EQ(manager->GetPopover(), nullptr);
}

TEST_F(ComboBoxes, HoldingTheButtonOpensTheListAndLongItemsWidenIt)
{
    combo->AddItem("A rather long choice of words", 1);
    // No release follows: the list is still closed after 20 frames and open by 40, so holding
    // alone opens it.
    Touch(kTouchBegan, 60, 60);
    Frames(20);
    EXPECT_EQ(manager->GetPopover(), nullptr);
    Frames(20);
    ASSERT_NE(manager->GetPopover(), nullptr);
    EXPECT_GT(List()->GetWidth(), 157);
    EXPECT_EQ(List()->GetHighlight(), nullptr);  // nothing selected yet
}

// The measure the legibility checks rest on, against pairs whose WCAG ratios are known.
TEST(Contrast, KnownPairsGiveTheirRatios)
{
    struct Pair
    {
        double a[3], b[3];
        double ratio;
    };
    const Pair pairs[] = {
        {{255, 255, 255}, {0, 0, 0}, 21.0},
        {{0, 0, 0}, {255, 255, 255}, 21.0},      // either order
        {{119, 119, 119}, {255, 255, 255}, 4.48},  // #777: just short of 4.5
        {{118, 118, 118}, {255, 255, 255}, 4.54},  // #767676: just enough
        {{30, 37, 48}, {30, 37, 48}, 1.0},
    };
    // The tolerance of 0.01 is finer than the gap between 4.48 and 4.54, so the two greys stay on
    // their own sides of 4.5. Black on white gives 1.05 / 0.05 = 21.
    for (const Pair& p : pairs)
        EXPECT_NEAR(ContrastRatio(p.a, p.b), p.ratio, 0.01) << p.a[0] << " on " << p.b[0];
}

// The list opens over the page under the combo box: a light backdrop with a white label across
// where the rows come, as the training page's "Match length, points" lies under its variant list.
TEST_F(ComboBoxes, TheOpenListStandsOnAnOpaquePanelAndEveryRowReads)
{
    auto* backdrop = new _QNGUIComponent;
    backdrop->SetBackgroundColor(255, 255, 255, 255);
    backdrop->FillParent();
    gui.Append(backdrop, kLayerScreen);
    auto* label = new _QNGUITextBox;
    label->SetFont("2", 18);
    label->SetColor(242, 242, 242, 255);
    label->SetSize(300, 30);
    label->SetPosition(30, 70);
    label->SetText("Match length, points");
    backdrop->AddSubview(label);
    for (const char* text : {"Long Nardy", "Backgammon", "Nackgammon", "Old English"})
        combo->AddItem(text, static_cast<int>(combo->GetItemCount()));
    combo->SelectById(1);
    Tap(60, 60);
    Frames(60);
    _QNGUIListBox* list = List();
    ASSERT_NE(list, nullptr);

    // Updating by 0 seconds lets no time pass, so two pictures differ just by what the test
    // changed in between. The clear makes black show wherever the backdrop is hidden.
    const auto draw = [this] {
        gui.Update(0);
        host->Render().Clear(0, 0, 0, 1);
        gui.Draw();
    };
    // What lies behind changes nothing on the list.
    draw();
    const std::vector<std::uint8_t> overWhite = host->Pixels();
    backdrop->_visible = false;
    draw();
    const std::vector<std::uint8_t> overBlack = host->Pixels();
    const float* b = list->GetBounds();
    // Counts colour channels, not pixels, that differ by more than 2; smaller differences pass as
    // rounding.
    int seeThrough = 0;
    for (int y = static_cast<int>(b[1]); y < static_cast<int>(b[3]); ++y)
        for (int x = static_cast<int>(b[0]); x < static_cast<int>(b[2]); ++x)
        {
            // Four bytes a pixel, row after row: at a width of 480, the pixel (2, 1) starts at
            // (480 + 2) * 4 = 1928. The fourth byte is not compared.
            const size_t p = (static_cast<size_t>(y) * static_cast<size_t>(screen[0]) + static_cast<size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c)
                seeThrough += std::abs(int(overWhite[p + c]) - int(overBlack[p + c])) > 2;
        }
    EXPECT_EQ(seeThrough, 0);

    // The white page must be back before the contrast is measured, or the rows would be judged
    // over black.
    backdrop->_visible = true;
    const std::vector<TextContrast> rows = MeasureTextContrast({manager->GetPopover()}, host->Render(), draw);
    // The popover is the sole root handed over, so the backdrop's own label is not among the four
    // texts.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(AllLegible(rows));
    // The selected row under its highlight too.
    EXPECT_EQ(list->GetHighlight(), list->GetSubview(1));
    EXPECT_EQ(rows[1].text, "Backgammon");
}

namespace {

// Five items of 40 x 40 in a spinner of 200 x 60 at (50, 100).
struct Spinners : ListScene
{
    void SetUp() override
    {
        ListScene::SetUp();
        spinner = Add(new _QNSpinner);
        // Taps use screen positions, so 50 and 100 come off them to get the place inside the
        // spinner.
        spinner->SetPosition(50, 100);
        spinner->SetSize(200, 60);
        for (int i = 0; i < 5; ++i)
        {
            auto* item = new _QNGUIComponent;
            item->SetSize(40, 40);
            spinner->AddItem(item);
            items.push_back(item);
        }
    }
    // Where item i rests with the selection s.
    static float RestX(int i, int s) { return 100 - 20 - 30.0f * static_cast<float>(s - i); }

    _QNSpinner* spinner = nullptr;
    std::vector<_QNGUIComponent*> items;
    Recorder changes;
};

}  // namespace

TEST_F(Spinners, StartSelectsWithoutAnimationOrCallback)
{
    spinner->Start(2, new _QNDefaultCallback<Recorder>(&changes, &Recorder::Note));
    Frame();
    EXPECT_EQ(spinner->GetSelectedIndex(), 2);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // The look depends on the distance from the selection: an item two steps away has scale
        // 0.6, saturation -1 and brightness -0.6.
        const float d = static_cast<float>(std::abs(2 - i));
        EXPECT_FLOAT_EQ(items[i]->GetScaleX(), 1 - 0.2f * d);
        // RestX centres the selected item, 100 - 20 = 80, and moves the others by 30 a step: item
        // 0 rests at 20, item 4 at 140. Scaling does not change these margins.
        EXPECT_FLOAT_EQ(items[i]->GetMarginX(), RestX(i, 2));
        EXPECT_FLOAT_EQ(items[i]->GetMarginY(), 10);
        EXPECT_FLOAT_EQ(items[i]->GetSaturation(), -0.5f * d);
        EXPECT_FLOAT_EQ(items[i]->GetBrightness(), -0.3f * d);
    }
    EXPECT_TRUE(changes.calls.empty());
    ASSERT_NE(spinner->GetPreviousArea(), nullptr);
    // The tap areas take 80 at each side of the 200, leaving the middle 40, as wide as an item,
    // free.
    EXPECT_EQ(spinner->GetPreviousArea()->GetWidth(), 80);
    EXPECT_EQ(spinner->GetNextArea()->GetX(), 120);
    EXPECT_TRUE(spinner->GetPreviousArea()->_visible);
    EXPECT_TRUE(spinner->GetNextArea()->_visible);
}

TEST_F(Spinners, TheEndsHideTheirTapAreas)
{
    spinner->Start(2, nullptr);
    spinner->Select(0, false);
    EXPECT_FALSE(spinner->GetPreviousArea()->_visible);
    EXPECT_TRUE(spinner->GetNextArea()->_visible);
    spinner->Select(4, false);
    EXPECT_TRUE(spinner->GetPreviousArea()->_visible);
    EXPECT_FALSE(spinner->GetNextArea()->_visible);
    // Indexes outside 0-4 are ignored, so 4 stays selected.
    spinner->Select(5, false);
    spinner->Select(-1, false);
    EXPECT_EQ(spinner->GetSelectedIndex(), 4);

    // A second start replaces the tap areas.
    _QNGUIButton* before = spinner->GetPreviousArea();
    // The old area is compared by address alone afterwards, as this call replaces it. The child
    // count of 3 below shows that none of the earlier areas stays behind.
    spinner->Start(0, nullptr);
    EXPECT_NE(spinner->GetPreviousArea(), before);
    EXPECT_FALSE(spinner->GetPreviousArea()->_visible);
    EXPECT_EQ(spinner->GetSubviewCount(), 3);
}

TEST_F(Spinners, ATapStepsOverAThirdOfASecondAndFires)
{
    spinner->Start(2, new _QNDefaultCallback<Recorder>(&changes, &Recorder::Note));
    Frame();
    // This is (180, 30) inside the spinner, within the next area's 120-200. The index and the
    // callback change at once; just the look follows over time.
    Tap(230, 130);  // the next area
    EXPECT_EQ(spinner->GetSelectedIndex(), 3);
    ASSERT_EQ(changes.calls.size(), 1u);
    EXPECT_EQ(changes.calls[0], spinner);
    // 10 frames make 0.175 s, about half way, so the scale lies between 0.8 and 1. With 11 more it
    // is 0.3675 s, past the third of a second.
    Frames(10, 0.0175f);
    EXPECT_GT(items[3]->GetScaleX(), 0.8f);
    EXPECT_LT(items[3]->GetScaleX(), 1.0f);
    Frames(11, 0.0175f);
    EXPECT_FLOAT_EQ(items[3]->GetScaleX(), 1);
    EXPECT_FLOAT_EQ(items[2]->GetScaleX(), 0.8f);
    // Three steps from the selection the item rests at 80 - 90 = -10, and its saturation goes on
    // to -1.5 without stopping at -1.
    EXPECT_FLOAT_EQ(items[0]->GetMarginX(), RestX(0, 3));
    EXPECT_FLOAT_EQ(items[0]->GetSaturation(), -1.5f);

    Tap(70, 130);  // the previous area
    EXPECT_EQ(spinner->GetSelectedIndex(), 2);
    EXPECT_EQ(changes.calls.size(), 2u);
}

TEST_F(Spinners, ClearDropsTheItemsAndTheSelection)
{
    spinner->Start(1, new _QNDefaultCallback<Recorder>(&changes, &Recorder::Note));
    spinner->Clear();
    EXPECT_EQ(spinner->GetStrip()->GetSubviewCount(), 0);
    EXPECT_EQ(spinner->GetSelectedIndex(), -1);
    // With the items gone, index 0 is out of range too.
    spinner->Start(0, nullptr);  // no items: nothing
    EXPECT_EQ(spinner->GetSelectedIndex(), -1);
}
