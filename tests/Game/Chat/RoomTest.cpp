// The global chat room (packet 61): received lines and their markup, the member list, leaving, and
// what the room does with hostile or unexpected operations.

#include "ChatFixture.h"

#include <cstring>

namespace {

using Room61 = ChatTest;

// Units are kept in time order, so the last one is the newest. The cast holds for the room's lines
// and notices, which are all messages; an empty channel gives null.
const _QNCommunicationMessage* Newest(_QNCommunicationChannel& channel)
{
    return channel.GetUnits().empty() ? nullptr
                                      : static_cast<const _QNCommunicationMessage*>(channel.GetUnits().back().get());
}

TEST_F(Room61, MarkupOfAReceivedLineDecidesItsKindTextAndColour)
{
    SignInAndJoin({7});
    struct Case
    {
        // 7 is the member who joined and 0 the room itself. Lines without colour markup are white
        // from a member and 0xB4B4B4 from the room.
        int32_t sender;
        const char* received;
        // 0 for text and 5 for an emote. Ids 4001 to 5000 are shown to make emotes, while 3999 and
        // 5001 stay text with their markup. A colour in front of an emote is dropped, and so is
        // text behind it.
        int kind;
        const char* text;  // null: no text
        int32_t extra;     // colour or emote id
    } cases[] = {
        {7, "[#3]hello", 0, "hello", 0x1E90FF},
        {7, "[#0]hello", 0, "hello", 0xFFFFFF},
        {7, "[#ff8800][$4003]", 5, nullptr, 4003},
        {7, "[$5000]", 5, nullptr, 5000},
        {7, "[$4001]and the rest is dropped", 5, nullptr, 4001},
        {7, "[$3999]x", 0, "[$3999]x", 0xFFFFFF},
        {7, "[$5001]", 0, "[$5001]", 0xFFFFFF},
        {7, "[#aBcDeF]hi", 0, "hi", 0xABCDEF},
        {7, "[#3]", 0, nullptr, 0x1E90FF},
        {7, "[#12]x", 0, "[#12]x", 0xFFFFFF},
        {7, "[#12345g]x", 0, "[#12345g]x", 0xFFFFFF},
        {7, "x[#3]hello", 0, "x[#3]hello", 0xFFFFFF},
        // "(.*)" stops at a line terminator: the whole line does not match and keeps its markup.
        {7, "[#3]two\nlines", 0, "[#3]two\nlines", 0xFFFFFF},
        {7, "[#3]two\xE2\x80\xA8lines", 0, "[#3]two\xE2\x80\xA8lines", 0xFFFFFF},
        {7, "[#3][$4003]\r", 0, "[#3][$4003]\r", 0xFFFFFF},
        {0, "from the room", 0, "from the room", 0xB4B4B4},
        {0, "[#9]coloured", 0, "coloured", 0x00FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        // Each case checks for exactly one announcement, so those of the join and of earlier cases
        // have to go first.
        room.lists.clear();
        // The units pile up in one room across the cases. All carry the same time, so a later
        // arrival has to sort behind the earlier ones for Newest to find it.
        DeliverList(61, 1, Line(c.sender, c.received));
        const _QNCommunicationMessage* unit = Newest(Room());
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetKind(), c.kind);
        EXPECT_EQ(unit->GetSender(), c.sender);
        EXPECT_EQ(unit->GetId(), 0);
        EXPECT_EQ(unit->GetTime(), 1800000000);
        if (c.text == nullptr)
            EXPECT_EQ(unit->GetText(), nullptr);
        else
            EXPECT_STREQ(unit->GetText(), c.text);
        EXPECT_EQ(unit->GetExtra(), c.extra);
        ASSERT_EQ(room.lists.size(), 1u);
        // The announcement holds the very unit the channel owns, not a copy; the const_cast only
        // fits the pointer to the list's element type.
        EXPECT_EQ(room.lists[0], UnitList{const_cast<_QNCommunicationMessage*>(unit)});
    }
}

TEST_F(Room61, OnlyParticipantsAndTheRoomSpeakAndEmptyLinesAreDropped)
{
    SignInAndJoin({7, 13});
    const size_t before = Room().GetUnits().size();
    room.lists.clear();
    // Three operations in one packet: 8 has not joined and 7's first line is empty, so one unit is
    // added.
    DeliverList(61, 3, RecordBody().Raw(Line(8, "not a member").GetBytes()).Raw(Line(7, "").GetBytes())
                           .Raw(Line(7, "member").GetBytes()));
    ASSERT_EQ(Room().GetUnits().size(), before + 1);
    EXPECT_STREQ(Newest(Room())->GetText(), "member");
    // A black-listed member's line is kept, marked for the chat to skip.
    DeliverList(61, 1, Line(13, "blocked"));
    EXPECT_TRUE(Newest(Room())->HasFlag(kUnitBlackListed));
    // The index before is the line "member", the first unit added after the join.
    EXPECT_FALSE(Room().GetUnits()[before]->HasFlag(kUnitBlackListed));
    // One announcement for each packet, however many of its lines were dropped.
    EXPECT_EQ(room.lists.size(), 2u);
}

TEST_F(Room61, TheMemberListWelcomesOnceAndOnlyTheLocalPlayerLeaves)
{
    LogIn("S1", Account());
    EXPECT_EQ(Room().GetJoined(), 0);
    // The first member list is what joins the room: it sets the joined state and adds the
    // greeting, both absent after the login alone.
    DeliverList(61, 1, Members({7, 8}));
    ASSERT_EQ(Room().GetUnits().size(), 1u);
    const _QNCommunicationMessage* welcome = Newest(Room());
    EXPECT_STREQ(welcome->GetText(), "Welcome to the chat: Room 1. Be kind to each other!");
    EXPECT_EQ(welcome->GetSender(), 0);
    EXPECT_EQ(welcome->GetExtra(), 0xB4B4B4);
    EXPECT_EQ(welcome->GetTime(), CurrentTime());
    EXPECT_EQ(Room().GetJoined(), 1);
    ASSERT_EQ(room.lists.size(), 1u);
    EXPECT_EQ(room.lists[0].size(), 1u);
    ASSERT_NE(Room().FindParticipant(8), nullptr);
    EXPECT_TRUE(Room().FindParticipant(8)->HasFlag(0x4));

    // A second member list, another player taken out, a member leaving or changing: no new unit.
    DeliverList(61, 4, RecordBody().Raw(Members({9}).GetBytes()).Int(4).Int(8).Int(1).Int(7).Int(0)
                           .Raw(Member(9, "Renamed", 2).GetBytes()));
    EXPECT_EQ(Room().GetUnits().size(), 1u);
    EXPECT_EQ(room.lists.size(), 1u);
    // Leaving only clears flag 0x4; the participant stays in the list, so the lookup still finds
    // 7.
    EXPECT_FALSE(Room().FindParticipant(7)->HasFlag(0x4));
    // Operation 4 takes effect only for the local player, so 8 is still there.
    ASSERT_NE(Room().FindParticipant(8), nullptr);
    EXPECT_STREQ(Room().FindParticipant(9)->GetName(), "Renamed");
    EXPECT_TRUE(Room().FindParticipant(9)->HasFlag(0x40));

    // The local player taken out: units and members go, one line says so.
    DeliverList(61, 1, RecordBody().Int(4).Int(kMe));
    // The room is emptied before the notice is added, so the notice is its only unit.
    ASSERT_EQ(Room().GetUnits().size(), 1u);
    EXPECT_STREQ(Newest(Room())->GetText(), "You have left the chat room.");
    EXPECT_TRUE(Room().GetParticipants().empty());
    EXPECT_EQ(Room().GetJoined(), 0);
    // Already out of the room: a repeated removal adds no second notice.
    DeliverList(61, 1, RecordBody().Int(4).Int(kMe));
    EXPECT_EQ(Room().GetUnits().size(), 1u);

    // Back in a room that holds units: a shorter greeting.
    DeliverList(61, 1, Members({7}));
    // The notice of leaving is still in the room, and that unit is what selects the shorter
    // greeting.
    EXPECT_STREQ(Newest(Room())->GetText(), "You are back in the chat room.");
    EXPECT_EQ(Room().GetJoined(), 1);
}

TEST_F(Room61, TheWelcomeNamesTheRoomOfTheOptions)
{
    config._publicChatChannel = 3;
    LogIn("S1", Account());
    DeliverList(61, 1, Members({}));
    EXPECT_STREQ(Newest(Room())->GetText(), "Welcome to the chat: Room 3. Be kind to each other!");
}

TEST_F(Room61, TheUnitsOfAnOperationListBeforeTheLocalPlayerLeavesAreNotAnnounced)
{
    SignInAndJoin({7});
    room.lists.clear();
    // The removal empties the room in the middle of the list, so the line "one" is gone by the
    // time the announcement is made. The list must name only units that still exist: the notice
    // and the room's line after it.
    DeliverList(61, 3, RecordBody().Raw(Line(7, "one").GetBytes()).Int(4).Int(kMe).Raw(Line(0, "room").GetBytes()));
    ASSERT_EQ(room.lists.size(), 1u);
    ASSERT_EQ(room.lists[0].size(), 2u);
    EXPECT_STREQ(static_cast<_QNCommunicationMessage*>(room.lists[0][0])->GetText(), "You have left the chat room.");
    EXPECT_STREQ(static_cast<_QNCommunicationMessage*>(room.lists[0][1])->GetText(), "room");
}

TEST_F(Room61, WithoutAGlobalChatThePacketIsNotTaken)
{
    // There is no login in this test, so no global chat exists to take the packet.
    const Bytes frame = MakeFrame(61, 0, RecordBody().Int(1).Raw(Line(0, "x").GetBytes()).GetBytes());
    auto packet = std::make_unique<_QNNetworkPacket>(frame.data(), frame.size());
    EXPECT_FALSE(Chat().OnRoomEvents(packet.get()));
    // A refused packet is left unread, with its position still at the start of the body.
    EXPECT_EQ(packet->GetPosition(), packet->GetBodyOffset());
    EXPECT_EQ(Chat().GetGlobalChat(), nullptr);
}

TEST_F(Room61, AReceivedLineKeepsAtMost4096BytesCutBetweenCharacters)
{
    SignInAndJoin({7});
    std::string accents;
    for (int i = 0; i < 3000; ++i)
        accents += "\xC3\xA9";  // two bytes each
    // One byte and 3000 pairs make 6001 bytes. Byte 4096 would be the first half of a pair, so the
    // cut falls back to 4095: the "a" and 2047 whole pairs.
    DeliverList(61, 1, Line(7, "a" + accents));
    const std::string kept = Newest(Room())->GetText();
    EXPECT_EQ(kept.size(), 4095u);
    EXPECT_EQ(kept, "a" + accents.substr(0, 4094));
    // The cut comes first: markup at the end of a long line is text.
    DeliverList(61, 1, Line(7, "[#3]" + std::string(5000, 'x')));
    // The 5004 bytes are cut to 4096 first and then lose the four of "[#3]", which leaves 4092.
    EXPECT_EQ(std::strlen(Newest(Room())->GetText()), 4092u);
    EXPECT_EQ(Newest(Room())->GetExtra(), 0x1E90FF);
}

TEST_F(Room61, OneHundredUnitsStayAndTheTrimmedOnesAreNotAnnounced)
{
    SignInAndJoin({7});
    room.lists.clear();
    RecordBody lines;
    for (int i = 0; i < 150; ++i)
        lines.Raw(Line(7, "line " + std::to_string(i), CurrentTime() + 150 - i).GetBytes());
    DeliverList(61, 150, lines);
    ASSERT_EQ(Room().GetUnits().size(), 100u);
    // The newest hundred: lines 0 to 99 (the welcome is the oldest and went too).
    EXPECT_STREQ(Newest(Room())->GetText(), "line 0");
    EXPECT_STREQ(static_cast<const _QNCommunicationMessage*>(Room().GetUnits().front().get())->GetText(), "line 99");
    ASSERT_EQ(room.lists.size(), 1u);
    ASSERT_EQ(room.lists[0].size(), 100u);
    // Reading each announced unit shows that all of them are still alive and owned by this room; a
    // trimmed unit in the list would already be destroyed.
    for (_QNBaseCommunicationUnit* unit : room.lists[0])
        EXPECT_EQ(unit->GetChannel(), &Room());
}

}  // namespace
