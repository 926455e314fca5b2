// Window 19: the black list of packet 113, its edit mode, removals (119, the account, bus 76) and
// hostile answers.

#include "ChatWindowFixture.h"

#include "QNBlackList.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNQuestionMark.h"

#include <random>

namespace {

// Plays the server's part for window 19: a test signs in, opens the window through the GUI
// manager, delivers a hand-built packet 113 and compares the window's entries and widgets with it.
// What the window sends is read back with Written, which also empties the record of those packets,
// so a call whose result is dropped clears the ground for the next check. Removals are followed
// through the packet, the account, the bus event and the list, and Count receives that event.
struct Count
{
    void On(void*) { ++count; }
    int count = 0;
};

class BlackListWindow : public ChatWindowTest
{
protected:
    _QNBlackList& Open()
    {
        guiManager->OpenWindow(19, nullptr);
        auto* window = dynamic_cast<_QNBlackList*>(guiManager->FindWindow(19));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // Lays out the body as the count, then id and name for each player in the given order. The
    // count matches the records here; the hostile test builds its bodies by hand to break that.
    static RecordBody Players(std::vector<std::pair<int32_t, std::string>> players)
    {
        RecordBody body;
        body.Int(int32_t(players.size()));
        for (const auto& [id, name] : players)
            body.Int(id).String(name);
        return body;
    }
    // The cast is unchecked, so callers must pass a text box. A null text becomes "" because a
    // std::string cannot be built from a null pointer.
    static std::string Text(const _QNGUIComponent* box)
    {
        const char* text = static_cast<const _QNGUITextBox*>(box)->GetText();
        return text != nullptr ? text : "";
    }
};

TEST_F(BlackListWindow, ThreePlayersAreNumberedInPacketOrderWithTheSecondRowTinted)
{
    SignInAndJoin();
    // Drops any 112 already sent, so the single one counted below is the request made by opening
    // the window.
    Written({112});
    _QNBlackList& window = Open();
    EXPECT_EQ(Written({112}).size(), 1u);
    Deliver(113, Players({{13, "Zed"}, {14, "Amy"}, {15, "Bob"}}));
    ASSERT_EQ(window.GetEntries().size(), 3u);
    EXPECT_TRUE(window.GetTable()->_visible);
    EXPECT_TRUE(window.GetEditButton()->_visible);
    EXPECT_FALSE(window.GetHelpMark()->_visible);
    Frames(0.5);
    window.GetTable()->LayoutVisibleCells();
    const char* names[] = {"Zed", "Amy", "Bob"};
    for (int32_t row = 0; row < 3; ++row) {
        const _QNGUITableCell* cell = ShownCell(*window.GetTable(), 0, row);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(Text(cell->GetSubview(0)), std::to_string(row + 1) + ".");
        EXPECT_EQ(Text(cell->GetSubview(1)), names[row]);
        // The tag carries the player's id, not the row; the ids were delivered as 13, 14, 15,
        // hence 13 + row.
        EXPECT_EQ(cell->_tag, 13 + row);
        const float* corners = cell->GetCornerColors();
        if (row == 1)
        {
            EXPECT_EQ((std::vector<float>{corners[0], corners[1], corners[2], corners[3]}),
                      (std::vector<float>{255, 244, 180, 76}));
        }
        else
        {
            EXPECT_FLOAT_EQ(corners[3], 0.0f) << row;
        }
    }
    // A row tap outside edit mode asks for the player's profile.
    Written({21});
    window.OnRowTapped(const_cast<_QNGUITableCell*>(ShownCell(*window.GetTable(), 0, 2)));
    const std::vector<Bytes> sent = Written({21});
    ASSERT_EQ(sent.size(), 1u);
    // 0F 00 00 00 is 15 in little-endian order, the id of Bob in row 2.
    EXPECT_TRUE(HasBody(sent[0], Hex("0F 00 00 00")));
}

TEST_F(BlackListWindow, RemovingEveryPlayerSendsEachAndEndsEmpty)
{
    SignInAndJoin();
    // Only 14 is put in the account, so its removal can be seen there as well as in the window.
    Me().AddToBlackList(14);
    _QNBlackList& window = Open();
    Deliver(113, Players({{14, "Amy"}, {15, "Bob"}}));
    Count changes;
    g_QNEventBus->Subscribe(kEventBlackListChanged, new _QNDefaultCallback<Count>(&changes, &Count::On));
    // Scrolled down first, otherwise the return to offset 0 in edit mode would prove nothing.
    window.GetTable()->SetContentOffset(0.0f, 20.0f);
    window.ToggleEditMode();
    EXPECT_TRUE(window.IsEditMode());
    EXPECT_FLOAT_EQ(window.GetTable()->GetOffsetY(), 0.0f) << "edit mode scrolls to the top";
    Written({119});

    // The handler takes the row from the button's tag, so a bare button is enough to drive it.
    _QNGUIButton remove;
    remove._tag = 0;
    window.OnRemoveTapped(&remove);
    std::vector<Bytes> sent = Written({119});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(HasBody(sent[0], Hex("0E 00 00 00")));
    EXPECT_FALSE(Me().IsInBlackList(14));
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(window.GetEntries().size(), 1u);
    EXPECT_FALSE(window.GetEmptyText()->_visible);

    remove._tag = 7;
    window.OnRemoveTapped(&remove);
    EXPECT_TRUE(Written({119}).empty()) << "no such row";
    // Row 0 again: with Amy gone, Bob has moved up into it.
    remove._tag = 0;
    window.OnRemoveTapped(&remove);
    EXPECT_EQ(Written({119}).size(), 1u);
    EXPECT_EQ(changes.count, 2);
    EXPECT_TRUE(window.GetEntries().empty());
    EXPECT_TRUE(window.GetEmptyText()->_visible);
    EXPECT_EQ(Text(window.GetEmptyText()), "The list is empty");
    EXPECT_TRUE(window.GetHelpMark()->_visible);
    EXPECT_FALSE(window.GetEditButton()->_visible);
    EXPECT_FALSE(window.GetTable()->_visible);
}

TEST_F(BlackListWindow, HostileAnswersAreReadOnlyAsFarAsTheyGo)
{
    SignInAndJoin();
    _QNBlackList& window = Open();
    // A count far beyond the record.
    Deliver(113, RecordBody().Int(0x7FFFFFFF).Int(13).String("Zed"));
    // The count claims 2147483647 players but only one whole record follows, so reading must stop
    // where the data ends.
    EXPECT_EQ(window.GetEntries().size(), 1u);
    // Cut inside the second record.
    Deliver(113, RecordBody().Int(2).Int(13).String("Zed").Int(14));
    // Id 14 has no name behind it and is dropped, leaving Zed. The size is 1 and not 2 because an
    // answer replaces the entries of the one before.
    EXPECT_EQ(window.GetEntries().size(), 1u);
    // Negative and zero counts: the empty state.
    Deliver(113, RecordBody().Int(-5));
    EXPECT_TRUE(window.GetEntries().empty());
    EXPECT_TRUE(window.GetEmptyText()->_visible);
    // Random bodies.
    std::mt19937 random(113);
    // The fixed seed gives the same 40 bodies on each run, so a failure can be repeated.
    for (int i = 0; i < 40; ++i) {
        Bytes bytes(random() % 64);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        Deliver(113, RecordBody().Raw(bytes));
        // The bound reckons at least 8 bytes for a record: a body of 63 bytes may give 7 entries
        // at most, one under 8 bytes none.
        EXPECT_LE(window.GetEntries().size(), bytes.size() / 8);
    }
    // Names with markup stay text.
    Deliver(113, Players({{13, "{#x}#y"}}));
    ASSERT_EQ(window.GetEntries().size(), 1u);
    EXPECT_STREQ(window.GetEntries()[0]->GetName(), "{#x}#y");
}

}  // namespace
