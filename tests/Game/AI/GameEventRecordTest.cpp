/*
 * Pins the byte layout of game events inside type-50 records, in both directions. Encode strips a
 * built record down to its body, while Record and Decode wrap a hand-written body and read it
 * back, so the tests compare plain byte vectors. A body opens with ten bytes: match id (4), kind
 * (1), time in milliseconds (4) and side (1), multi-byte values low byte first; the fields of the
 * kind follow. Malformed bodies must decode to null and leave a line in the log, which is shared
 * between tests and therefore cleared before it is searched.
 */
#include "PacketBytes.h"
#include "QNChipMoveEvent.h"
#include "QNDoublingEvent.h"
#include "QNEmoteEvent.h"
#include "QNEndTurnEvent.h"
#include "QNFinishEvent.h"
#include "QNGameEventRecord.h"
#include "QNLog.h"
#include "QNMessageEvent.h"
#include "QNNewTurnEvent.h"
#include "QNRestoreTimeEvent.h"
#include "QNResultDoublingEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNUserEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The record body of an event: everything behind the 8-byte header of a built type-50 record.
Bytes Encode(int matchId, const _QNBaseGameEvent& event)
{
    auto packet = EncodeGameEvent(matchId, event);
    packet->Build(50, 0);
    const Bytes image = ImageOf(*packet);
    EXPECT_EQ(image[0], 50);
    return Bytes(image.begin() + 8, image.end());
}

// A type-50 record around `body`, read back as a receiver sees it.
std::unique_ptr<_QNNetworkPacket> Record(const Bytes& body)
{
    // The body goes in byte by byte, so a test can send bodies that EncodeGameEvent would not
    // produce, such as a cut-off header or side 255.
    _QNNetworkPacket out(1024);
    for (uint8_t b : body)
        out.WriteByte(b);
    out.Build(50, 0);
    return Reread(out);
}

// Steps over the match id first, because DecodeGameEvent expects the packet to stand at the kind
// byte. A body of just four bytes therefore leaves it nothing to read. ReceiveGameEvent differs:
// it takes the packet from Record with the match id still unread.
std::unique_ptr<_QNBaseGameEvent> Decode(const Bytes& body)
{
    auto packet = Record(body);
    packet->ReadInt(); // the match id
    return DecodeGameEvent(packet.get());
}

// T must be named by the caller, since it cannot be deduced from a lambda. Naming it also fixes
// what `auto& e` means in the callbacks. Time is in seconds here and becomes milliseconds only in
// the record.
template <typename T>
std::unique_ptr<T> Make(float time, int side, std::function<void(T&)> fill = nullptr)
{
    auto event = std::make_unique<T>();
    event->_time = time;
    event->_side = side;
    if (fill)
        fill(*event);
    return event;
}

TEST(GameEventRecord, WorkedExample)
{
    // 1234 is 0x04D2, so the body starts D2 04 00 00. Kind 5 follows, then 12.5 s as 12500 ms =
    // 0x30D4, side 0, undo 0 and a count of one move. Points travel one higher than they are
    // stored, so that -1 (off the board) fits an unsigned byte: 5 becomes 6 and 2 becomes 3, while
    // the die stays 3.
    const auto move = Make<_QNChipMoveEvent>(12.5f, 0, [](auto& e) { e._moves.push_back({5, 2, 3}); });
    const Bytes expected = {0xD2, 0x04, 0x00, 0x00, 0x05, 0xD4, 0x30, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x03, 0x03};
    EXPECT_EQ(Encode(1234, *move), expected);

    auto back = Decode(expected);
    ASSERT_NE(back, nullptr);
    // The kind has to be confirmed before the cast, as static_cast does not check the real type.
    ASSERT_EQ(back->_kind, 5);
    const auto& e = static_cast<const _QNChipMoveEvent&>(*back);
    EXPECT_EQ(e._time, 12.5f);
    EXPECT_EQ(e._side, 0);
    EXPECT_FALSE(e._undo);
    ASSERT_EQ(e._moves.size(), 1u);
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // move at its commas into several macro arguments.
    EXPECT_TRUE((e._moves[0] == _QNMove{5, 2, 3}));
}

