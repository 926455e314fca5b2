/*
 * Checks how players are named, coloured and indexed, and how the signed-in player is filled from
 * the login reply. The reply is one run of fields without markers, so the tests write it in the
 * exact order in which ReadLoginReply takes it, with WriteWire() for the part that the player and
 * the friends share. Counted lists inside the reply are tried with counts larger than the data,
 * where reading has to end with the last whole entry. Photo names also depend on the device class,
 * which DeviceGuard overrides for a scope.
 */
#include "PacketBytes.h"
#include "QNGameDevice.h"
#include "QNMyPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The low bit picks the device class and the high bit its scale. Of these four, just the tablets
// with 0x80 or 0x100 lead to an "@2x" name.
constexpr uint32_t kPhone2x = 0x2 | 0x80;
constexpr uint32_t kTablet1x = 0x4 | 0x40;
constexpr uint32_t kTablet2x = 0x4 | 0x80;
constexpr uint32_t kTablet3x = 0x4 | 0x100;

struct PhotoCase
{
    const char* base;
    bool full;
    bool allowRetina;
    uint32_t device;
    const char* expected;
};

// Holds the device override for one scope, so it is cleared even when a test returns early on a
// failed ASSERT. It keeps no earlier value, so two guards should not be alive at once.
class DeviceGuard
{
public:
    explicit DeviceGuard(uint32_t flags) { OverrideDeviceClassFlags(flags); }
    ~DeviceGuard() { ClearDeviceClassFlagsOverride(); }
};

TEST(OnlinePlayer, PhotoFileNames)
{
    // A base name needs at least 8 characters: "blocked" has 7 and gives no file, "censored" has 8
    // and does. "@2x" needs a matching tablet and allowRetina together, and a full photo takes
    // "_full" and never "@2x" in these cases. Either kind of slash empties the name, however long
    // it is.
    const PhotoCase cases[] = {
        {nullptr, false, false, kPhone2x, ""},
        {"abcdefg", false, false, kPhone2x, ""},
        {"blocked", false, true, kTablet2x, ""},
        {"censored", false, false, kPhone2x, "censored.jpg"},
        {"abcdefgh", false, false, kPhone2x, "abcdefgh.jpg"},
        {"abcdefgh", false, true, kPhone2x, "abcdefgh.jpg"},
        {"abcdefgh", false, true, kTablet1x, "abcdefgh.jpg"},
        {"abcdefgh", false, true, kTablet2x, "abcdefgh@2x.jpg"},
        {"abcdefgh", false, true, kTablet3x, "abcdefgh@2x.jpg"},
        {"abcdefgh", false, false, kTablet2x, "abcdefgh.jpg"},
        {"abcdefgh", true, true, kTablet2x, "abcdefgh_full.jpg"},
        {"abcdefgh", true, false, kPhone2x, "abcdefgh_full.jpg"},
        // Server names never reach the file system with a path in them.
        {"../../../etc/passwd", false, false, kPhone2x, ""},
        {"photos/abcdefgh", false, false, kPhone2x, ""},
        {"abc\\defghij", true, false, kPhone2x, ""},
    };
    for (const PhotoCase& c : cases) {
        DeviceGuard device(c.device);
        EXPECT_EQ(_QNOnlinePlayer::MakePhotoFileName(c.base, c.full, c.allowRetina), c.expected)
            << (c.base ? c.base : "(null)") << " full " << c.full << " retina " << c.allowRetina;
    }

    // The guards of the loop are gone by now, so this one sets the device for the rest of the
    // test.
    DeviceGuard device(kTablet2x);
    _QNOnlinePlayer player;
    EXPECT_EQ(player.GetPhotoFileName(false, true), "");
    player.SetPhoto("0123456789abcdef");
    EXPECT_EQ(player.GetPhotoFileName(false, true), "0123456789abcdef@2x.jpg");
    // An empty photo is stored as none, so the getter returns null and not "".
    player.SetPhoto("");
    EXPECT_EQ(player.GetPhoto(), nullptr);
}

TEST(OnlinePlayer, ColourTable)
{
    const struct
    {
        int index;
        std::array<float, 4> rgba;
    } cases[] = {
        {1, {228, 57, 57, 255}},  {2, {124, 252, 0, 255}},   {3, {30, 144, 255, 255}},
        {4, {255, 255, 0, 255}},  {5, {147, 112, 219, 255}}, {6, {255, 105, 180, 255}},
        {7, {255, 165, 0, 255}},  {8, {62, 172, 4, 255}},    {9, {0, 255, 255, 255}},
        {0, {220, 220, 220, 255}}, {10, {220, 220, 220, 255}}, {-3, {220, 220, 220, 255}},
    };
    // Indices 1 to 9 have their own colours; 0, 10 and -3 show that values on both sides of that
    // range fall back to the same grey.
    for (const auto& c : cases)
        EXPECT_EQ(_QNOnlinePlayer::GetColorRGBA(c.index), c.rgba) << c.index;
}

