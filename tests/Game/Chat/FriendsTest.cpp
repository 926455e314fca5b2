// Chat modes, the selected conversation, the conversations following the friend list (packet 114,
// bus 13), the black list (bus 76), friend requests (packet 66) and retired channels; floods of the
// last two stop at their caps.

#include "ChatFixture.h"

#include "QNInvitationMessage.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNSocialLimits.h"

#include <cstring>

namespace {

using Friends = ChatTest;

TEST_F(Friends, ChatModesRememberAllButEmotesAndGoingBack)
{
    // Modes 2, 4 and 8 are set as given, but 8 is not remembered, and 1 returns to the remembered
    // mode. After 4 and 8 the memory still holds 4, so 1 leads to 4; a second 1 in a row changes
    // nothing.
    struct Step
    {
        int32_t set;
        int32_t current;
        int32_t remembered;
    } steps[] = {
        {4, 4, 4}, {8, 8, 4}, {1, 4, 4}, {2, 2, 2}, {8, 8, 2}, {8, 8, 2}, {1, 2, 2}, {1, 2, 2},
    };
    EXPECT_EQ(Chat().GetChatMode(), 2);
    EXPECT_EQ(Chat().GetRememberedChatMode(), 2);
    for (const Step& step : steps) {
        Chat().SetChatMode(step.set);
        EXPECT_EQ(Chat().GetChatMode(), step.current) << step.set;
        EXPECT_EQ(Chat().GetRememberedChatMode(), step.remembered) << step.set;
    }
    // A login starts in the global chat whatever the store or the window left.
    Chat().SetChatMode(4);
    LogIn("S1", Account());
    EXPECT_EQ(Chat().GetChatMode(), 2);
    EXPECT_EQ(Chat().GetRememberedChatMode(), 2);
}

TEST_F(Friends, SelectingAConversationMarksItReadOnce)
{
    // The login brings Ann as the only friend, so her conversation exists before any message for
    // it arrives.
    LogIn("S1", Account());
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{1, kAnn, 1700000000, "a"}}).GetBytes()));
    Chat().SelectConversation(kAnnChannel);
    EXPECT_EQ(Chat().GetSelectedConversation(), &Conversation());
    EXPECT_EQ(Conversation().GetUnreadCount(), 0);
    // This message comes while the conversation is selected and still counts as unread; only a new
    // selection marks it.
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{2, kAnn, 1700000001, "b"}}).GetBytes()));
    Chat().SelectConversation(kAnnChannel);
    EXPECT_EQ(Conversation().GetUnreadCount(), 1) << "selected already: nothing is marked again";
    // An unknown id, zero and a negative id each clear the selection. Ann's conversation is
    // selected again every time, so the null comes from the id under test.
    for (int32_t id : {12345, 0, -kAnnChannel}) {
        Chat().SelectConversation(kAnnChannel);
        Chat().SelectConversation(id);
        EXPECT_EQ(Chat().GetSelectedConversation(), nullptr) << id;
    }
    // The player's own channel is no friend's conversation; selecting it gives the notification
    // channel.
    Chat().SelectConversation(kOwnChannel);
    EXPECT_EQ(Chat().GetSelectedConversation(), Chat().GetNotificationChannel());
}

TEST_F(Friends, TheChannelsOfASessionFollowItsFriendsInIdOrder)
{
    // The friends are listed out of order, and two of them name a channel in use: Bo has Ann's, Cy
    // the player's own.
    LogIn("S1", Account({{90, "Zed", 60, false}, {kAnn, "Ann", kAnnChannel, true}, {80, "Bo", kAnnChannel, true},
                         {81, "Cy", kOwnChannel, true}}));
    // Ann (77) first, then Zed (90); Bo and Cy name channels already taken.
    const std::vector<_QNCommunicationChannel*> kinds = Chat().GetChannelsOfKind(36);
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0]->GetId(), kAnnChannel);
    EXPECT_EQ(kinds[1]->GetId(), 60);
    EXPECT_EQ(kinds[2]->GetId(), kOwnChannel);
    EXPECT_EQ(kinds[2], Chat().GetNotificationChannel());
    EXPECT_EQ(Chat().GetChannelsOfKind(4).size(), 2u);
    EXPECT_EQ(Chat().GetChannelsOfKind(2).size(), 0u);
    const _QNOnlinePlayer* ann = Conversation().FindParticipant(kAnn);
    const _QNOnlinePlayer* me = Conversation().FindParticipant(kMe);
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(ann->GetName(), "Ann");
    EXPECT_EQ(ann->GetFlags(), 0x20u) << "friend side, absent";
    EXPECT_STREQ(me->GetName(), "Me");
    EXPECT_EQ(me->GetFlags(), 0u);
    // Packet 10 told the server the channels and their largest unit ids.
    EXPECT_EQ(BodyOf(_channelState),
              Hex("24 00 00 00 00 00 00 00 24 00 00 00 03 00 00 00 39 00 00 00 00 00 00 00 3C 00 00 00 00 00 00 00 "
                  "63 00 00 00 00 00 00 00"));
}

