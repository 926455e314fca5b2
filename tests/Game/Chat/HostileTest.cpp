// What a hostile server may send as packets 61 and 151: cut records, random bytes, forged counts
// and lengths, huge operation lists and lines. Nothing crashes, nothing runs away, and the packets
// after them are handled as ever.

#include "ChatFixture.h"

#include "QNLog.h"
#include "QNSocialLimits.h"

#include <random>

namespace {

// Hands a body straight to the handler, as the client does with a packet of that type.
void Handle(int32_t type, const Bytes& body)
{
    // The body is wrapped in a full frame first, so the packet is built from the same bytes a
    // received one would have and the handler reads it from its header on.
    const Bytes frame = MakeFrame(type, 0, body);
    auto* packet = new _QNNetworkPacket(frame.data(), frame.size());
    // Every type other than 61 goes to OnStoredMessages, so callers pass only 61 or 151.
    const bool taken = type == 61 ? g_QNCommunicationManager->OnRoomEvents(packet)
                                  : g_QNCommunicationManager->OnStoredMessages(packet);
    // The handler's return value decides ownership: true means it has taken the packet, which must
    // not be touched or freed here. A refused packet still belongs to this function.
    if (!taken)
        delete packet;
}

// Drives the two packet handlers with malformed bodies and then proves the client still works.
// Each test signs in with member 7 in the room, feeds its bodies through Handle or the fixture's
// Deliver calls, checks the limits on what was kept, and ends with ExpectStillHandled. RoomBody
// and StoredBody supply well-formed bodies for a test to cut up.
class HostileChat : public ChatTest
{
protected:
    // A good packet of each type still gets through the client afterwards.
    void ExpectStillHandled()
    {
        // The count goes into the id, so the probe gets 900000 on an empty channel and 900001 with
        // one unit there. The time lies 100000 ahead of now because the check below reads the last
        // unit.
        const size_t before = Conversation().GetUnits().size();
        Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{900000 + int32_t(before), kAnn, CurrentTime() + 100000, "still here"}}).GetBytes()));
        ASSERT_FALSE(Conversation().GetUnits().empty());
        EXPECT_STREQ(static_cast<const _QNCommunicationMessage*>(Conversation().GetUnits().back().get())->GetText(),
                     "still here");
        // Lists from earlier packets are dropped, so the size of one counts this delivery alone.
        room.lists.clear();
        // Sender 0 needs no place in the member list, so this line also gets through after a test
        // has emptied the room.
        DeliverList(61, 1, Line(0, "room still here", CurrentTime() + 100000));
        ASSERT_EQ(room.lists.size(), 1u);
    }

    static Bytes RoomBody()
    {
        // The leading 6 is the number of operations that follow: a member list, a line, a
        // newcomer, an operation on member 8, a second line and one on the player's own id.
        return RecordBody()
            .Int(6)
            .Raw(Members({7, 8}).GetBytes())
            .Raw(Line(7, "[#3]hello").GetBytes())
            .Int(0)
            .Raw(Member(9, "Nine", 2).GetBytes())
            .Int(1)
            .Int(8)
            .Raw(Line(0, "[$4003]").GetBytes())
            .Int(4)
            .Int(kMe)
            .GetBytes();
    }
    static Bytes StoredBody()
    {
        // Three channel records follow the count, the first two with two entries and the last with
        // one, so the cuts fall inside counts, nested lengths and texts alike.
        return RecordBody()
            .Int(3)
            .Raw(Stored(kAnnChannel, true, {{1, kAnn, 1700000000, "one"}, {2, kAnn, 1700000001, "[#3]two"}}).GetBytes())
            .Raw(Stored(kOwnChannel, true, {{3, 0, 1700000002, "9#Bob#1#5"}, {4, 0, 1700000003, "2#Bob#90"}}).GetBytes())
            .Raw(Stored(kAnnChannel, false, {{5, kMe, 1700000004, "mine"}}).GetBytes())
            .GetBytes();
    }
};

TEST_F(HostileChat, PacketsCutAtEveryLengthReadWhatTheyHold)
{
    SignInAndJoin({7});
    for (int32_t type : {61, 151}) {
        const Bytes whole = type == 61 ? RoomBody() : StoredBody();
        // Both ends are included: length 0 hands over an empty body, the last round the whole one.
        for (size_t length = 0; length <= whole.size(); ++length)
            Handle(type, Bytes(whole.begin(), whole.begin() + long(length)));
    }
    // Many cuts leave a line whole and add it again, so the exact number is not pinned, only the
    // cap of 100.
    EXPECT_LE(Room().GetUnits().size(), 100u);
    ExpectStillHandled();
}

