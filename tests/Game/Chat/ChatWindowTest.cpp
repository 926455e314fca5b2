// The chat panel: opening and closing, tabs and modes, the day groups of the shown channel, the
// input bar and the flood check in front of sending, friend changes and disconnection.

#include "ChatWindowFixture.h"

#include "QNBaseCommunicationUnit.h"
#include "QNConfig.h"
#include "QNEventId.h"
#include "QNGUIComponent.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNText.h"

namespace {

using ChatWindow = ChatWindowTest;

// An intent for a friend chat is carried out even when the chat is on screen already, while the
// fade belongs to the opening alone.
TEST_F(ChatWindow, OpeningTwiceFadesOnceAndAFriendIntentOpensHisConversationEvenWhenShown)
{
    OpenSignedIn();
    ASSERT_TRUE(guiManager->IsChatShown());
    EXPECT_EQ(Window().GetMode(), 2);
    EXPECT_EQ(Window().GetCurrentChannel(), &Room());
    EXPECT_FLOAT_EQ(Window().GetRootPanel()->GetAlpha(), 255.0f);
    // Shown already: no second fade from transparent.
    guiManager->ShowChat(nullptr);
    EXPECT_FLOAT_EQ(Window().GetRootPanel()->GetAlpha(), 255.0f);

    _QNIntent stranger(kIntentFriendChat);
    // Word 0 of the intent is the player's id. Player 5 is not among the friends, so there is no
    // conversation to open.
    stranger._words[0] = 5;
    guiManager->ShowChat(&stranger);
    EXPECT_EQ(Window().GetMode(), 2) << "a non-friend leaves the mode";
    _QNIntent ann(kIntentFriendChat);
    ann._words[0] = kAnn;
    guiManager->ShowChat(&ann);
    EXPECT_EQ(Window().GetMode(), 4);
    ASSERT_NE(Window().GetCurrentChannel(), nullptr);
    EXPECT_EQ(Window().GetCurrentChannel()->GetId(), kAnnChannel);
    // The window and the chat manager each keep the open conversation, and the two must agree.
    EXPECT_EQ(Chat().GetSelectedConversation(), &Conversation());
    EXPECT_TRUE(Window().GetConversationHeader()->_visible);
    EXPECT_STREQ(Window().GetHeaderName()->GetText(), "Ann");

    // Closing fades out; the panel stays visible until the fade ends.
    EXPECT_EQ(guiManager->HideChat(), &Window());
    EXPECT_FALSE(Window().IsShown());
    EXPECT_TRUE(Window()._visible);
    Frames(0.3);
    EXPECT_FALSE(Window()._visible);
    EXPECT_FALSE(guiManager->IsChatShown());
    // Escape closes as the exit button does.
    guiManager->ShowChat(nullptr);
    EXPECT_TRUE(Window().OnKeyPress(33));
    EXPECT_FALSE(Window().IsShown());
}

TEST_F(ChatWindow, OwnedEmotesAreAskedForOnlyWhileTheListIsEmpty)
{
    SignInAndJoin();
    // Clears away any request from the sign-in, so the one counted below comes from opening the
    // chat.
    Written({67});
    guiManager->ShowChat(nullptr);
    EXPECT_EQ(Written({67}).size(), 1u);
    guiManager->HideChat();
    // Lets the fade finish, so the second opening starts from a panel that is really gone.
    Frames(0.3);
    // The answer fills the list with two emotes, and from then on an opening has nothing to ask
    // for.
    Deliver(68, RecordBody().Int(2).Int(4001).Int(4003));
    ASSERT_EQ(Me().GetItems().size(), 2u);
    guiManager->ShowChat(nullptr);
    EXPECT_TRUE(Written({67}).empty());
}

TEST_F(ChatWindow, TabsSitByTheirCountAndColourTheActiveCaption)
{
    OpenSignedIn();
    ASSERT_EQ(TabModes(), (std::vector<int32_t>{2, 4})) << "no emotes tab outside matches and the gallery";
    const float width = Window().GetWidth();
    // The tabs share the middle 80 percent of the width and each is centred in its share, cut to a
    // whole number. At a width of 1000 two tabs get 400 each, from 100 and from 500; a tab 301
    // wide moves in by 49, not 49.5, and sits at 149 and 549.
    const float each = 0.8f * width / 2.0f;
    for (size_t i = 0; i < 2; ++i) {
        const _QNGUIButton* tab = Window().GetTabs()[i];
        EXPECT_FLOAT_EQ(tab->GetMarginX(), 0.1f * width + float(i) * each + float(int((each - tab->GetWidth()) / 2.0f)));
    }
    auto caption = [&](size_t i) {
        // The caption lies two levels down: the group with tag 2 inside the tab, then the text box
        // with tag 4.
        const _QNGUIComponent* group = Window().GetTabs()[i]->FindSubviewByTag(2);
        return static_cast<const _QNGUITextBox*>(group->FindSubviewByTag(4));
    };
    const _QNColor active = caption(0)->GetOwnColor();
    const _QNColor inactive = caption(1)->GetOwnColor();
    EXPECT_EQ((std::vector<float>{active.r, active.g, active.b, active.a}), (std::vector<float>{255, 255, 255, 230}));
    EXPECT_EQ((std::vector<float>{inactive.r, inactive.g, inactive.b, inactive.a}), (std::vector<float>{210, 185, 167, 255}));
    // The room's tab carries the name of the joined room, not a fixed caption.
    EXPECT_STREQ(caption(0)->GetText(), "Room 1");

    Window().SelectTab(4);
    EXPECT_EQ(sounds.Count("tab_sound"), 1);
    EXPECT_EQ(Chat().GetChatMode(), 4);
    EXPECT_TRUE(Window().GetConversationPanel()->_visible);
    EXPECT_EQ(Window().GetConversationList().size(), 1u);
    // Selecting the current tab must return before the sound, so the count stays at 1.
    Window().SelectTab(4);
    EXPECT_EQ(sounds.Count("tab_sound"), 1) << "the current tab again does nothing";
}

TEST_F(ChatWindow, DaysGroupTheShownUnitsAndHiddenUnitsAreNotListed)
{
    SignInAndJoin();
    // The groups are counted exactly, so whatever joining left in the room is dropped first.
    Room().ClearUnits();
    const int64_t day = 86400;
    const int64_t base = 1800000000;
    // The lines lie a whole day apart, which puts them in three groups whatever hour the base time
    // falls on.
    for (int i = 0; i < 3; ++i)
        DeliverList(61, 1, Line(7, "day " + std::to_string(i), base + i * day));
    // Both lines lie seconds after the last one, on the same day, so hiding them must not remove
    // the third group.
    DeliverList(61, 2, RecordBody().Raw(Line(7, "removed", base + 2 * day + 10).GetBytes()).Raw(Line(7, "hidden", base + 2 * day + 20).GetBytes()));
    const auto& units = Room().GetUnits();
    // The flags are set before the chat opens, because the groups are built when it is shown.
    units[units.size() - 2]->SetFlag(kUnitRemoved, true);
    units[units.size() - 1]->SetFlag(kUnitBlackListed, true);
    guiManager->ShowChat(nullptr);
    const auto& groups = Window().GetDayGroups();
    ASSERT_EQ(groups.size(), 3u);
    size_t listed = 0;
    for (const auto& group : groups)
        for (const _QNBaseCommunicationUnit* unit : group.units) {
            ++listed;
            EXPECT_FALSE(unit->HasFlag(kUnitRemoved | kUnitBlackListed));
        }
    // Five units are in the room and three are listed. The loop above shows that no hidden one is
    // among them, this line that no visible one is lost.
    EXPECT_EQ(listed, Room().GetUnits().size() - 2);
    _QNGUITable& table = *Window().GetMessageTable();
    // The first header is taller than the ones between two days.
    EXPECT_FLOAT_EQ(table.GetHeaderHeight(0), 80.0f);
    EXPECT_FLOAT_EQ(table.GetHeaderHeight(1), 15.0f);
    EXPECT_FLOAT_EQ(table.GetHeaderHeight(2), 15.0f);
}

TEST_F(ChatWindow, TheInputBarGrowsToTwoFontSizesAboveItsStart)
{
    OpenSignedIn();
    const float start = Window().GetInputBar()->GetHeight();
    EXPECT_FLOAT_EQ(start, Window().GetInputMinimum());
    // The limit follows the font: a bar that starts at 50 with a font size of 20 would stop at 90.
    EXPECT_FLOAT_EQ(Window().GetInputMaximum(), start + 2.0f * float(Window().GetInputBox()->GetFontSize()));
    std::string words;
    // 200 characters, far more than the bar can show, so the height is held by the maximum and not
    // by the text.
    for (int i = 0; i < 40; ++i)
        words += "word ";
    Window().GetInputBox()->SetText(words.c_str());
    Window().FitInputBar();
    EXPECT_FLOAT_EQ(Window().GetInputBar()->GetHeight(), Window().GetInputMaximum());
    Window().GetInputBox()->SetText("short");
    // Fitting works both ways: a short text brings the bar back to exactly its starting height.
    Window().FitInputBar();
    EXPECT_FLOAT_EQ(Window().GetInputBar()->GetHeight(), start);
}

TEST_F(ChatWindow, TheFloodCheckRefusesFastAndRepeatedRoomLinesButNotConversations)
{
    OpenSignedIn();
    // Written reads all waiting frames and drops those of other types, so every type that matters
    // has to be named in the one call.
    Written({60, 62, 150});
    const std::string first = "hello everyone";
    Window().GetInputBox()->SetText(first.c_str());
    Window().SendInput();
    EXPECT_EQ(Written({60}).size(), 1u);
    EXPECT_EQ(Input(), "");

    // Sixty code points two seconds later wait four: refused, the text kept, the cursor at 0.
    Advance(2.0);
    std::string sixty;
    // One-byte and two-byte characters alternate, so 60 code points take 90 bytes. The wait must
    // go by the code points.
    for (int i = 0; i < 60; ++i)
        sixty += (i % 2) != 0 ? "\xC3\xA9" : "b";
    Window().GetInputBox()->SetText(sixty.c_str());
    Window().SendInput();
    EXPECT_TRUE(Written({60}).empty());
    EXPECT_EQ(Input(), sixty);
    // Counted from the end, the full length of 60 is the place before the first character.
    EXPECT_EQ(Window().GetInputBox()->GetCursorFromEnd(), Utf8Length(sixty.c_str()));
    EXPECT_EQ(sounds.Count("chip_denied"), 1);

    // The same line in the conversation is sent at once, as packet 150.
    Window().SetMode(4);
    // Opening the conversation makes it the target of SendInput. No time has passed since the
    // refusal, so only the change of channel lets the line through.
    Window().OpenConversation(kAnnChannel);
    Window().GetInputBox()->SetText(sixty.c_str());
    Window().SendInput();
    EXPECT_EQ(Written({150}).size(), 1u);

    // A long line repeated in the room: the input empties and the toast says so.
    Window().SetMode(2);
    Advance(10.0);
    const std::string repeated = "this is a rather long line of chat text";
    // Puts the line among the sent ones without sending it. The ten seconds on either side rule
    // out the wait as the reason for the refusal.
    Chat().RememberOutgoingText(repeated.c_str());
    Advance(10.0);
    Window().GetInputBox()->SetText(repeated.c_str());
    Window().SendInput();
    EXPECT_TRUE(Written({60}).empty());
    // Unlike a line sent too fast, which is kept for another try, a repeated one is thrown away.
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(sounds.Count("chip_denied"), 2);
    // Other toasts may be up at the same time, so all are searched for the text.
    bool toast = false;
    for (const _QNGUITextBox* box : guiManager->GetToasts())
        toast = toast || (box->GetText() != nullptr && std::string(box->GetText()) == "You have already written that.");
    EXPECT_TRUE(toast);
}

TEST_F(ChatWindow, TheLastFriendGoneWhileHisConversationIsOpenLeavesForTheRoom)
{
    OpenSignedIn();
    _QNIntent ann(kIntentFriendChat);
    ann._words[0] = kAnn;
    guiManager->ShowChat(&ann);
    ASSERT_EQ(Window().GetMode(), 4);
    // False means that the friend is gone. Ann is the only one, so her open conversation and the
    // tab of all conversations go together.
    Deliver(114, RecordBody().Bool(false).Int(kAnn));
    EXPECT_EQ(Window().GetMode(), 2);
    EXPECT_EQ(Chat().GetChatMode(), 2);
    EXPECT_EQ(TabModes(), (std::vector<int32_t>{2}));
    // The window must let go of the conversation here, since the manager frees it later.
    EXPECT_EQ(Window().GetCurrentChannel(), Chat().GetGlobalChat());

    // The first friend again brings the tab back.
    Deliver(114, RecordBody().Bool(true).Int(88).String("Bo").String("photo_of_bo_88").Byte(5).Int(58).Bool(true));
    EXPECT_EQ(TabModes(), (std::vector<int32_t>{2, 4}));
}

TEST_F(ChatWindow, ADisconnectDropsTheTabsAndHidesThePanelAndTheNextOpenRebuildsThem)
{
    OpenSignedIn();
    ASSERT_FALSE(Window().GetTabs().empty());
    // The panel is closed first and the event follows. Closing alone only hides it; the event
    // makes it drop its tabs and its channel.
    root.CloseEverythingOnDisconnect();
    EXPECT_FALSE(Window().IsShown());
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_TRUE(Window().GetTabs().empty());
    EXPECT_EQ(Window().GetCurrentChannel(), nullptr);
    Frames(0.3);
    guiManager->ShowChat(nullptr);
    // Tabs are made again on the next opening, so nothing kept from before the disconnect is
    // needed.
    EXPECT_EQ(TabModes(), (std::vector<int32_t>{2, 4}));
}

TEST_F(ChatWindow, RowsFollowEveryBatchOfTheShownChannel)
{
    OpenSignedIn();
    // A batch past a hundred units trims the oldest: the rows must not keep them.
    RecordBody lines;
    // The room keeps 100 units at most, so a batch of 120 pushes out units that were in the rows,
    // and even some of its own.
    for (int i = 0; i < 120; ++i)
        lines.Raw(Line(7, "line " + std::to_string(i), 1800000000 + i).GetBytes());
    DeliverList(61, 120, lines);
    // The addresses of the units the room owns now. A row pointer is only looked up here and not
    // followed, so one left from a trimmed unit fails the test instead of reading freed memory.
    std::set<const _QNBaseCommunicationUnit*> held;
    for (const auto& unit : Room().GetUnits())
        held.insert(unit.get());
    size_t listed = 0;
    for (const auto& group : Window().GetDayGroups())
        for (const _QNBaseCommunicationUnit* unit : group.units) {
            ++listed;
            EXPECT_EQ(held.count(unit), 1u);
        }
    // Equal counts show that the rows also miss no unit.
    EXPECT_EQ(listed, Room().GetUnits().size());
}

TEST_F(ChatWindow, TheConversationListIsRebuiltFromTheManagerAtEveryShow)
{
    OpenSignedIn();
    Deliver(114, RecordBody().Bool(true).Int(88).String("Bo").String("photo_of_bo_88").Byte(5).Int(58).Bool(true));
    Window().SelectTab(4);
    EXPECT_EQ(Window().GetConversationList().size(), 2u);
    Deliver(114, RecordBody().Bool(false).Int(88));
    // The retired conversation is freed a minute later; the list no longer names it.
    Frames(61.0);
    Window().ShowCurrentMode();
    ASSERT_EQ(Window().GetConversationList().size(), 1u);
    EXPECT_EQ(Window().GetConversationList()[0], &Conversation());
    // Reloading builds the rows from the list, and an entry left from the freed conversation would
    // be used here.
    Window().GetConversationTable()->ReloadData();
}

TEST_F(ChatWindow, ALineOfSomebodyNotTakingPartShowsItsTextWithoutNameOrTouchArea)
{
    OpenSignedIn({7, 555});
    // Both lines come while 555 and 7 are still in the room; only afterwards is 555 taken out.
    DeliverList(61, 1, Line(555, "from a stranger"));
    DeliverList(61, 1, Line(7, "from a member"));
    // 555 left the room's list since his line came.
    Room().ClearParticipants();
    Room().AddParticipant(7, "Member", 4, 1, "photo_member", false);
    // The participants were changed directly in the channel, so the window has to be told to build
    // its rows again.
    Window().RefreshMessages(true);
    _QNGUITable& table = *Window().GetMessageTable();
    // Only rows in view have cells. Without scrolling and laying out, ShownCell could return null
    // for the newest lines.
    table.ScrollToBottom();
    table.LayoutVisibleCells();
    const int32_t last = int32_t(Window().GetDayGroups().size()) - 1;
    const int32_t rows = int32_t(Window().GetDayGroups().back().units.size());
    // The stranger's line came second to last and the member's last, so they are the two final
    // rows of the last day.
    const _QNGUITableCell* stranger = ShownCell(table, last, rows - 2);
    const _QNGUITableCell* member = ShownCell(table, last, rows - 1);
    ASSERT_NE(stranger, nullptr);
    ASSERT_NE(member, nullptr);
    // In a message cell subview 2 is the name, 4 the touch area and 6 the text.
    EXPECT_STREQ(static_cast<const _QNGUITextBox*>(stranger->GetSubview(6))->GetText(), "from a stranger");
    // The name is null and not an empty string. Cells are reused, so a name from an earlier row
    // must be cleared as well.
    EXPECT_EQ(static_cast<const _QNGUITextBox*>(stranger->GetSubview(2))->GetText(), nullptr);
    EXPECT_FALSE(stranger->GetSubview(4)->_visible);
    EXPECT_STREQ(static_cast<const _QNGUITextBox*>(member->GetSubview(2))->GetText(), "Member");
    EXPECT_TRUE(member->GetSubview(4)->_visible);
    // The touch area carries the player's id in its tag, which is how a tap finds the player.
    EXPECT_EQ(member->GetSubview(4)->_tag, 7);
}

TEST_F(ChatWindow, MarkupInNamesAndLinesIsShownAsWritten)
{
    OpenSignedIn({});
    DeliverList(61, 1, Members({}));
    // These characters have a meaning in the text boxes' markup. A player chooses his name freely,
    // so it must come out character by character.
    const std::string name = "{#evil}#";
    // The player joins before his line arrives, since the name is drawn only for somebody taking
    // part.
    DeliverList(61, 1, RecordBody().Int(3).Int(1).Raw(Member(9, name).GetBytes()));
    DeliverList(61, 1, Line(9, "{link}#here"));
    _QNGUITable& table = *Window().GetMessageTable();
    table.ScrollToBottom();
    table.LayoutVisibleCells();
    const auto& units = Window().GetDayGroups().back().units;
    const _QNGUITableCell* cell = ShownCell(table, int32_t(Window().GetDayGroups().size()) - 1, int32_t(units.size()) - 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(std::string(static_cast<const _QNGUITextBox*>(cell->GetSubview(2))->GetText()), name);
    EXPECT_EQ(std::string(static_cast<const _QNGUITextBox*>(cell->GetSubview(6))->GetText()), "{link}#here");
}

}  // namespace
