// Lines the player types: chat commands, emote codes, smileys, the colour prefix, the packets they
// go out in, and the flood check in front of them.

#include "ChatFixture.h"

#include "QNPlatformClock.h"

namespace {

using Typed = ChatTest;

struct EventCounter
{
    void On(void*) { ++count; }
    int count = 0;
};

TEST_F(Typed, AColourCommandSendsNothingAndColoursTheNextLines)
{
    SignInAndJoin();
    EventCounter colours;
    g_QNEventBus->Subscribe(kEventChatColourChanged, new _QNDefaultCallback<EventCounter>(&colours, &EventCounter::On));
    // Text left pending beforehand shows that a command clears it even though nothing is sent.
    Room().SetPendingText("typed");
    Room().SendText(".chatcolor 1E90FF");
    EXPECT_EQ(Room().GetPendingText(), nullptr);
    EXPECT_EQ(config._chatColor, "1E90FF");
    EXPECT_EQ(colours.count, 1);
    EXPECT_TRUE(Sent().empty());

    Room().SendText("hi");
    // Sent returns the frames gathered since its previous call, so each check sees just what was
    // sent in between.
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 60);
    // The length 0B 00 00 00 is 11, little-endian, followed by "[#1E90FF]hi": nine characters of
    // colour prefix and two of text.
    EXPECT_EQ(BodyOf(sent[0]), Hex("0B 00 00 00 5B 23 31 45 39 30 46 46 5D 68 69"));

    // One digit is a command too; two digits are a line.
    Room().SendText(".chatcolor 7");
    EXPECT_EQ(config._chatColor, "7");
    EXPECT_EQ(colours.count, 2);
    Room().SendText(".chatcolor 12");
    const std::vector<Bytes> line = Sent();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(FrameReader(line[0], true).String(), "[#7].chatcolor 12");
    // Five or seven digits, a second space or a trailing newline break the exact form of the
    // command, so the text goes out as a line and the colour stays.
    for (const char* notCommand : {".chatcolor 1E90F", ".chatcolor 1E90FFF", ".chatcolor  7", ".chatcolor 7\n"}) {
        Room().SendText(notCommand);
        EXPECT_EQ(Sent().size(), 1u) << notCommand;
    }
    EXPECT_EQ(colours.count, 2);
}

TEST_F(Typed, TheRoomIsJoinedFirstWhileNotJoinedAndAConversationSendsItsChannel)
{
    LogIn("S1", Account());
    Room().SendText("hello");
    std::vector<Bytes> sent = Sent();
    // The join goes out ahead of the line, and its body is the room number in one byte.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TypeOf(sent[0]), 62);
    EXPECT_EQ(BodyOf(sent[0]), Hex("01"));
    EXPECT_EQ(TypeOf(sent[1]), 60);
    // Only the room's answer joins: a second line asks again.
    Room().SendText("again");
    EXPECT_EQ(Sent().size(), 2u);
    DeliverList(61, 1, Members({}));
    Room().SendText("joined");
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 60);

    Conversation().SendText(":-)");
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 150);
    // 39 is channel 57, 04 is the byte length of the text, and the last four bytes are the UTF-8
    // emoji that replaced ":-)". A line for the room has no channel in front.
    EXPECT_EQ(BodyOf(sent[0]), Hex("39 00 00 00 04 00 00 00 F0 9F 98 80"));

    // The room number of the options, clamped into a byte.
    config._publicChatChannel = 3;
    Room().SetJoined(0);
    Room().SendJoin();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(BodyOf(sent[0]), Hex("03"));
}

