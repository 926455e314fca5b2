/*
 * Covers list boxes, where a finger highlights and picks a row, and popup menus, whose rows each
 * carry a callback of their own. The list tests follow one touch through pressing, dragging and
 * releasing, since a drag that scrolls must not end as a choice. The menu tests show the menu in a
 * popover at an anchor, let frames pass, then tap a row where it stands on the screen. Recorders
 * count the calls and note the order of hiding and firing.
 */
#include "ListScene.h"
#include "QNCallback.h"
#include "QNGUIListBox.h"
#include "QNGUITextBox.h"
#include "QNPopover.h"
#include "QNPopupMenu.h"

#include <cmath>
#include <string>

namespace {

struct ListBoxes : ListScene
{
    // Three items of 20 with gaps of 10: 0-20, 30-50, 60-80, in a view 50 high at (10, 10).
    _QNGUIListBox* Make()
    {
        list = Add(new _QNGUIListBox);
        list->SetPosition(10, 10);
        list->SetSize(100, 50);
        list->_spacing = 10;
        list->SetSelectCallback(new _QNDefaultCallback<Recorder>(&chosen, &Recorder::Note));
        for (int i = 0; i < 3; ++i)
        {
            auto* item = new _QNGUIComponent;
            item->SetSize(10, 20);
            // The first two items get the tags 100 and 101; the third passes -1 to have the list
            // number it.
            list->AddItem(item, i == 2 ? -1 : 100 + i);
            items.push_back(item);
        }
        Frame();
        return list;
    }

    _QNGUIListBox* list = nullptr;
    std::vector<_QNGUIComponent*> items;
    Recorder chosen;
};

// A row's middle on the screen.
void Middle(const _QNGUIComponent* row, float& x, float& y)
{
    // Bounds are left, top, right and bottom. They change as things move, so run frames before
    // asking for a tap position.
    const float* b = row->GetBounds();
    x = std::trunc((b[0] + b[2]) / 2);
    y = std::trunc((b[1] + b[3]) / 2);
}

}  // namespace

TEST_F(ListBoxes, ItemsStackFullWidthAndATapSelectsTheItemOrNullOverAGap)
{
    Make();
    EXPECT_EQ(items[1]->GetMarginY(), 30);
    EXPECT_EQ(items[2]->GetMarginY(), 60);
    EXPECT_EQ(items[0]->GetWidth(), 100);
    EXPECT_EQ(items[0]->_tag, 100);
    EXPECT_EQ(items[2]->_tag, 3);  // -1: the number of children after adding

    // The view starts at y = 10, so 45 is 35 in the content, inside 30-50, and 35 is 25, in the
    // gap of 20-30. The gap still fires, with null.
    Tap(20, 45);  // item 1
    Tap(20, 35);  // the gap
    ASSERT_EQ(chosen.calls.size(), 2u);
    EXPECT_EQ(chosen.calls[0], items[1]);
    EXPECT_EQ(chosen.calls[1], nullptr);
}

TEST_F(ListBoxes, TheItemUnderTheFingerIsHighlightedUntilTheContentMoves)
{
    Make();
    Touch(kTouchBegan, 20, 45);
    EXPECT_EQ(list->GetHighlight(), items[1]);
    // The fourth number is 65 under a finger; the combo box's preselected row has 35.
    EXPECT_EQ(items[1]->GetCornerColors()[3], 65);
    // Moving the content takes the highlight away, and the drag selects nothing when it ends
    // over an item.
    Touch(kTouchMoved, 20, 35);
    // The finger went up by 10, so the content scrolled by 10 of the 30 that 80 in a view of 50
    // allows.
    EXPECT_EQ(list->GetOffsetY(), 10);
    EXPECT_EQ(list->GetHighlight(), nullptr);
    EXPECT_EQ(items[1]->GetCornerColors()[3], 0);
    // At offset 12 the finger is over 33 - 10 + 12 = 35, still item 1, so a choice would have been
    // possible.
    Touch(kTouchMoved, 20, 33);
    Touch(kTouchEnded);
    EXPECT_TRUE(chosen.calls.empty());

    // Leaving the list clears the highlight.
    Frame();
    // 25 down the view, which is item 1 for offsets from 5 to just under 25.
    Touch(kTouchBegan, 20, 35);
    EXPECT_EQ(list->GetHighlight(), items[1]);
    // The list ends at x = 110, so the finger is outside it and the release picks nothing.
    Touch(kTouchMoved, 200, 30);
    EXPECT_EQ(list->GetHighlight(), nullptr);
    Touch(kTouchEnded);
    EXPECT_TRUE(chosen.calls.empty());
}

