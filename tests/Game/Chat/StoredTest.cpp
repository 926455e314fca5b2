// Packet 151: stored personal messages and the server's messages of the notification channel, the
// events that announce them and their banners.

#include "ChatFixture.h"

namespace {

using Stored151 = ChatTest;

// Neither the cast nor the index is checked, so a caller first asserts the number of units and
// passes a channel whose units are messages. The channel keeps ownership of the unit.
const _QNCommunicationMessage* Message(const _QNCommunicationChannel& channel, size_t index)
{
    return static_cast<const _QNCommunicationMessage*>(channel.GetUnits()[index].get());
}

TEST_F(Stored151, NewPersonalUnitsAreAnnouncedOncePerConversationWithOneBanner)
{
    LogIn("S1", Account());
    // The leading integer counts the records that follow. Id 10 comes last in the packet but has
    // the earliest time, so packet order and channel order differ.
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true,
                                                {{11, kAnn, 1700000100, "first"},
                                                 {12, kAnn, 1700000200, "second"},
                                                 {10, kAnn, 1700000050, "[#3]earliest"}})
                                              .GetBytes()));
    _QNCommunicationChannel& ann = Conversation();
    ASSERT_EQ(ann.GetUnits().size(), 3u);
    // Sorted by time; the markup of stored lines is read too.
    EXPECT_STREQ(Message(ann, 0)->GetText(), "earliest");
    EXPECT_EQ(Message(ann, 0)->GetExtra(), 0x1E90FF);
    EXPECT_EQ(ann.GetLargestUnitId(), 12);
    for (const auto& unit : ann.GetUnits())
        EXPECT_EQ(unit->GetFlags(), kUnitMessage) << "unread, an ordinary message";
    // One event with one unit stands for all three new ones. That unit is the first in packet
    // order, id 11, not the earliest by time, id 10.
    ASSERT_EQ(personal.lists.size(), 1u);
    ASSERT_EQ(personal.lists[0].size(), 1u);
    EXPECT_STREQ(static_cast<_QNCommunicationMessage*>(personal.lists[0][0])->GetText(), "first");
    EXPECT_TRUE(notices.lists.empty());
    EXPECT_EQ(Chat().GetPersonalUnreadCount(), 3);
    EXPECT_EQ(Chat().GetChatUnreadCount(), 3);

    // One banner with the friend's name, flags 0x20 | 0x10 (the default prefix), for five seconds.
    EXPECT_EQ(Banners(), std::vector<std::string>{std::string(kMessage) + "Ann: first"});
    Frames(3.9);
    EXPECT_EQ(Banners().size(), 1u);
    Frames(1.6);
    EXPECT_TRUE(Banners().empty());
    // The store was written.
    EXPECT_FALSE(ReadStore().empty());
}

