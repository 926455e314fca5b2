// What the player does in the chat besides writing: colours, the room choice, a friend's
// notifications, clearing, the player menu and name insertion, the black list request and
// accepting a friend request.

#include "ChatWindowFixture.h"

#include "QNBaseAlert.h"
#include "QNBaseCommunicationUnit.h"
#include "QNBlueButton.h"
#include "QNGUIImage.h"
#include "QNInvitationMessage.h"
#include "QNPopover.h"
#include "QNPopupMenu.h"
#include "QNText.h"

#include <filesystem>

namespace {

using ChatActions = ChatWindowTest;

// The components of a tree, depth first.
void Collect(_QNGUIComponent* root, std::vector<_QNGUIComponent*>& out)
{
    // The root itself is part of the result, and each parent stands before its children, so
    // callers may rely on tree order.
    out.push_back(root);
    for (int i = 0; i < root->GetSubviewCount(); ++i)
        Collect(root->GetSubview(i), out);
}

// Matches by dynamic_cast, so objects of classes derived from T are found too, in tree order. The
// root must not be null, because Collect calls it at once; tests therefore open a popover or alert
// before searching it.
template <class T>
std::vector<T*> Find(_QNGUIComponent* root)
{
    std::vector<_QNGUIComponent*> all;
    Collect(root, all);
    std::vector<T*> found;
    for (_QNGUIComponent* component : all)
        if (auto* typed = dynamic_cast<T*>(component))
            found.push_back(typed);
    return found;
}

TEST_F(ChatActions, ColourZeroGoesOutAsTheCommandAndHidesTheDot)
{
    OpenSignedIn();
    // A real colour comes first so that the dot is visible and hiding it is an actual change.
    Window().ChooseColor(3);
    EXPECT_EQ(config._chatColor, "3");
    EXPECT_TRUE(Window().GetColorDot()->_visible);
    Window().ChooseColor(0);
    EXPECT_EQ(config._chatColor, "0");
    EXPECT_FALSE(Window().GetColorDot()->_visible);
    EXPECT_TRUE(Written({60}).empty()) << "a colour command is no line";
}

TEST_F(ChatActions, TheSettingsOfferTheRoomOnlyInTheRoomAndNotificationsOnlyInAConversation)
{
    OpenSignedIn();
    // The popover is looked up again on each call, so the same lambda serves both the room's
    // settings and the conversation's. Boxes without a text are skipped, since a string cannot be
    // built from null.
    auto texts = [&] {
        std::vector<std::string> shown;
        for (_QNGUITextBox* box : Find<_QNGUITextBox>(guiManager->GetPopover()))
            if (box->GetText() != nullptr)
                shown.emplace_back(box->GetText());
        return shown;
    };
    auto has = [](const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    // The settings button opens them.
    Tap(Window().GetSettingsButton());
    ASSERT_NE(guiManager->GetPopover(), nullptr);
    std::vector<std::string> room = texts();
    EXPECT_TRUE(has(room, "Room:"));
    EXPECT_TRUE(has(room, "Room 1"));
    EXPECT_FALSE(has(room, "Notify me of messages from Ann"));
    // Closed here so that the second reading can only see the settings opened for the
    // conversation.
    guiManager->DestroyPopover();

    Window().SetMode(4);
    Window().OpenConversation(kAnnChannel);
    Window().ShowSettings();
    std::vector<std::string> conversation = texts();
    EXPECT_FALSE(has(conversation, "Room:"));
    EXPECT_TRUE(has(conversation, "Notify me of messages from Ann"));
}

TEST_F(ChatActions, AFriendsNotificationsOffAreSentAndClearedAtOnce)
{
    OpenSignedIn();
    Window().SetMode(4);
    Window().OpenConversation(kAnnChannel);
    _QNOnlinePlayer* ann = Me().FindFriend(kAnn);
    // The flag must be set beforehand, or finding it cleared later would prove nothing.
    ASSERT_TRUE(ann->HasFlag(0x10));
    // The result is dropped on purpose: frames written up to here must not count in the size check
    // below. The other tests use the same bare call before their action.
    Written({127});
    Window().SetFriendNotifications(false);
    // No answer from the server has been delivered yet, so the flag is changed locally without
    // waiting for one.
    EXPECT_FALSE(ann->HasFlag(0x10));
    const std::vector<Bytes> sent = Written({127});
    ASSERT_EQ(sent.size(), 1u);
    // The friend is addressed by channel, not by player id: 0x39 is 57, little endian in four
    // bytes, and the last byte 00 means off.
    EXPECT_TRUE(HasBody(sent[0], Hex("39 00 00 00 00")));
}

TEST_F(ChatActions, AnotherRoomIsSavedClearsTheRoomAndAsksToJoinIt)
{
    OpenSignedIn({7, 8});
    // The room needs somebody in it, or the check that it was emptied would pass by itself.
    ASSERT_FALSE(Room().GetParticipants().empty());
    Window().ShowSettings();
    Window().ShowRoomChoice();
    std::vector<_QNBlueButton*> rooms;
    // The tag is the room number and tells the room buttons from other blue buttons in the
    // popover. Tree order then puts room 1 at index 0.
    for (_QNBlueButton* button : Find<_QNBlueButton>(guiManager->GetPopover()))
        if (button->_tag >= 1 && button->_tag <= 3)
            rooms.push_back(button);
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_FALSE(rooms[0]->_enabled) << "the current room";
    EXPECT_TRUE(rooms[1]->_enabled);
    Written({62});
    // With the file gone, finding it again after the choice shows that ChooseRoom saved the
    // settings.
    std::filesystem::remove(_folder + "/config.bin");
    Window().ChooseRoom(2);
    EXPECT_EQ(config._publicChatChannel, 2);
    EXPECT_TRUE(std::filesystem::exists(_folder + "/config.bin"));
    EXPECT_TRUE(Room().GetParticipants().empty());
    EXPECT_TRUE(Room().GetUnits().empty());
    const std::vector<Bytes> join = Written({62});
    ASSERT_EQ(join.size(), 1u);
    EXPECT_TRUE(HasBody(join[0], Hex("02")));
    // The label of the first tab has to follow the choice as well.
    EXPECT_STREQ(static_cast<const _QNGUITextBox*>(Window().GetTabs()[0]->FindSubviewByTag(2)->FindSubviewByTag(4))->GetText(),
                 "Room 2");
}

TEST_F(ChatActions, AHeldNameIsAppendedAndCutAtTheInputsLimit)
{
    OpenSignedIn({7});
    // One operation of kind 3 adds one participant, id 9, whose name has ten letters.
    DeliverList(61, 1, RecordBody().Int(3).Int(1).Raw(Member(9, "TenLetters").GetBytes()));
    std::string typed;
    // Every third character takes two bytes: 84 of them and 166 plain ones make 250 characters in
    // 334 bytes. The limit of 256 counts characters, so six are left and "TenLetters" is cut to
    // "TenLet". A limit in bytes would already be exceeded.
    for (int i = 0; i < 250; ++i)
        typed += (i % 3) != 0 ? "a" : "\xD0\xB6";
    Window().GetInputBox()->SetText(typed.c_str());
    Window().SetTouchedPlayer(9);
    Window().HoldPlayer();
    EXPECT_EQ(Utf8Length(Input().c_str()), 256);
    // The offset is in bytes, 334 here, which is where the typed text ends.
    EXPECT_EQ(Input().substr(typed.size()), "TenLet");
    EXPECT_EQ(Window().GetTouchedPlayer(), 0);
    EXPECT_TRUE(Window().GetInputBox()->IsFocused());
    // The hold used the touch: the tap that follows does nothing.
    Window().TapPlayer(nullptr);
    EXPECT_EQ(guiManager->GetPopover(), nullptr);

    // Somebody who is no participant: only forgotten.
    Window().GetInputBox()->SetText("x");
    Window().SetTouchedPlayer(4444);
    Window().HoldPlayer();
    EXPECT_EQ(Input(), "x");
}

TEST_F(ChatActions, ATapOnAStrangerOpensTheMenuAndOnAFriendAsksForHisProfile)
{
    OpenSignedIn({7});
    Written({21});
    Window().SetTouchedPlayer(7);
    Window().TapPlayer(Window().GetSettingsButton());
    ASSERT_NE(guiManager->GetPopover(), nullptr);
    const std::vector<_QNPopupMenu*> menus = Find<_QNPopupMenu>(guiManager->GetPopover());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0]->GetRowCount(), 3);
    // The menu carries the id of the touched player in its tag.
    EXPECT_EQ(menus[0]->_tag, 7);
    EXPECT_TRUE(Written({21}).empty());
    // The stranger's menu has to go first, or the last check could not show that a tap on a friend
    // opens none.
    guiManager->DestroyPopover();