// The bytes behind the header of each kind, and what decoding them gives back.
TEST(GameEventRecord, EveryKindByteForByte)
{
    // Lists only what follows the ten common bytes. Floats are raw IEEE 754, so 37.5 is 0x42160000
    // and appears as 00 00 16 42. Texts carry a 4-byte length, and an empty one is sent as a
    // single space with length 1. Opening dice and moves carry a 1-byte count. The bar, 24, is
    // sent as 25 (0x19) and bearing off, -1, as 0.
    const struct
    {
        const char* name;
        std::unique_ptr<_QNBaseGameEvent> event;
        Bytes fields;
    } cases[] = {
        {"bar and bear-off", Make<_QNChipMoveEvent>(1, 1, [](auto& e) { e._moves = {{24, 20, 4}, {3, -1, 4}}; }),
         {0x00, 0x02, 0x19, 0x15, 0x04, 0x04, 0x00, 0x04}},
        {"undo", Make<_QNChipMoveEvent>(1, 1, [](auto& e) { e._undo = true; }), {0x01, 0x00}},
        {"start", Make<_QNStartEvent>(1, 0, [](auto& e) { e._openingDice = {4, 4, 2, 5}; }), {0x04, 4, 4, 2, 5}},
        {"new turn", Make<_QNNewTurnEvent>(1, 1, [](auto& e) { e._die1 = 6; e._die2 = 3; e._reserveTime = 37.5f; }),
         {6, 3, 0x00, 0x00, 0x16, 0x42}},
        {"throwing", Make<_QNThrowingEvent>(1, 1), {}},
        {"doubling", Make<_QNDoublingEvent>(1, 1), {}},
        {"answer", Make<_QNResultDoublingEvent>(1, 0, [](auto& e) { e._accepted = true; }), {0x01}},
        {"end of turn", Make<_QNEndTurnEvent>(1, 0, [](auto& e) { e._endCode = 2; e._duration = 2.0f; }),
         {0x02, 0x00, 0x00, 0x00, 0x40}},
        {"finish", Make<_QNFinishEvent>(1, 0, [](auto& e) { e._reason = 2; e._timeStamp = 0x0102030405060708LL; }),
         {0x02, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01}},
        {"message", Make<_QNMessageEvent>(1, 0, [](auto& e) { e._code = 3; e.SetText("hi"); }),
         {0x03, 0, 0, 0, 0x02, 0, 0, 0, 'h', 'i'}},
        {"message without text", Make<_QNMessageEvent>(1, 0), {0, 0, 0, 0, 0x01, 0, 0, 0, ' '}},
        {"emote", Make<_QNEmoteEvent>(1, 1, [](auto& e) { e._emoteId = 1003; }), {0xEB, 0x03, 0, 0}},
        {"user", Make<_QNUserEvent>(1, 0, [](auto& e) { e._joined = true; e._userId = 258; e.SetUserName("Ann"); e._userLevel = 7; }),
         {0x01, 0x02, 0x01, 0, 0, 0x03, 0, 0, 0, 'A', 'n', 'n', 7}},
        {"nameless user", Make<_QNUserEvent>(1, 0), {0x00, 0, 0, 0, 0, 0x01, 0, 0, 0, ' ', 0}},
        {"restore time", Make<_QNRestoreTimeEvent>(1, 0), {}},
    };
    // Taken by reference because the unique_ptr member makes a case impossible to copy.
    for (const auto& c : cases) {
        const Bytes body = Encode(7, *c.event);
        // The cases are all built with a time of 1 second, hence 1000 ms = 0x03E8, written E8 03
        // 00 00.
        const Bytes header = {7, 0, 0, 0, static_cast<uint8_t>(c.event->_kind), 0xE8, 0x03, 0, 0,
                              static_cast<uint8_t>(c.event->_side)};
        // Stops the test before the slices below, since begin() + 10 on a shorter body would be
        // undefined.
        ASSERT_GE(body.size(), header.size()) << c.name;
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 10), header) << c.name;
        EXPECT_EQ(Bytes(body.begin() + 10, body.end()), c.fields) << c.name;

        // Decoding gives the same event back, and encoding that gives the same bytes.
        auto back = Decode(body);
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(back->_kind, c.event->_kind) << c.name;
        EXPECT_EQ(back->_time, 1.0f) << c.name;
        EXPECT_EQ(back->_side, c.event->_side) << c.name;
        // Comparing bytes covers the fields of every kind without a cast per class: they were
        // already matched with the expected ones above, so a field lost in decoding shows up here.
        EXPECT_EQ(Encode(7, *back), body) << c.name;
    }
}

