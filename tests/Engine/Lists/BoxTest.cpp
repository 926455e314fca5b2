/*
 * Checks how the vertical and horizontal boxes place children one after another and how that grows
 * the content size. A child's margin is read straight after it is appended, so the expected
 * numbers build on one another and the order of appends matters. The last steps add a scrollbar or
 * an offset to show what they do to widths and margins.
 */
#include "ListScene.h"
#include "QNGUIHBox.h"
#include "QNGUIVBox.h"

namespace {

_QNGUIComponent* Block(float x, float y, float width, float height)
{
    auto* block = new _QNGUIComponent;
    block->SetSize(width, height);
    block->SetPosition(x, y);
    return block;
}

using Boxes = ListScene;

}  // namespace

TEST_F(Boxes, AVerticalBoxStacksWithSpacingGapsAndTopAndBottomSpace)
{
    auto* box = Add(new _QNGUIVBox);
    box->SetSize(120, 100);
    box->_spacing = 4;
    box->_topSpace = 10;
    box->_bottomSpace = 6;

    _QNGUIComponent* first = Block(7, 99, 50, 20);
    box->AppendWithGap(first, 0);
    EXPECT_EQ(first->GetMarginX(), 7);  // keeps its x
    EXPECT_EQ(first->GetMarginY(), 10); // the top space
    EXPECT_EQ(box->GetContentHeight(), 10 + 20 + 6);

    _QNGUIComponent* second = Block(0, 0, 30, 15);
    box->AppendWithGap(second, 3);
    EXPECT_EQ(second->GetMarginY(), 30 + 4 + 3);

    _QNGUIComponent* third = Block(5, 0, 30, 12);
    // The second child ends at 37 + 15 = 52, so this one starts at 56 and ends at 68. Its x of 5
    // is kept and not taken off the width.
    box->AppendFullWidth(third);
    EXPECT_EQ(third->GetMarginY(), 52 + 4);
    EXPECT_EQ(third->GetMarginX(), 5);
    EXPECT_EQ(third->GetWidth(), 120);
    EXPECT_EQ(box->GetContentHeight(), 68 + 6);

    // Beside a bar that takes a lane, the full width is the usable width.
    box->SetScrollbarInFront(false);
    box->ShowScrollbar(true);
    _QNGUIComponent* fourth = Block(0, 0, 30, 12);
    // The lane takes 10 of the 120. Spacing puts the child at 68 + 4 = 72.
    box->AppendFullWidth(fourth);
    EXPECT_EQ(fourth->GetWidth(), 110);
    EXPECT_EQ(box->GetContentHeight(), 72 + 12 + 6);
}

TEST_F(Boxes, AnEmptyVerticalBoxStartsWithoutSpacing)
{
    auto* box = Add(new _QNGUIVBox);
    box->SetSize(120, 100);
    box->_spacing = 8;
    _QNGUIComponent* first = Block(0, 0, 50, 20);
    // Spacing goes between children, so the first gets just its own gap of 5, not 8 + 5.
    box->AppendWithGap(first, 5);
    EXPECT_EQ(first->GetMarginY(), 5);
}

TEST_F(Boxes, AHorizontalBoxStacksRightwardAtTheUsableHeight)
{
    auto* box = Add(new _QNGUIHBox);
    box->SetSize(100, 40);
    box->_spacing = 3;
    EXPECT_TRUE(box->GetHorizontalScroll());
    EXPECT_FALSE(box->GetVerticalScroll());

    _QNGUIComponent* first = Block(9, 0, 30, 10);
    box->Append(first);
    EXPECT_EQ(first->GetMarginX(), 0);
    EXPECT_EQ(first->GetMarginY(), 0);
    EXPECT_EQ(first->GetHeight(), 40);

    _QNGUIComponent* second = Block(0, 0, 50, 10);
    box->Append(second);
    EXPECT_EQ(second->GetMarginX(), 33);
    _QNGUIComponent* third = Block(0, 0, 50, 10);
    box->Append(third);
    EXPECT_EQ(third->GetMarginX(), 86);
    // 30 + 3 = 33, 33 + 50 + 3 = 86, and 86 + 50 = 136.
    EXPECT_EQ(box->GetContentWidth(), 136);

    // Wider than the view: it scrolls sideways only.
    box->SetContentOffset(20, 20);
    EXPECT_EQ(box->GetOffsetX(), 20);
    EXPECT_EQ(box->GetOffsetY(), 0);
    EXPECT_EQ(third->GetMarginX(), 66);
}