TEST_F(HostileChat, RandomBytesAreReadAsWhatTheyHappenToBe)
{
    SignInAndJoin({7});
    // The seed is fixed, so a failing round fails again on the next run.
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        Bytes body(random() % 200);
        for (uint8_t& byte : body)
            byte = uint8_t(random());
        // Small counts and ids now and then, so the bytes reach the readers behind them.
        if (body.size() >= 8 && round % 2 == 0) {
            // Integers are little-endian: a small first byte and three zero bytes make a count of
            // 0 to 3. The next four bytes make a value of 0 to 4 the same way.
            body[0] = uint8_t(random() % 4);
            body[1] = body[2] = body[3] = 0;
            body[4] = uint8_t(random() % 5);
            body[5] = body[6] = body[7] = 0;
        }
        Handle(round % 3 == 0 ? 151 : 61, body);
    }
    ExpectStillHandled();
}

TEST_F(HostileChat, ForgedCountsAndNestedLengthsStopAtTheEndOfTheRecord)
{
    SignInAndJoin({7});
    // 0x7FFFFFFF is the largest signed 32-bit value, so a reader that trusts it would reserve or
    // loop without end. Negative counts and lengths test the other side of the range.
    const std::vector<std::pair<int32_t, Bytes>> packets = {
        {61, RecordBody().Int(0x7FFFFFFF).GetBytes()},
        {61, RecordBody().Int(0x7FFFFFFF).Int(3).Int(0x7FFFFFFF).GetBytes()},
        {61, RecordBody().Int(0x7FFFFFFF).Raw(Line(7, "once").GetBytes()).GetBytes()},
        {61, RecordBody().Int(-1).Raw(Line(7, "not read").GetBytes()).GetBytes()},
        {61, RecordBody().Int(1).Int(2).Int(7).Int(0x7FFFFFFF).GetBytes()},
        {61, RecordBody().Int(1).Int(2).Int(7).Int(-5).Raw(Bytes(20, 'x')).GetBytes()},
        {151, RecordBody().Int(0x7FFFFFFF).GetBytes()},
        {151, RecordBody().Int(0x7FFFFFFF).Raw(Stored(kAnnChannel, true, {{1, kAnn, 1, "x"}}).GetBytes()).GetBytes()},
        {151, RecordBody().Int(1).Nested(kAnnChannel, RecordBody().Int(0x7FFFFFFF).Bool(true)).GetBytes()},
        {151, RecordBody().Int(3).Int(0).Int(0).Int(0).GetBytes()},
        {151, RecordBody().Int(2).Int(-8).Int(0x7FFFFFF0).Raw(Bytes(16, 1)).GetBytes()},
        {151, RecordBody().Int(1).Int(64).Int(kAnnChannel).Int(64).Int(1).GetBytes()},
        {151, RecordBody().Int(1).Int(12).Int(kAnnChannel).Int(4).Int(1).GetBytes()},
        {151, RecordBody().Int(1).Nested(kAnnChannel, RecordBody().Int(1).Bool(true).Int(1).Int(kAnn).Long(1).Int(0x7FFFFFFF))
                  .GetBytes()},
    };
    for (const auto& [type, body] : packets)
        Handle(type, body);
    // Only the body holding entry 1 with text "x" has a complete stored entry, so one unit at most
    // can come of the whole set.
    EXPECT_LE(Conversation().GetUnits().size(), 1u);
    ExpectStillHandled();
}

TEST_F(HostileChat, TenThousandOperationsKeepAHundredUnits)
{
    SignInAndJoin({7});
    RecordBody lines;
    for (int i = 0; i < 10000; ++i)
        lines.Raw(Line(7, "[#3]line " + std::to_string(i), CurrentTime() + i).GetBytes());
    room.lists.clear();
    DeliverList(61, 10000, lines);
    ASSERT_EQ(Room().GetUnits().size(), 100u);
    ASSERT_EQ(room.lists.size(), 1u);
    EXPECT_EQ(room.lists[0].size(), 100u);
    EXPECT_STREQ(static_cast<const _QNCommunicationMessage*>(Room().GetUnits().back().get())->GetText(), "line 9999");

    std::vector<Entry> entries;
    for (int i = 0; i < 10000; ++i)
        entries.push_back({i + 1, 0, 1700000000 + i, "1#Ann#" + std::to_string(i)});
    Deliver(151, RecordBody().Int(1).Raw(Stored(kOwnChannel, true, entries).GetBytes()));
    EXPECT_EQ(Chat().GetNotificationChannel()->GetUnits().size(), 100u);
    ASSERT_EQ(notices.lists.size(), 1u);
    EXPECT_EQ(notices.lists[0].size(), 100u);
    // Banners have a smaller cap of their own: ten thousand notices raise five.
    EXPECT_EQ(Banners().size(), 5u);
    ExpectStillHandled();
}