TEST_F(Friends, AFriendAddedGetsAConversationAndHisInvitationIsRemoved)
{
    LogIn("S1", Account());
    // False in front marks a request that does not answer one of ours, so the player in it lacks
    // the flag 0x2.
    Deliver(66, RecordBody().Bool(false).Int(88).String("Bo").Byte(5).String("photo_of_bo_88"));
    ASSERT_EQ(Room().GetUnits().size(), 1u);
    auto* invitation = dynamic_cast<_QNInvitationMessage*>(Room().GetUnits()[0].get());
    ASSERT_NE(invitation, nullptr);
    EXPECT_EQ(invitation->GetId(), 88);
    EXPECT_EQ(invitation->GetTime(), CurrentTime());
    EXPECT_STREQ(invitation->GetPlayer()->GetName(), "Bo");
    EXPECT_FALSE(invitation->GetPlayer()->HasFlag(0x2));
    ASSERT_EQ(room.lists.size(), 1u);
    EXPECT_EQ(room.lists[0], UnitList{invitation});

    Deliver(114, RecordBody().Bool(true).Int(88).String("Bo").String("photo_of_bo_88").Byte(5).Int(58).Bool(true));
    ASSERT_NE(Chat().FindConversation(58), nullptr);
    // A friend added later goes to the end; the order by id holds only for the list built at
    // login.
    EXPECT_EQ(Chat().GetConversations().back()->GetId(), 58) << "appended after the notification channel";
    EXPECT_NE(Chat().FindConversation(58)->FindParticipant(88), nullptr);
    // The invitation is flagged and not deleted, which is why the pointer taken above can still be
    // used.
    EXPECT_TRUE(invitation->HasFlag(kUnitRemoved));
    // Added twice: one conversation.
    Deliver(114, RecordBody().Bool(true).Int(88).String("Bo").String("p").Byte(5).Int(58).Bool(true));
    // Ann's and Bo's: the second packet must find channel 58 and make nothing.
    EXPECT_EQ(Chat().GetChannelsOfKind(4).size(), 2u);
}

TEST_F(Friends, AFriendRemovedWhileSelectedIsRetiredAndFreedAMinuteLater)
{
    LogIn("S1", Account());
    Chat().SelectConversation(kAnnChannel);
    Deliver(114, RecordBody().Bool(false).Int(kAnn));
    // The selection is cleared together with the retirement, so it never points to a conversation
    // about to be freed.
    EXPECT_EQ(Chat().GetSelectedConversation(), nullptr);
    // A retired conversation can no longer be found by its id, although it still exists.
    EXPECT_EQ(Chat().FindConversation(kAnnChannel), nullptr);
    EXPECT_NE(Chat().GetNotificationChannel(), nullptr);
    EXPECT_EQ(Chat().GetRetiredCount(), 1u);
    // A friend without a conversation changes nothing.
    Deliver(114, RecordBody().Bool(true).Int(79).String("Di").String("p").Byte(1).Int(59).Bool(false));
    Deliver(114, RecordBody().Bool(false).Int(79));
    EXPECT_EQ(Chat().GetRetiredCount(), 2u);
    Deliver(114, RecordBody().Bool(false).Int(79));
    EXPECT_EQ(Chat().GetRetiredCount(), 2u);
    // Both go when the minute since the first ends.
    Frames(59.8);
    EXPECT_EQ(Chat().GetRetiredCount(), 2u);
    Frames(0.4);
    EXPECT_EQ(Chat().GetRetiredCount(), 0u);
}