TEST(Players, NamesAndDefaults)
{
    _QNMyPlayer me;
    EXPECT_EQ(me.GetName(), nullptr);
    EXPECT_EQ(me.GetLevel(), 1);
    EXPECT_EQ(me.GetServerCounter(0), -1);
    EXPECT_EQ(me.GetServerCounter(1), -1);
    // SetName returns the name as stored, so null here tells that an empty or null text has
    // removed it.
    EXPECT_STREQ(me.SetName("Anna"), "Anna");
    EXPECT_EQ(me.SetName(""), nullptr);
    EXPECT_EQ(me.GetName(), nullptr);
    me.SetName("Anna");
    EXPECT_EQ(me.SetName(nullptr), nullptr);

    me.SetLinkedAccount(0, "anna@example.org");
    // There are five slots, 0 to 4. Indices outside them are ignored on writing and give null on
    // reading.
    me.SetLinkedAccount(5, "ignored");
    me.SetLinkedAccount(-1, "ignored");
    EXPECT_STREQ(me.GetLinkedAccount(0), "anna@example.org");
    for (int slot = 1; slot < 5; ++slot)
        EXPECT_EQ(me.GetLinkedAccount(slot), nullptr);
    EXPECT_EQ(me.GetLinkedAccount(5), nullptr);
    me.SetLinkedAccount(0, "");
    EXPECT_EQ(me.GetLinkedAccount(0), nullptr);

    me.AddToBlackList(7);
    EXPECT_TRUE(me.IsInBlackList(7));
    EXPECT_TRUE(me.RemoveFromBlackList(7));
    // The result tells whether the id was in the list, so a second removal gives false.
    EXPECT_FALSE(me.RemoveFromBlackList(7));
    EXPECT_FALSE(me.IsInBlackList(7));
}

// Returns a friend that the caller owns; AddFriend takes it over, and RemoveFriend hands it back.
std::unique_ptr<_QNOnlinePlayer> Friend(int id, int channel)
{
    auto player = std::make_unique<_QNOnlinePlayer>();
    player->SetId(id);
    player->SetChatChannel(channel);
    return player;
}

TEST(MyPlayer, FriendsByIdAndChannel)
{
    _QNMyPlayer me;
    me.AddFriend(Friend(10, 100));
    me.AddFriend(Friend(11, 101));
    ASSERT_TRUE(me.IsFriend(10));
    EXPECT_EQ(me.FindFriendByChannel(101)->GetId(), 11);

    // Unknown ids change nothing.
    EXPECT_EQ(me.RemoveFriend(99), nullptr);
    EXPECT_EQ(me.GetFriends().size(), 2u);

    // The same id again replaces (and frees) the old entry, channel index included.
    me.AddFriend(Friend(10, 200));
    EXPECT_EQ(me.GetFriends().size(), 2u);
    EXPECT_EQ(me.FindFriendByChannel(100), nullptr);
    EXPECT_EQ(me.FindFriendByChannel(200)->GetId(), 10);

    // A channel taken over by another friend stays with that friend when the first one leaves.
    me.AddFriend(Friend(12, 101));
    // Friends 11 and 12 were both added with channel 101, and the index points to 12, the later
    // one. Removing 11 may drop the channel entry only if it still points to 11, otherwise 12
    // could no longer be found by channel.
    std::unique_ptr<_QNOnlinePlayer> gone = me.RemoveFriend(11);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetId(), 11);
    EXPECT_FALSE(me.IsFriend(11));
    ASSERT_NE(me.FindFriendByChannel(101), nullptr);
    EXPECT_EQ(me.FindFriendByChannel(101)->GetId(), 12);

    // Channel 0 is "no private channel": friends without one are not found through it.
    me.AddFriend(Friend(13, 0));
    me.AddFriend(Friend(14, 0));
    EXPECT_EQ(me.FindFriendByChannel(0), nullptr);
    EXPECT_TRUE(me.IsFriend(13));
    EXPECT_TRUE(me.IsFriend(14));
}

// The part shared by the player and each friend: id, name, photo, colour. A null text is written
// as a single blank, which the reader keeps as it is.
void WriteWire(_QNPacket& p, int id, const char* name, const char* photo, int colour)
{
    p.WriteInt(id);
    p.WriteString(name, " ");
    p.WriteString(photo, " ");
    p.WriteByte(colour);
}