namespace {

struct PopupMenus : ListScene
{
    PopupMenus() : ListScene(480, 320) {}

    struct Row
    {
        void Fired(void*)
        {
            ++count;
            // Asks while the callback runs, so the flag is true just when the popover was already
            // closing. Without a popover it stays false.
            _QNPopover* popover = g_QNGUIManager->GetPopover();
            hiddenFirst = popover && popover->IsClosing();
        }
        int count = 0;
        bool hiddenFirst = false;
    };

    void SetUp() override
    {
        ListScene::SetUp();
        anchor = Add(new _QNGUIComponent);
        anchor->SetSize(40, 20);
        anchor->SetPosition(300, 250);
        menu = new _QNPopupMenu;
        // Every callback is bound to its own row's counter, so a call to the wrong one shows.
        for (int i = 0; i < 3; ++i)
            menu->AddItem(texts[i], new _QNDefaultCallback<Row>(&rows[i], &Row::Fired));
        Frame();
    }

    const char* texts[3] = {"Profile", "Add to friends, if you like", "Block"};
    Row rows[3];
    _QNGUIComponent* anchor = nullptr;
    _QNPopupMenu* menu = nullptr;
};

}  // namespace

TEST_F(PopupMenus, RowsAreMeasuredTextsThatWidenTheMenu)
{
    ASSERT_EQ(menu->GetSubviewCount(), 3);
    // 240 is the least width; y adds up the heights, as the rows follow without gaps.
    float y = 0, widest = 240;
    for (int i = 0; i < 3; ++i)
    {
        auto* row = static_cast<_QNGUITextBox*>(menu->GetSubview(i));
        EXPECT_EQ(row->_tag, i);
        EXPECT_EQ(row->GetFont(), FindFont("2"));
        EXPECT_EQ(row->GetFontSize(), 21);
        EXPECT_EQ(row->GetOwnColor().g, 106);
        _QNTextMetrics metrics;
        // The limits of 9999 keep the text from wrapping, so this is its natural size. The menu
        // adds 5 to the height and 2 to the width.
        _QNGUITextBox::MeasureText(metrics, texts[i], FindFont("2"), 21, kLineBreakWord, false, 9999, 9999, 0, 0);
        EXPECT_EQ(row->GetHeight(), metrics.height + 5);
        EXPECT_EQ(row->GetMarginY(), y);
        y += row->GetHeight();
        widest = std::max(widest, metrics.width + 2);
    }
    // If the long text fitted into 240, the checks below would pass without any widening.
    EXPECT_GT(widest, 240) << "the long row should widen the menu";
    EXPECT_EQ(menu->GetWidth(), widest);
    EXPECT_EQ(menu->GetHeight(), y);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu->GetSubview(i)->GetWidth(), widest);
    // This menu was never shown in a popover, so the test deletes it itself.
    delete menu;
}

TEST_F(PopupMenus, ARowFiresOnlyItsOwnCallbackAfterThePopoverHides)
{
    menu->ShowAt(anchor, 12, 0, 0, 0, 0);
    ASSERT_NE(manager->GetPopover(), nullptr);
    Frames(30);
    float x, y;
    Middle(menu->GetSubview(1), x, y);
    Tap(x, y);
    EXPECT_EQ(rows[1].count, 1);
    EXPECT_TRUE(rows[1].hiddenFirst);
    EXPECT_EQ(rows[0].count + rows[2].count, 0);
    Frames(60);
    EXPECT_EQ(manager->GetPopover(), nullptr);
}

TEST_F(PopupMenus, NullAndRowsWithoutAValidTag)
{
    menu->ShowAt(anchor, 12, 0, 0, 0, 0);
    Frames(30);
    // Over no row: the menu ignores the null choice and stays.
    float x, y;
    // Taken while the row is visible; both taps use this point.
    Middle(menu->GetSubview(2), x, y);
    menu->GetSubview(2)->_visible = false;
    Tap(x, y);
    EXPECT_FALSE(manager->GetPopover()->IsClosing());
    // A row whose tag is no row index only hides the popover.
    menu->GetSubview(2)->_visible = true;
    // Valid tags are 0 to 2, so 7 finds no callback to fire.
    menu->GetSubview(2)->_tag = 7;
    Tap(x, y);
    EXPECT_TRUE(manager->GetPopover()->IsClosing());
    EXPECT_EQ(rows[0].count + rows[1].count + rows[2].count, 0);
}