TEST_F(Stored151, AtMostFiveBannersAndOnlyForUnreadMessagesOfFriendsWhoWantThem)
{
    LogIn("S1", Account({{kAnn, "Ann", kAnnChannel, true}, {78, "Bo", 58, false}}));
    std::vector<Entry> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({100 + i, 0, 1700000000 + i, "notice " + std::to_string(i)});
    // The record order matters: the seven notices come first and use up the five banners, so Ann's
    // unread "hello" gets none although her notifications are on. Her channel returns in two later
    // records, one marked read and one holding the player's own line.
    Deliver(151, RecordBody()
                     .Int(5)
                     .Raw(Stored(kOwnChannel, true, seven).GetBytes())
                     .Raw(Stored(kAnnChannel, true, {{1, kAnn, 1700000000, "hello"}}).GetBytes())
                     .Raw(Stored(58, true, {{2, 78, 1700000000, "from Bo"}}).GetBytes())
                     .Raw(Stored(kAnnChannel, false, {{3, kAnn, 1700000001, "read already"}}).GetBytes())
                     .Raw(Stored(kAnnChannel, true, {{4, kMe, 1700000002, "my own"}}).GetBytes()));
    ASSERT_EQ(notices.lists.size(), 1u);
    EXPECT_EQ(notices.lists[0].size(), 7u);
    ASSERT_EQ(personal.lists.size(), 1u);
    EXPECT_EQ(personal.lists[0].size(), 2u) << "the first new unit of 57 and of 58";
    // The notifications come first in the banner list: five of them, none for the friends.
    const std::vector<std::string> banners = Banners();
    ASSERT_EQ(banners.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(banners[size_t(i)], std::string(kMessage) + "notice " + std::to_string(i));
    EXPECT_EQ(Chat().GetInboxUnreadCount(), 7);
    // The three are "hello", "from Bo" and "my own": a line the player sent still counts when its
    // record is marked unread, while "read already" does not.
    EXPECT_EQ(Chat().GetPersonalUnreadCount(), 3);
}

TEST_F(Stored151, BannersFollowTheNotificationBitsAndTheUnitKind)
{
    // Each case pairs the two notification bits with one unread entry. The bit of the player's own
    // channel decides about notices, Ann's bit about her lines; the two notice cases set them to
    // opposite values, so mixing them up would fail.
    struct Case
    {
        const char* name;
        bool ownNotifications;
        bool annNotifications;
        int32_t channel;
        int32_t sender;
        const char* text;
        const char* banner;  // null: none
    } cases[] = {
        {"a friend's line", true, true, kAnnChannel, kAnn, "hi", "Ann: hi"},
        {"a friend without notifications", true, false, kAnnChannel, kAnn, "hi", nullptr},
        {"an emote", true, true, kAnnChannel, kAnn, "[$4003]", nullptr},
        {"a sender who is no friend", true, true, kAnnChannel, 5, "hi", nullptr},
        {"a notice", true, false, kOwnChannel, 0, "news", "news"},
        {"a notice without notifications", false, true, kOwnChannel, 0, "news", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogIn("S1", Account({{kAnn, "Ann", kAnnChannel, c.annNotifications}}, c.ownNotifications));
        guiManager->DestroyNotifications();
        Deliver(151, RecordBody().Int(1).Raw(Stored(c.channel, true, {{1, c.sender, 1700000000, c.text}}).GetBytes()));
        EXPECT_EQ(Banners().size(), c.banner != nullptr ? 1u : 0u);
        if (c.banner != nullptr && !Banners().empty())
        {
            EXPECT_EQ(Banners()[0], std::string(kMessage) + c.banner);
        }
        // Each case uses unit id 1 again, so the session is closed and its store file removed
        // before the next login. Otherwise units kept from one case could affect the next.
        _client->Disconnect();
        std::remove(StorePath().c_str());
    }
}

TEST_F(Stored151, ServerMessagesAreRewrittenByTheirCode)
{
    LogIn("S1", Account());
    // Fields are split at "#" and empty ones skipped, so "##9##Bob#1#5#" reads like "9#Bob#1#5".
    // For code 9 the third field chooses between won and not won. Too few fields, a code without a
    // rewrite such as 4, or one too large for 32 bits leaves the text as received, in the ordinary
    // category. Code 5 needs no values and ignores extra ones. For code 2, 90 minutes become 1
    // hour 30 minutes.
    struct Case
    {
        const char* received;
        const char* shown;
        uint64_t category;
        const char* prefix;
    } cases[] = {
        {"9#Bob#1#5", "The challenge of Bob is over. You won 5 of 1 coin!", kUnitAnnouncement, kAnnouncement},
        {"9#Bob#0#5", "The challenge of Bob is over. You did not win this time.", kUnitAnnouncement, kAnnouncement},
        {"##9##Bob#1#5#", "The challenge of Bob is over. You won 5 of 1 coin!", kUnitAnnouncement, kAnnouncement},
        {"9#Bob#0", "9#Bob#0", kUnitMessage, kMessage},
        {"2#Bob#90", "The chat opens again in  1 hour 30 minutes Bob", kUnitWarning, kWarning},
        {"1#Ann#500", "Ann sent you 500 coins.", kUnitMessage, kMessage},
        {"1#Ann", "1#Ann", kUnitMessage, kMessage},
        {"3#1500.555", "Your rating has been reset to 1500.56.", kUnitWarning, kWarning},
        {"3#1e300", "Your rating has been reset to inf.", kUnitWarning, kWarning},
        {"5", "Your coins have been reset.", kUnitWarning, kWarning},
        {"5#any#thing", "Your coins have been reset.", kUnitWarning, kWarning},
        {"6#Bob", "Bob is now your friend", kUnitAnnouncement, kAnnouncement},
        {"6", "6", kUnitMessage, kMessage},
        {"7#Bob", "Bob is now on your black list.", kUnitMessage, kMessage},
        {"7", "7", kUnitMessage, kMessage},
        {"8#Channel_2", "The tournament Room 2 has been cancelled.", kUnitAnnouncement, kAnnouncement},
        {"10#Bob#x", "Your friend Bob has joined the game.", kUnitAnnouncement, kAnnouncement},
        {"10", "10", kUnitMessage, kMessage},
        {"11#Cup", "The tournament Cup has been cancelled. Your entry fee is returned.", kUnitAnnouncement,
         kAnnouncement},
        {"4#x", "4#x", kUnitMessage, kMessage},
        {"hello", "hello", kUnitMessage, kMessage},
        {"99999999999#x", "99999999999#x", kUnitMessage, kMessage},
    };
    // One login serves all the cases, so each entry gets an id of its own and counts as new.
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        guiManager->DestroyNotifications();
        notices.lists.clear();
        Deliver(151, RecordBody().Int(1).Raw(Stored(kOwnChannel, true, {{id++, 0, CurrentTime(), c.received}}).GetBytes()));
        ASSERT_EQ(notices.lists.size(), 1u);
        const auto* unit = static_cast<_QNCommunicationMessage*>(notices.lists[0][0]);
        EXPECT_STREQ(unit->GetText(), c.shown);
        // The mask leaves just the two category bits, so an ordinary message must have neither.
        // kUnitMessage is checked separately because announcements and warnings carry it as well.
        EXPECT_EQ(unit->GetFlags() & (kUnitAnnouncement | kUnitWarning), c.category & (kUnitAnnouncement | kUnitWarning));
        EXPECT_TRUE(unit->HasFlag(kUnitMessage));
        EXPECT_EQ(Banners(), std::vector<std::string>{std::string(c.prefix) + c.shown});
    }
}

// Passes keys on to ChatText except for two formats that do not fit their values. Code 1 supplies
// a name and then an amount, but the first format asks for the number first; code 5 supplies
// nothing for the %s of the second.
const char* MismatchedTexts(const char* key)
{
    // A std::string must not be built from a null pointer, so a null key becomes an empty name,
    // which matches neither comparison.
    const std::string name = key != nullptr ? key : "";
    if (name == "TransferMoneyReceived")
        return "%d coins from %s";
    if (name == "GoldWipeNotification")
        return "Reset %s";
    return ChatText(key);
}

TEST_F(Stored151, AFormatThatDoesNotFitItsValuesShowsTheMessageAsReceived)
{
    LogIn("S1", Account());
    SetTextLookup(&MismatchedTexts);
    Deliver(151, RecordBody().Int(1).Raw(
                     Stored(kOwnChannel, true, {{1, 0, 1700000000, "1#Ann#500"}, {2, 0, 1700000001, "5"}}).GetBytes()));
    _QNCommunicationChannel& inbox = *Chat().GetNotificationChannel();
    ASSERT_EQ(inbox.GetUnits().size(), 2u);
    EXPECT_STREQ(Message(inbox, 0)->GetText(), "1#Ann#500");
    EXPECT_STREQ(Message(inbox, 1)->GetText(), "5");
    // The category survives the fallback: code 5 still marks the unit as a warning although its
    // text was not rewritten.
    EXPECT_TRUE(inbox.GetUnits()[1]->HasFlag(kUnitWarning));
}

TEST_F(Stored151, EntriesWithoutAConversationOrTextAreDroppedAndReadOnesStayRead)
{
    LogIn("S1", Account());
    // The first three records name channels that match no conversation: an unknown one, 0, and
    // Ann's channel negated, so the sign counts. In the last record id 4 is dropped for its empty
    // text, while id 5 stays.
    Deliver(151, RecordBody()
                     .Int(4)
                     .Raw(Stored(12345, true, {{1, kAnn, 1700000000, "nobody's"}}).GetBytes())
                     .Raw(Stored(0, true, {{2, kAnn, 1700000000, "channel 0"}}).GetBytes())
                     .Raw(Stored(-kAnnChannel, true, {{3, kAnn, 1700000000, "negative"}}).GetBytes())
                     .Raw(Stored(kAnnChannel, false, {{4, kAnn, 1700000000, ""}, {5, kAnn, 1700000001, "seen"}})
                              .GetBytes()));
    ASSERT_EQ(Conversation().GetUnits().size(), 1u);
    EXPECT_EQ(Conversation().GetUnits()[0]->GetId(), 5);
    EXPECT_TRUE(Conversation().GetUnits()[0]->HasFlag(kUnitRead));
    EXPECT_EQ(Conversation().GetLargestUnitId(), 5);
    EXPECT_TRUE(Banners().empty());
    EXPECT_EQ(Chat().GetChatUnreadCount(), 0);
}

TEST_F(Stored151, AHundredAndOneUnitsKeepTheNewestHundredAndTheLargestId)
{
    LogIn("S1", Account());
    // The entry with the largest id has the oldest time, so it sorts to the front and is the one
    // trimmed. Taking the largest id from the remaining units would give 100 instead of 500.
    std::vector<Entry> entries{{500, kAnn, 1600000000, "oldest, largest id"}};
    for (int i = 1; i <= 100; ++i)
        entries.push_back({i, kAnn, 1700000000 + i, "unit " + std::to_string(i)});
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, entries).GetBytes()));
    ASSERT_EQ(Conversation().GetUnits().size(), 100u);
    EXPECT_EQ(Conversation().GetUnits().front()->GetId(), 1);
    EXPECT_EQ(Conversation().FindUnit(500), nullptr);
    EXPECT_EQ(Conversation().GetLargestUnitId(), 500);
    // The trimmed unit is not announced; the first one that stayed is.
    ASSERT_EQ(personal.lists.size(), 1u);
    EXPECT_EQ(personal.lists[0], UnitList{Conversation().GetUnits().front().get()});
}

TEST_F(Stored151, BeforeAnyLoginThePacketIsTakenAndDropped)
{
    const Bytes frame = MakeFrame(151, 0, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{1, kAnn, 1, "x"}}).GetBytes()).GetBytes());
    // The test does not delete the packet: a true result means the handler took it, even though no
    // conversation exists to receive its contents.
    auto* packet = new _QNNetworkPacket(frame.data(), frame.size());
    EXPECT_TRUE(Chat().OnStoredMessages(packet));
    EXPECT_TRUE(Chat().GetConversations().empty());
    EXPECT_TRUE(personal.lists.empty());
}

}  // namespace