TEST_F(Typed, SmileyCodesBecomeEmoji)
{
    LogIn("S1", Account());
    // Matching is case-sensitive, so ":p :O" stays as typed, and needs no space around a code, as
    // "a:)" shows. In "::-)" the first colon is kept and the rest replaced.
    struct Case
    {
        const char* typed;
        const char* sent;
    } cases[] = {
        {":)", "\xF0\x9F\x98\x80"},
        {"a:)", "a\xF0\x9F\x98\x80"},
        {":-)", "\xF0\x9F\x98\x80"},
        {":D:-D", "\xF0\x9F\x98\x84\xF0\x9F\x98\x84"},
        {":(", "\xF0\x9F\x98\x92"},
        {":o", "\xF0\x9F\x98\xAE"},
        {"8O 8-O", "\xF0\x9F\x98\xB3 \xF0\x9F\x98\xB3"},
        {":?", "\xF0\x9F\x98\xB6"},
        {"8)", "\xF0\x9F\x98\x8E"},
        {":x", "\xF0\x9F\x98\xB2"},
        {":P", "\xF0\x9F\x98\x8B"},
        {":|", "\xF0\x9F\x98\x90"},
        {";-)", "\xF0\x9F\x98\x89"},
        {"::-)", ":\xF0\x9F\x98\x80"},
        {"8-)", "\xF0\x9F\x98\x8E"},
        {":-", ":-"},
        {":", ":"},
        {"8", "8"},
        {":p :O", ":p :O"},
        {"caf\xC3\xA9 :)", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Conversation().SendText(c.typed);
        const std::vector<Bytes> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        FrameReader read(sent[0], true);
        EXPECT_EQ(read.Int(), kAnnChannel);
        EXPECT_EQ(read.String(), c.sent);
    }
}

TEST_F(Typed, EmoteCodesGoOutOnlyForOwnedEmotesBelow5000)
{
    SignInAndJoin();
    Deliver(68, RecordBody().Int(2).Int(4003).Int(4999));
    // An owned id below 5000 goes out; 5000 is past the limit, and 4004 is not in the list
    // delivered above. "[$404]" has too few digits for a code, so it is sent as plain text.
    struct Case
    {
        const char* typed;
        bool sent;
    } cases[] = {
        {"[$4003]", true},
        {"[$4999]", true},
        {"[$4003]:)", true},
        {"[$5000]", false},
        {"[$4004]", false},
        {"[$4000]", false},
        {"[$0001]", false},
        // Not an emote code as a whole: an ordinary line.
        {"[$4004]\nx", true},
        {"[$404]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Room().SendText(c.typed);
        EXPECT_EQ(Sent().size(), c.sent ? 1u : 0u);
    }
    Room().SendText("");
    Room().SendText(nullptr);
    EXPECT_TRUE(Sent().empty());
}

// CheckOutgoingText returns 0 for no text, 1 when the line may go, 2 when it comes too soon and 3
// for a repeat. It judges against the lines given to RememberOutgoingText, which the test calls
// itself.
TEST_F(Typed, FloodControlRefusesFastAndRepeatedLines)
{
    LogIn("S1", Account());
    const std::string sixty(60, 'a');
    EXPECT_EQ(Chat().CheckOutgoingText(""), 0);
    EXPECT_EQ(Chat().CheckOutgoingText(nullptr), 0);
    EXPECT_EQ(Chat().CheckOutgoingText(sixty.c_str()), 1) << "empty history";

    Chat().RememberOutgoingText("first line");
    PlatformAdvanceVirtualClock(2.0);
    // 60 characters wait floor(60 x 0.05) + 1 = 4 seconds.
    EXPECT_EQ(Chat().CheckOutgoingText(sixty.c_str()), 2);
    PlatformAdvanceVirtualClock(2.0);
    EXPECT_EQ(Chat().CheckOutgoingText(sixty.c_str()), 1);
    // Characters, not bytes: 19 two-byte letters wait one second.
    std::string accents;
    // floor(19 x 0.05) + 1 is 1. Counting the 38 bytes would give 2, and the check after one
    // second would still refuse.
    for (int i = 0; i < 19; ++i)
        accents += "\xC3\xA9";
    Chat().RememberOutgoingText("x");
    EXPECT_EQ(Chat().CheckOutgoingText(accents.c_str()), 2);
    PlatformAdvanceVirtualClock(1.0);
    EXPECT_EQ(Chat().CheckOutgoingText(accents.c_str()), 1);

    // A 30-character line sharing a run of 25 with an earlier line longer than 24.
    const std::string shared(25, 'r');
    Chat().RememberOutgoingText(("0123456789" + shared).c_str());
    // These newer lines push the matching one back, so the search has to look past the latest
    // entry.
    for (int i = 0; i < 5; ++i)
        Chat().RememberOutgoingText(("other line number " + std::to_string(i)).c_str());
    // Ten seconds outlast the 2 seconds a 30-character line waits, so a refusal below can come
    // only from the repeat rule.
    PlatformAdvanceVirtualClock(10.0);
    EXPECT_EQ(Chat().CheckOutgoingText(("abcde" + shared).c_str()), 3);
    // Dropping one r and adding a z keeps the length at 30 but cuts the shared run to 24, one
    // short of a repeat.
    EXPECT_EQ(Chat().CheckOutgoingText(("abcde" + shared.substr(1) + "z").c_str()), 1);
    // 24 characters are never a repeat.
    EXPECT_EQ(Chat().CheckOutgoingText(shared.substr(1).c_str()), 1);

    // The pause runs on the monotonic clock: a wall clock set back an hour neither lengthens it
    // nor ends it early.
    Chat().RememberOutgoingText("before the clock goes back");
    PlatformPinWallClock(CurrentTime() - 3600);
    // "ok" waits floor(2 x 0.05) + 1 = 1 second, so half a second is too soon and the next half
    // completes it.
    PlatformAdvanceVirtualClock(0.5);
    EXPECT_EQ(Chat().CheckOutgoingText("ok"), 2);
    PlatformAdvanceVirtualClock(0.5);
    EXPECT_EQ(Chat().CheckOutgoingText("ok"), 1);
    PlatformPinWallClock(0);
}

TEST_F(Typed, TheHistoryKeepsTheNewestHundredLines)
{
    LogIn("S1", Account());
    // Empty text is not stored, so it cannot take one of the hundred places.
    Chat().RememberOutgoingText("");
    EXPECT_TRUE(Chat().GetSentHistory().empty());
    // Numbers 0 to 104 make 105 lines; dropping the five oldest leaves 5 to 104.
    for (int i = 0; i < 105; ++i)
        Chat().RememberOutgoingText(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(Chat().GetSentHistory().size(), 100u);
    EXPECT_STREQ(Chat().GetSentHistory().front()->GetText(), "line 5");
    EXPECT_STREQ(Chat().GetSentHistory().back()->GetText(), "line 104");
    EXPECT_EQ(Chat().GetSentHistory().back()->GetTime(), CurrentTime());
}

}  // namespace
