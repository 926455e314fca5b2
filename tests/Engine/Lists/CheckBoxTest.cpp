/*
 * Drives a check box with taps and direct calls, and watches its marker, its label and its two
 * callbacks. A tap first asks the veto, then toggles, then reports the change, while a direct
 * SetChecked skips the callbacks. The fixture places one box, and its owner object both answers
 * the veto and records the state seen at the moment of the change.
 */
#include "ListScene.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"

namespace {

struct CheckBoxes : ListScene
{
    void SetUp() override
    {
        ListScene::SetUp();
        box = Add(new _QNCheckBox);
        // At 36 x 33 the box covers 20-56 by 20-53, so the taps at (30, 30) land on it.
        box->SetPosition(20, 20);
        Frame();
    }

    // The veto and what the changed callback saw.
    struct Owner
    {
        bool Allow(_QNCheckBox*) { return allow; }
        // Reads the state while the callback runs, so the record shows whether the toggle came
        // first. The cast relies on the box passing itself as the sender.
        void Changed(void* sender) { seen.push_back(static_cast<_QNCheckBox*>(sender)->IsChecked()); }
        bool allow = true;
        std::vector<bool> seen;
    } owner;
    _QNCheckBox* box = nullptr;
};

_QNGUITextBox* Label(float width, float height)
{
    auto* label = new _QNGUITextBox;
    label->SetFont("1", 16);
    label->SetSize(width, height);
    label->SetText("Sound");
    return label;
}

}  // namespace

TEST_F(CheckBoxes, ATapTogglesThenFiresAndSetCheckedFiresNothing)
{
    EXPECT_EQ(box->GetWidth(), 36);
    EXPECT_EQ(box->GetHeight(), 33);
    box->SetCallbacks(new _QNDefaultCallback<Owner>(&owner, &Owner::Changed),
                      new _QNDefaultCheckCallback<Owner>(&owner, &Owner::Allow));
    EXPECT_FALSE(box->GetMarker()->_visible);

    box->SetChecked(true);
    EXPECT_TRUE(box->GetMarker()->_visible);
    EXPECT_TRUE(owner.seen.empty());

    // SetChecked left the box ticked, so the first tap unticks it: false, then true.
    Tap(30, 30);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_FALSE(box->GetMarker()->_visible);
    Tap(30, 30);
    EXPECT_EQ(owner.seen, (std::vector<bool>{false, true}));  // after toggling

    owner.allow = false;
    // The refused tap leaves the tick from the tap before and adds no third record.
    Tap(30, 30);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(owner.seen.size(), 2u);
}

TEST_F(CheckBoxes, AVetoBoundToNothingBlocksEveryToggle)
{
    // The owner would answer true, so it is the null target that refuses.
    box->SetCallbacks(new _QNDefaultCallback<Owner>(&owner, &Owner::Changed),
                      new _QNDefaultCheckCallback<Owner>(nullptr, &Owner::Allow));
    Tap(30, 30);
    Tap(30, 30);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(owner.seen.empty());

    // Without a veto every tap toggles; the pair handed before is replaced.
    box->SetCallbacks(nullptr, nullptr);
    // One tap, as a second would bring the box back to unchecked and prove nothing.
    Tap(30, 30);
    EXPECT_TRUE(box->IsChecked());
}

TEST_F(CheckBoxes, TheLabelSitsBesideTheBoxWhichGrowsToCoverIt)
{
    _QNGUITextBox* label = Label(80, 40);
    box->SetLabel(label, true);
    EXPECT_EQ(label->GetMarginX(), 36 + 2);
    EXPECT_EQ(label->GetMarginY(), -7);  // trunc((33 - 7 - 40) / 2)
    EXPECT_EQ(box->GetWidth(), 38 + 80);
    // The label reaches from -7 to 33, so the height need not grow.
    EXPECT_EQ(box->GetHeight(), 33);

    box->SetChecked(true);
    // The tick switches the label to font "2" and back to "1", keeping the size.
    EXPECT_EQ(label->GetFont(), FindFont("2"));
    EXPECT_EQ(label->GetFontSize(), 16);
    box->SetChecked(false);
    EXPECT_EQ(label->GetFont(), FindFont("1"));

    // A tap on the label toggles too.
    Frame();
    // The label covers 58-138 across and 13-53 down on the screen, so x = 100 is well past the 36
    // of the box itself.
    Tap(100, 25);
    EXPECT_TRUE(box->IsChecked());
}

TEST_F(CheckBoxes, WithoutFontSwitchingTheLabelKeepsItsFont)
{
    _QNGUITextBox* label = Label(40, 10);
    box->SetLabel(label, false);
    EXPECT_EQ(label->GetMarginY(), 8);  // trunc((33 - 7 - 10) / 2)
    box->SetChecked(true);
    EXPECT_EQ(label->GetFont(), FindFont("1"));
}

TEST_F(CheckBoxes, DisabledIsGreyAndTakesNoTap)
{
    box->SetEnabled(false);
    EXPECT_EQ(box->GetBox()->GetSaturation(), -1);
    EXPECT_EQ(box->GetMarker()->GetSaturation(), -1);
    Tap(30, 30);
    EXPECT_FALSE(box->IsChecked());
    box->SetEnabled(true);
    EXPECT_EQ(box->GetBox()->GetSaturation(), 0);
    // The same tap that was ignored while disabled now toggles.
    Tap(30, 30);
    EXPECT_TRUE(box->IsChecked());
}