TEST(MyPlayer, LoginReplyFillingOrder)
{
    _QNNetworkPacket reply(1024);
    WriteWire(reply, 4242, "Anna", "0123456789abcdef", 3);
    reply.WriteByte(17);      // level
    reply.WriteInt(555);      // server value
    reply.WriteInt(1500);     // score
    reply.WriteInt(9000);     // money
    reply.WriteInt(77);       // chat channel
    reply.WriteBool(true);    // online
    reply.WriteInt(2);        // black list
    reply.WriteInt(5);
    reply.WriteInt(6);
    reply.WriteByte(1);       // chat exempt
    reply.WriteInt(2);        // friends
    WriteWire(reply, 8, "Boris", nullptr, 9);
    reply.WriteInt(808);
    reply.WriteBool(true);
    WriteWire(reply, 9, "Vera", "abcdefghij", 0);
    reply.WriteInt(909);
    reply.WriteBool(false);
    reply.WriteInt(3005);     // dice
    reply.WriteInt(2004);     // board
    reply.WriteInt(1003);     // checkers
    reply.WriteByte(8);       // counters: the last two are read and dropped
    for (int i = 1; i <= 8; ++i)
        reply.WriteInt(i * 11);
    reply.WriteInt(0x5eed);   // whatever follows stays unread
    reply.Build(1, 0);

    _QNMyPlayer me;
    // The reply is passed directly and not through Reread(), so the test can afterwards see how
    // far reading got.
    me.ReadLoginReply(reply, 12.5f);
    EXPECT_EQ(me.GetLoginTime(), 12.5f);
    EXPECT_EQ(me.GetId(), 4242);
    EXPECT_STREQ(me.GetName(), "Anna");
    EXPECT_STREQ(me.GetPhoto(), "0123456789abcdef");
    EXPECT_EQ(me.GetColor(), 3);
    EXPECT_EQ(me.GetLevel(), 17);
    EXPECT_EQ(me.GetServerValue(), 555);
    EXPECT_EQ(me.GetScore(), 1500.0f);
    EXPECT_EQ(me.GetMoney(), 9000);
    EXPECT_EQ(me.GetChatChannel(), 77);
    // The online byte of the reply ends up in this flag, for the player as well as for the
    // friends.
    EXPECT_TRUE(me.HasFlag(_QNOnlinePlayer::kFlagNotifications));
    EXPECT_EQ(me.GetBlackList(), (std::set<int>{5, 6}));
    EXPECT_EQ(me.GetChatExempt(), 1);

    ASSERT_EQ(me.GetFriends().size(), 2u);
    const _QNOnlinePlayer* boris = me.FindFriendByChannel(808);
    ASSERT_NE(boris, nullptr);
    EXPECT_EQ(boris->GetId(), 8);
    EXPECT_STREQ(boris->GetPhoto(), " "); // an absent photo travels as " "
    // The blank is a stored photo, but it is shorter than 8 characters and so gives no file name.
    EXPECT_EQ(boris->GetPhotoFileName(false, false), "");
    EXPECT_EQ(boris->GetColor(), 9);
    EXPECT_TRUE(boris->HasFlag(_QNOnlinePlayer::kFlagNotifications));
    EXPECT_TRUE(boris->HasFlag(_QNOnlinePlayer::kFlagFriend));
    const _QNOnlinePlayer* vera = me.FindFriend(9);
    ASSERT_NE(vera, nullptr);
    EXPECT_FALSE(vera->HasFlag(_QNOnlinePlayer::kFlagNotifications));
    EXPECT_TRUE(vera->HasFlag(_QNOnlinePlayer::kFlagFriend));

    // The order on the wire is not the index order: the three values arrive for indices 0, 2 and
    // 1.
    EXPECT_EQ(me.GetLoginValue(0), 3005);
    EXPECT_EQ(me.GetLoginValue(2), 2004);
    EXPECT_EQ(me.GetLoginValue(1), 1003);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(me.GetCounter(i), (i + 1) * 11);
    // Eight counters were sent and six are kept. The other two must still be consumed, or this
    // would return 77 in place of the number after them.
    EXPECT_EQ(reply.ReadInt(), 0x5eed);
}