TEST(GameEventRecord, DecodedFields)
{
    // Ten zero bytes of header (kind 0 is the user event), then joined 0, a 4-byte user id, name
    // length 1, the space and level 3.
    auto user = Decode({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, ' ', 3});
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(static_cast<_QNUserEvent&>(*user)._userName, " "); // a nameless user is named " "

    // A throwing event takes its side and time from the header (ms / 1000).
    auto thrown = Decode({0, 0, 0, 0, 4, 0x39, 0x30, 0, 0, 1});
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->_kind, 4);
    EXPECT_EQ(thrown->_side, 1);
    // 0x3039 is 12345 ms. The comparison is exact, so the conversion must give the float nearest
    // to 12.345; a result off by one bit fails.
    EXPECT_EQ(thrown->_time, 12.345f);

    // An unset side travels as 0 (the revenge request is an empty start event).
    auto start = std::make_unique<_QNStartEvent>();
    // Eleven bytes in all: the ten common ones with kind 2, then a zero count of opening dice.
    const Bytes revenge = Encode(1234, *start);
    EXPECT_EQ(revenge, (Bytes{0xD2, 0x04, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
    auto back = Decode(revenge);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(static_cast<_QNStartEvent&>(*back)._openingDice.empty());

    // After the header come reason 5, the 8-byte time stamp 1 and the revenge byte 2.
    auto finish = Decode({0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 2});
    ASSERT_NE(finish, nullptr);
    const auto& f = static_cast<_QNFinishEvent&>(*finish);
    EXPECT_EQ(f._reason, 5);
    EXPECT_EQ(f._timeStamp, 1);
    EXPECT_EQ(f._revenge, 2);
    EXPECT_TRUE(f.EndsMatch());
}

TEST(GameEventRecord, KindsWithoutClassDecodeToNothing)
{
    // 255 is the largest kind that its single byte can hold.
    for (int kind : {1, 6, 13, 14, 16, 255}) {
        _QNBaseGameEvent classless(kind);
        const Bytes body = Encode(9, classless);
        EXPECT_EQ(body.size(), 10u) << kind; // the header only
        EXPECT_EQ(Decode(body), nullptr) << kind;
    }
    EXPECT_EQ(DecodeGameEvent(nullptr), nullptr);
}

TEST(GameEventRecord, OtherMatchIsIgnored)
{
    const auto emote = Make<_QNEmoteEvent>(2.0f, 1);
    _QNLog::Instance().Clear();
    // The match id stays unread in this packet, as ReceiveGameEvent reads and compares it itself.
    auto packet = Record(Encode(1234, *emote));
    EXPECT_EQ(ReceiveGameEvent(*packet, 4321), nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("Different matchId. Ignore event"));

    // Without this second clear, the message from the first half would still be found and the last
    // check would fail.
    _QNLog::Instance().Clear();
    packet = Record(Encode(-5, *emote)); // compared as signed 32-bit
    auto event = ReceiveGameEvent(*packet, -5);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->_kind, 12);
    EXPECT_FALSE(_QNLog::Instance().Contains("Different matchId"));
}

// Records from a peer, the server or a file are checked before anything can apply them.
TEST(GameEventRecord, OutOfRangeOrCutShortIsDropped)
{
    // Bodies start at the match id, and points are in their sent form, one higher than stored: 27
    // means 26, 25 as a target means the bar, and 200 means 199. Each range case is complete apart
    // from its one bad value, so nothing else can cause the drop. In the cut-short lists the count
    // promises more than follows, for example 2 moves need six bytes but four are there.
    const struct
    {
        const char* name;
        Bytes body;
    } cases[] = {
        {"side 2", {0, 0, 0, 0, 4, 0, 0, 0, 0, 2}},
        {"side 255", {0, 0, 0, 0, 5, 0, 0, 0, 0, 255, 0, 1, 6, 3, 3}},
        {"die 0", {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
        {"die 7", {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 7, 3, 0, 0, 0, 0}},
        {"opening die 9", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 4, 9}},
        {"from beyond the bar", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 27, 3, 3}},
        {"to the bar", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 6, 25, 3}},
        {"to far away", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 6, 200, 3}},
        {"move die 7", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 6, 3, 7}},
        {"moves cut short", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 2, 6, 3, 3, 4}},
        {"opening dice cut short", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 200, 1, 2}},
        {"new turn cut short", {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 4}},
        {"header cut short", {0, 0, 0, 0, 4, 0, 0}},
        {"empty", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Cleared per case, so that "dropped" must come from this body and not from an earlier
        // one.
        _QNLog::Instance().Clear();
        EXPECT_EQ(Decode(c.body), nullptr) << c.name;
        EXPECT_TRUE(_QNLog::Instance().Contains("dropped")) << c.name;
    }

    // The edges of the ranges still pass: the bar as a source, off the board both ways, die 0 of
    // the position editor.
    auto edges = Decode({0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 3, 25, 0, 6, 0, 24, 0, 1, 0, 1});
    // Three moves follow the count: 25, 0, 6 is bar to off with die 6; 0, 24, 0 is off the board
    // to point 23 with die 0; and 1, 0, 1 is point 0 to off with die 1. Die 0 passes only in a
    // move; a new turn with die 0 is dropped above.
    ASSERT_NE(edges, nullptr);
    const auto& moves = static_cast<_QNChipMoveEvent&>(*edges)._moves;
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_TRUE((moves[0] == _QNMove{24, -1, 6}));
    EXPECT_TRUE((moves[1] == _QNMove{-1, 23, 0}));
    EXPECT_TRUE((moves[2] == _QNMove{0, -1, 1}));
}

} // namespace