TEST_F(Friends, TheBlackListMarksTheUnitsOfItsPlayers)
{
    SignInAndJoin({7, 8});
    // A request from 7 puts an invitation among the units, so the marks are tested on more than
    // chat lines.
    Deliver(66, RecordBody().Bool(false).Int(7).String("Seven").Byte(1).String("p"));
    const int64_t now = CurrentTime();
    DeliverList(61, 3, RecordBody().Raw(Line(7, "seven", now + 1).GetBytes()).Raw(Line(8, "eight", now + 2).GetBytes())
                           .Raw(Line(7, "[$4003]", now + 3).GetBytes()));
    Deliver(126, RecordBody().Int(7));  // the server put 7 on the black list: bus 76
    // Reads the marks in the order of the units, so one comparison covers the marked and the
    // unmarked ones.
    auto blocked = [&] {
        std::vector<bool> marks;
        for (const auto& unit : Room().GetUnits())
            marks.push_back(unit->HasFlag(kUnitBlackListed));
        return marks;
    };
    // Welcome, invitation of 7, "seven", "eight", emote of 7.
    ASSERT_EQ(Room().GetUnits().size(), 5u);
    EXPECT_EQ(blocked(), (std::vector<bool>{false, true, true, false, true}));
    // This changes the session's list and nothing else. The event is posted by hand, and the units
    // are then marked anew from the list, which also takes marks away.
    _client->_session->RemoveFromBlackList(7);
    g_QNEventBus->Post(kEventBlackListChanged, nullptr);
    EXPECT_EQ(blocked(), (std::vector<bool>(5, false)));
}

TEST_F(Friends, AFriendRequestAnsweredIsRevivedAndAMutualOneIsAcceptedAtOnce)
{
    LogIn("S1", Account());
    Deliver(66, RecordBody().Bool(false).Int(88).String("Bo").Byte(5).String("p"));
    auto* invitation = static_cast<_QNInvitationMessage*>(Room().GetUnits()[0].get());
    // Forgets the list posted for the first request, so the counts below start from here.
    room.lists.clear();

    // Asked again, now as an answer to our own request: accepted at once.
    Deliver(66, RecordBody().Bool(true).Int(88).String("Bo").Byte(5).String("p"));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 65);
    // A byte 1 for yes, then the player's id: 0x58 is 88, lowest byte first.
    EXPECT_EQ(BodyOf(sent[0]), Hex("01 58 00 00 00"));
    EXPECT_TRUE(invitation->HasFlag(kUnitRemoved));
    EXPECT_EQ(room.nulls, 1);
    // The second request used the invitation already there instead of adding one.
    EXPECT_EQ(Room().GetUnits().size(), 1u);

    // An answered one comes back, read mark and all cleared.
    invitation->SetFlag(kUnitRead, true);
    // Moves the clock, so the equal times below prove that the invitation got a new time and did
    // not keep its old one.
    PlatformAdvanceVirtualClock(30.0);
    Deliver(66, RecordBody().Bool(true).Int(88).String("Bo").Byte(5).String("p"));
    EXPECT_FALSE(invitation->HasFlag(kUnitRemoved | kUnitRead));
    EXPECT_TRUE(invitation->GetPlayer()->HasFlag(0x2));
    EXPECT_EQ(invitation->GetTime(), CurrentTime());
    ASSERT_EQ(room.lists.size(), 2u);
    EXPECT_EQ(room.lists[1], UnitList{invitation});
    // The removed invitation comes back as a question to the player; it is not accepted for him as
    // the live one was.
    EXPECT_TRUE(Sent().empty());

    // A live one whose player is waiting already: nothing.
    Deliver(66, RecordBody().Bool(true).Int(88).String("Bo").Byte(5).String("p"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(invitation->HasFlag(kUnitRemoved));
    // Nothing was posted either, so a repeated request does not disturb the shown room.
    EXPECT_EQ(room.lists.size(), 2u);
    EXPECT_EQ(Room().GetUnits().size(), 1u);
}

TEST_F(Friends, FriendRequestsBeforeAnyGlobalChatAreLeftToOthers)
{
    // No login, no reset: the global handler answers false and nothing is made.
    EXPECT_FALSE(root.HasPersonalNotifications());
    _QNFriendRequest request;
    request.playerId = 88;
    root.ApplyFriendRequest(request);
    EXPECT_EQ(Chat().GetGlobalChat(), nullptr);
    EXPECT_TRUE(room.lists.empty());
}

// How many kept log lines hold the text.
int LoggedLines(const std::string& text)
{
    const std::string dump = _QNLog::Instance().Dump();
    int lines = 0;
    // Counts the places where the text is found, which equals the lines as long as a line holds it
    // once.
    for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1))
        ++lines;
    return lines;
}