TEST_F(HostileChat, AMebibyteOfMarkupIsCutAndReadInOnePass)
{
    SignInAndJoin({7});
    std::string markup;
    while (markup.size() < (1u << 20))
        markup += "[#3]";
    DeliverList(61, 1, Line(7, markup));
    const auto* unit = static_cast<const _QNCommunicationMessage*>(Room().GetUnits().back().get());
    ASSERT_NE(unit->GetText(), nullptr);
    // 4092 is 4096 less the four characters of one "[#3]": the leading tag sets the extra value,
    // the repeats stay in the text.
    EXPECT_EQ(std::string(unit->GetText()).size(), 4092u);
    EXPECT_EQ(unit->GetExtra(), 0x1E90FF);
    Deliver(151, RecordBody().Int(1).Raw(Stored(kOwnChannel, true, {{1, 0, 1700000000, "9#" + markup + "#1#5"}}).GetBytes()));
    const auto* notice = static_cast<const _QNCommunicationMessage*>(Chat().GetNotificationChannel()->GetUnits().back().get());
    EXPECT_LE(std::string(notice->GetText()).size(), 4096u);
    ExpectStillHandled();
}

TEST_F(HostileChat, AMemberListPastTheRoomCapKeepsTheFirstComersUntilTheRoomIsLeft)
{
    constexpr size_t kCap = _QNSocialLimits::kMaxRoomParticipants;
    SignInAndJoin({7});
    // The log is emptied here because its line count is checked below.
    _QNLog::Instance().Clear();
    // Newcomers one by one, then a member list, each past the cap.
    RecordBody joins;
    // Member 7 already holds a place, so of these kCap newcomers the last one finds the room full.
    for (int32_t id = 1000; id < 1000 + int32_t(kCap); ++id)
        joins.Int(0).Raw(Member(id).GetBytes());
    Handle(61, RecordBody().Int(int32_t(kCap)).Raw(joins.GetBytes()).GetBytes());
    std::vector<int32_t> list;
    for (int32_t id = 100000; id < 100000 + int32_t(kCap); ++id)
        list.push_back(id);
    Handle(61, RecordBody().Int(1).Raw(Members(list).GetBytes()).GetBytes());
    EXPECT_EQ(Room().GetParticipants().size(), kCap);
    EXPECT_EQ(Room().FindParticipant(100000), nullptr);
    // One place went to member 7, so kCap - 1 newcomers fit, and the last of them has the id 1000
    // + kCap - 2.
    EXPECT_NE(Room().FindParticipant(1000 + int32_t(kCap) - 2), nullptr);
    // One newcomer and kCap listed members were refused, yet the log holds a single line, so a
    // flood of joins cannot flood the log.
    EXPECT_EQ(_QNLog::Instance().GetLineCount(), 1u) << _QNLog::Instance().Dump();
    EXPECT_TRUE(_QNLog::Instance().Contains("is full")) << _QNLog::Instance().Dump();

    // Those kept still change and speak; a newcomer's line is dropped as any stranger's.
    room.lists.clear();
    // Operation 0 for an id already present updates that member and needs no free place, so it
    // works in a full room.
    Handle(61, RecordBody().Int(3).Int(0).Raw(Member(7, "Renamed", 2).GetBytes())
                   .Raw(Line(7, "kept").GetBytes()).Raw(Line(100001, "refused").GetBytes()).GetBytes());
    EXPECT_STREQ(Room().FindParticipant(7)->GetName(), "Renamed");
    ASSERT_EQ(room.lists.size(), 1u);
    ASSERT_EQ(room.lists[0].size(), 1u);
    EXPECT_STREQ(static_cast<const _QNCommunicationMessage*>(room.lists[0][0])->GetText(), "kept");

    // Leaving the room empties it: the next member list is taken.
    Handle(61, RecordBody().Int(1).Int(4).Int(kMe).GetBytes());
    Handle(61, RecordBody().Int(1).Raw(Members({100000, 100001}).GetBytes()).GetBytes());
    // Exactly two shows that member 7 and the newcomers are gone, and that ids refused earlier are
    // not barred.
    EXPECT_EQ(Room().GetParticipants().size(), 2u);
    ExpectStillHandled();
}

}  // namespace