    Window().SetTouchedPlayer(kAnn);
    Window().TapPlayer(nullptr);
    const std::vector<Bytes> sent = Written({21});
    ASSERT_EQ(sent.size(), 1u);
    // 0x4D is 77, Ann's player id, in little endian.
    EXPECT_TRUE(HasBody(sent[0], Hex("4D 00 00 00")));
    EXPECT_EQ(guiManager->GetPopover(), nullptr);
}

TEST_F(ChatActions, BlackListingAParticipantAsksFirstAndSendsOnYes)
{
    OpenSignedIn({7});
    Written({117});
    Window().AskBlackList(7);
    // The question may be on screen already or still be waiting in the queue, so both places are
    // added up and must give exactly one.
    ASSERT_EQ(guiManager->GetAlertQueueSize() + (guiManager->GetAlert() != nullptr ? 1u : 0u), 1u);
    EXPECT_EQ(sounds.Count("request"), 1);
    // Puts the question on screen, since its buttons can only be searched in the current alert.
    guiManager->ShowNextAlert();
    ASSERT_NE(guiManager->GetAlert(), nullptr);
    std::vector<_QNGUIButton*> yes;
    // The button with tag 1 is the one that confirms.
    for (_QNGUIButton* button : Find<_QNGUIButton>(guiManager->GetAlert()))
        if (button->_tag == 1)
            yes.push_back(button);
    ASSERT_FALSE(yes.empty());
    SimulateClick(yes[0]);
    const std::vector<Bytes> sent = Written({117});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(HasBody(sent[0], Hex("07 00 00 00")));

    // Nobody of the room, or already listed: nothing.
    guiManager->ClearAlerts();
    Window().AskBlackList(4444);
    // Player 7 is still in the room, so only the entry in the list can hold the second question
    // back.
    Me().AddToBlackList(7);
    Window().AskBlackList(7);
    EXPECT_EQ(guiManager->GetAlertQueueSize(), 0u);
    EXPECT_EQ(guiManager->GetAlert(), nullptr);
}