TEST(MyPlayer, ForgedLoginCountsStopAtTheEnd)
{
    const int32_t forged[] = {0x7fffffff, -5};
    for (int32_t count : forged) {
        _QNNetworkPacket reply(1024);
        WriteWire(reply, 1, "A", nullptr, 0);
        reply.WriteByte(2);
        for (int i = 0; i < 4; ++i)
            reply.WriteInt(i);
        reply.WriteBool(false);
        reply.WriteInt(count); // black list
        reply.WriteInt(31);
        reply.Build(1, 0);

        _QNMyPlayer me;
        me.ReadLoginReply(reply, 0);
        // With the huge count the single id is read and the data is used up. With the negative one
        // just the bound on the size is checked, as the bytes after the count then fall to later
        // fields.
        EXPECT_LE(me.GetBlackList().size(), 1u) << count;
        EXPECT_TRUE(me.GetFriends().empty());
        if (count > 0) {
            EXPECT_EQ(reply.GetRemaining(), 0u);
        }
    }

    // A forged friend count with one real friend: the one is read, then the record ends.
    _QNNetworkPacket reply(1024);
    WriteWire(reply, 1, "A", nullptr, 0);
    reply.WriteByte(2);
    for (int i = 0; i < 4; ++i)
        reply.WriteInt(i);
    reply.WriteBool(false);
    reply.WriteInt(0);
    reply.WriteByte(0);
    reply.WriteInt(0x7fffffff);
    WriteWire(reply, 8, "Boris", nullptr, 1);
    reply.WriteInt(808);
    reply.WriteBool(true);
    reply.Build(1, 0);
    _QNMyPlayer me;
    me.ReadLoginReply(reply, 0);
    EXPECT_EQ(me.GetFriends().size(), 1u);
    EXPECT_TRUE(me.IsFriend(8));
}

// Each counted list with the largest count, one whole entry, then a rest too short for another:
// the list keeps the whole entry and ends (the old test of an empty rest looped on 1 to 3 bytes).
TEST(MyPlayer, CountedListsStopWhenAWholeEntryNoLongerFits)
{
    // The lists stand in this order in the reply, so a case for a later list first writes the
    // earlier ones with honest counts of 1.
    enum List { BlackList, Friends, Counters };
    struct Case {
        List list;
        size_t rest;
    };
    std::vector<Case> cases;
    for (List list : {BlackList, Friends, Counters})
        for (size_t rest : {0, 1, 2, 3})
            cases.push_back({list, rest});
    // The 18 are id 4, two empty texts of 4 each for their lengths, colour 1, channel 4 and online
    // 1. With 17 bytes left a second friend misses by one.
    cases.push_back({Friends, 17}); // a friend needs 18 bytes at least

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + " rest " + std::to_string(c.rest));
        _QNNetworkPacket reply(1024);
        WriteWire(reply, 1, "A", nullptr, 0);
        reply.WriteByte(2);
        for (int i = 0; i < 4; ++i)
            reply.WriteInt(i);
        reply.WriteBool(false);
        reply.WriteInt(c.list == BlackList ? 0x7fffffff : 1);
        reply.WriteInt(5);
        if (c.list != BlackList) {
            reply.WriteByte(0);
            reply.WriteInt(c.list == Friends ? 0x7fffffff : 1);
            WriteWire(reply, 8, "Boris", nullptr, 1);
            reply.WriteInt(808);
            reply.WriteBool(true);
        }
        // The three values between the friends and the counters. The counter count is a single
        // byte, so 255 is its largest.
        if (c.list == Counters) {
            for (int i = 0; i < 3; ++i)
                reply.WriteInt(100 + i);
            reply.WriteByte(255);
            reply.WriteInt(44);
        }
        for (size_t i = 0; i < c.rest; ++i)
            reply.WriteByte(0xAB);
        reply.Build(1, 0);

        _QNMyPlayer me;
        me.ReadLoginReply(reply, 0);
        // Holds in each case: the black list is either the list under test or written whole in
        // front of it.
        EXPECT_EQ(me.GetBlackList(), std::set<int>{5});
        EXPECT_EQ(me.GetFriends().size(), c.list == BlackList ? 0u : 1u);
        if (c.list == Counters) {
            EXPECT_EQ(me.GetCounter(0), 44);
            EXPECT_EQ(me.GetCounter(1), 0);
        }
    }
}

TEST(OnlinePlayer, WireRecordRoundTrip)
{
    _QNOnlinePlayer player;
    player.SetId(31337);
    player.SetName("Zoë");
    player.SetColor(300); // a byte on the wire
    _QNNetworkPacket packet(1024);
    player.WriteWireRecord(packet);
    packet.Build(9, 0);

    _QNOnlinePlayer back;
    back.ReadWireRecord(*Reread(packet));
    EXPECT_EQ(back.GetId(), 31337);
    EXPECT_STREQ(back.GetName(), "Zoë");
    EXPECT_STREQ(back.GetPhoto(), " ");
    // Out of range is clamped and not wrapped: 300 becomes 255, where keeping the low byte would
    // give 44.
    EXPECT_EQ(back.GetColor(), 255);
}

} // namespace