TEST_F(Friends, AFloodOfNewFriendsStopsAtTheCapWithOneLoggedErrorAndTheStoreFollows)
{
    constexpr size_t kCap = _QNSocialLimits::kMaxFriends;
    LogIn("S1", Account());
    _QNLog::Instance().Clear();
    // Packets handed to the client as they come off the socket.
    auto packet = [this](const RecordBody& body) {
        // Each frame takes the next server sequence number. It goes straight into OnData, so
        // thousands of packets need no pumping of frames.
        const Bytes frame = MakeFrame(114, ++_serverSequence, body.GetBytes());
        _client->OnData(frame.data(), int(frame.size()));
    };
    // Every friend gets an id and a channel of his own, so none is turned away as a duplicate and
    // the cap alone stops them.
    auto added = [](int32_t i) { return RecordBody().Bool(true).Int(100000 + i).String("Flood").String("p").Byte(1).Int(200000 + i).Bool(false); };
    for (int32_t i = 0; i < int32_t(kCap) * 3; ++i)
        packet(added(i));
    const _QNMyPlayer& me = *_client->_session;
    EXPECT_EQ(me.GetFriends().size(), kCap);
    EXPECT_EQ(Chat().GetConversations().size(), _QNSocialLimits::kMaxConversations);
    // Ann already takes one place, so the new friends 0 to cap - 2 fit and the one with the number
    // cap is surely refused.
    EXPECT_EQ(me.FindFriend(100000 + int32_t(kCap)), nullptr);
    // With 2 * cap + 1 refusals the log still gets a single line, so a flood cannot push out the
    // other entries.
    EXPECT_EQ(LoggedLines("friend list is full"), 1);

    // A friend gone makes room for one more; the next is refused again, and logged again.
    packet(RecordBody().Bool(false).Int(100000));
    packet(added(int32_t(kCap) * 3));
    packet(added(int32_t(kCap) * 3 + 1));
    EXPECT_NE(Chat().FindConversation(200000 + int32_t(kCap) * 3), nullptr);
    EXPECT_EQ(Chat().FindConversation(200000 + int32_t(kCap) * 3 + 1), nullptr);
    EXPECT_EQ(me.GetFriends().size(), kCap);
    EXPECT_EQ(LoggedLines("friend list is full"), 2);

    // The store holds one record a conversation.
    Chat().SaveMessages();
    // The client is disconnected before the store is read, so the file is looked at after the
    // session has ended.
    _client->Disconnect();
    const Bytes store = ReadStore();
    ASSERT_GE(store.size(), 13u);
    int32_t records = 0;
    // The number of records is a 32-bit value at byte 9, so 13 bytes must exist. It is copied out
    // because that offset is not aligned for an int32_t.
    std::memcpy(&records, store.data() + 9, 4);
    EXPECT_EQ(size_t(records), _QNSocialLimits::kMaxConversations);
}

TEST_F(Friends, AFloodOfFriendRequestsKeepsTheRoomAtItsNewestHundredUnits)
{
    LogIn("S1", Account());
    for (int32_t i = 0; i < 250; ++i) {
        // One second between requests gives each invitation a time of its own, so newest is well
        // defined.
        PlatformAdvanceVirtualClock(1.0);
        const Bytes frame = MakeFrame(66, ++_serverSequence, RecordBody().Bool(false).Int(5000 + i).String("Req").Byte(1).String("p").GetBytes());
        _client->OnData(frame.data(), int(frame.size()));
    }
    const auto& units = Room().GetUnits();
    ASSERT_EQ(units.size(), _QNCommunicationChannel::kMaxUnits);
    // Ids run from 5000 to 5249. The newest hundred start at 5150, so the oldest were dropped and
    // not the late arrivals refused.
    EXPECT_EQ(units.front()->GetId(), 5150);
    EXPECT_EQ(units.back()->GetId(), 5249);
    // Each request is announced, also those that push an older one out.
    ASSERT_EQ(room.lists.size(), 250u);
    // Only the last list is compared, because the early ones hold addresses of units that have
    // been trimmed.
    EXPECT_EQ(room.lists.back(), UnitList{units.back().get()});
}

}  // namespace