TEST_F(ChatActions, AcceptingAnInvitationSendsTheAnswerAndTheCardGoes)
{
    OpenSignedIn();
    auto player = std::make_unique<_QNOnlinePlayer>();
    player->SetId(31);
    player->SetName("Cy");
    // The room takes over the player and keeps the unit; card is only a borrowed pointer. It can
    // still be read after the answer because the unit is flagged as removed, not destroyed.
    _QNInvitationMessage* card = Room().AddInvitation(31, 1800000000, std::move(player));
    Window().RefreshMessages(true);
    // Searches the groups the window shows at the moment of the call, comparing by address. The
    // test does not refresh after accepting, so AcceptInvitation has to regroup the messages
    // itself.
    auto listed = [&] {
        for (const auto& group : Window().GetDayGroups())
            for (const _QNBaseCommunicationUnit* unit : group.units)
                if (unit == card)
                    return true;
        return false;
    };
    ASSERT_TRUE(listed());
    Written({65});
    Window().AcceptInvitation(31);
    EXPECT_TRUE(card->HasFlag(kUnitRemoved));
    EXPECT_FALSE(listed());
    const std::vector<Bytes> sent = Written({65});
    ASSERT_EQ(sent.size(), 1u);
    // The first byte 01 is the acceptance, followed by the sender's id: 0x1F is 31.
    EXPECT_TRUE(HasBody(sent[0], Hex("01 1F 00 00 00")));
}

TEST_F(ChatActions, CleaningAConversationMarksEveryUnitRemovedAndRewritesTheStore)
{
    OpenSignedIn();
    // The two stored units lie 100 seconds apart on the same day, hence the single day group
    // expected below.
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{1, kAnn, 1700000000, "a"}, {2, kAnn, 1700000100, "b"}}).GetBytes()));
    Window().SetMode(4);
    Window().OpenConversation(kAnnChannel);
    ASSERT_EQ(Window().GetDayGroups().size(), 1u);
    // Removed so that its return proves the cleaning wrote the store anew.
    std::filesystem::remove(StorePath());
    Window().CleanChat();
    EXPECT_EQ(Conversation().GetUnits().size(), 2u) << "marked, not deleted";
    for (const auto& unit : Conversation().GetUnits())
        EXPECT_TRUE(unit->HasFlag(kUnitRemoved));
    // Removed units are left out of the groups, and a day with no units left has no group at all.
    EXPECT_TRUE(Window().GetDayGroups().empty());
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
}

}  // namespace
