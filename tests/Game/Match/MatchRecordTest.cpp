// The match record: byte images written by matches in known states and read back, hand-made
// online records of older versions, records that cannot be trusted, and the files built on them:
// the interrupted match, the archive and its replay.

#include "MatchFixture.h"

#include "QNBasePlayer.h"
#include "QNChipMoveEvent.h"
#include "QNDefaultAIPlayer.h"
#include "QNFileManager.h"
#include "QNGameEventRecord.h"
#include "QNGameDescription.h"
#include "QNMyPlayer.h"
#include "QNNewTurnEvent.h"
#include "QNOnlinePlayer.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNVariant.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace {

using fixtures::BusEntry;
using Bytes = std::vector<uint8_t>;

// Turns spaced hex digits into bytes. Reading stops at the end of the text or at the first
// character that is not a hex digit, so a typing slip shortens the result instead of raising an
// error.
Bytes Hex(const char* text)
{
    Bytes bytes;
    unsigned value = 0;
    int consumed = 0;
    // The %n count includes the skipped space but is not part of sscanf's return value, hence the
    // comparison with 1. In "07 D2" the first pass consumes two characters and the second three.
    while (std::sscanf(text, " %2x%n", &value, &consumed) == 1) {
        bytes.push_back(static_cast<uint8_t>(value));
        text += consumed;
    }
    return bytes;
}

// Copies the content out, so callers may pass a temporary packet and keep the bytes after it is
// gone.
Bytes Image(const _QNPacket& record)
{
    const uint8_t* data = record.GetContentData();
    return Bytes(data, data + record.GetContentSize());
}

// Hands back an owned packet because CreateGame takes the record over; each read therefore needs a
// fresh one.
std::unique_ptr<_QNNetworkPacket> Record(const Bytes& bytes)
{
    return std::make_unique<_QNNetworkPacket>(bytes.data(), bytes.size());
}

// The worked event: match 1234, 12.5 s, side 0, one move 5 -> 2 with a 3.
_QNChipMoveEvent* WorkedEvent()
{
    // Each call makes a new event, which the caller either pushes into a queue or encodes and
    // deletes.
    auto* event = new _QNChipMoveEvent;
    event->_time = 12.5f;
    event->_side = 0;
    event->_moves.push_back({5, 2, 3});
    return event;
}

// The first three images are compared with what a match writes and then read back. The nearby one
// is only read.
const char* kEmptyHotseat = "00 00 00 00 18 00 00 00 07 D2 04 00 00 00 01 05 00 00 00 00 00 00 00 00";
const char* kHotseatWithEvent =
    "00 00 00 00 33 00 00 00 07 D2 04 00 00 00 01 05 D4 30 00 00 01 00 00 00 17 00 00 00 32 00 00 00 17 00 00 00 "
    "D2 04 00 00 05 D4 30 00 00 00 00 01 06 03 03";
// Later tests patch copies of this image by offset: 8 for the version, 14 for the variant, 15 for
// the length, 20 for the computer's level and 29 to 32 for the draw count. Changing its layout
// means changing those offsets too.
const char* kComputerBeforeTheThrow = "00 00 00 00 25 00 00 00 07 00 00 00 00 00 01 03 00 00 00 00 01 00 F1 53 65 00 00 "
                                      "00 00 00 00 00 00 00 00 00 00";
const char* kNearbyStart = "02 00 00 00 14 00 00 00 00 00 00 00 00 00 01 05 00 00 00 00";

// An online record body as a server of that version writes it (players A then B).
struct OnlineRecord {
    // Neighbouring fields hold different values on purpose, so that a reader which swaps two of
    // them or starts one byte off fails a comparison.
    int version = 7;
    int matchId = 77;
    int kind = 0;
    bool revenge = false;
    int items[4] = {3, 4, 5, 6}; // boards A, B, checkers A, B
    int skin = 2;
    int dice[2] = {7, 8};
    int tempo = 50;
    int countdown = 9;
    int bet = 100, maxBet = 300, moneyExtra = 1;
    int tournamentExtra = 2, rounds[2] = {3, 4}, tournamentValues[2] = {11, 12};
    const char* tournamentName = "Cup";
    int extraValue = 13;
    int timePerMove = 30;
    int reserve = 600;
    int ids[2] = {501, 502};
    const char* names[2] = {"Ann", "Bob"};
    std::vector<_QNBaseGameEvent*> events; // encoded, then deleted

    // Writes the fields in the order the reader expects, leaving out those the chosen version did
    // not have yet. The events are deleted once encoded, so a record that holds events can be
    // built only once.
    std::unique_ptr<_QNNetworkPacket> Build() const
    {
        auto record = std::make_unique<_QNNetworkPacket>(1024);
        record->WriteByte(version);
        record->WriteInt(matchId);
        record->WriteByte(kind);
        record->WriteByte(_QNVariant::Backgammon);
        record->WriteByte(5);
        record->WriteInt(60000);
        // A version 2 record goes straight from the clock to the skin, with neither this flag nor
        // the items. The cases expect _revenge to be 1 when the flag is absent, although the field
        // here is false.
        if (version >= 6)
            record->WriteBool(revenge);
        if (version >= 5)
            for (int item : items)
                record->WriteByte(item);
        if (version >= 2) {
            record->WriteByte(skin);
            record->WriteByte(dice[0]);
            record->WriteByte(dice[1]);
            record->WriteByte(tempo);
        }
        record->WriteByte(countdown);
        // The kind decides which block follows. A kind that is neither money nor 2, such as the
        // spectator's 0, has no block at all, and the bet then reads as 0.
        if (_QNGameDescription::IsMoneyKind(kind)) {
            record->WriteInt(bet);
            record->WriteInt(maxBet);
            record->WriteByte(moneyExtra);
            if (version >= 7)
                record->WriteInt(extraValue);
        } else if (kind == 2) {
            record->WriteByte(tournamentExtra);
            record->WriteString(tournamentName);
            // Version 2 stores this one byte for both players, so a reader must use it twice: the
            // case for that version expects rounds 3 and 3, not 3 and 4.
            record->WriteByte(rounds[0]);
            if (version >= 3)
                record->WriteByte(rounds[1]);
            if (version >= 4) {
                record->WriteInt(tournamentValues[0]);
                record->WriteInt(tournamentValues[1]);
            }
            if (version >= 7)
                record->WriteInt(extraValue);
        }
        record->WriteByte(timePerMove);
        // The default of 600 does not fit the single byte of the older versions. It is expected
        // back as 255, the largest byte, and not as 88, which plain truncation would give.
        if (version < 3)
            record->WriteByte(reserve);
        else
            record->WriteInt(reserve);
        record->WriteBool(true);
        record->WriteInt(ids[0]);
        record->WriteInt(ids[1]);
        record->WriteString(names[0]);
        record->WriteString(names[1]);
        record->WriteByte(4);
        record->WriteByte(5);
        record->WriteString("photo_of_ann");
        record->WriteString("photo_of_bob");
        record->WriteByte(1);
        record->WriteByte(2);
        record->WriteInt(static_cast<int32_t>(events.size()));
        for (_QNBaseGameEvent* event : events) {
            // The nested event repeats the match id of the record around it. The two must agree,
            // since an event of another match is skipped on reading.
            std::unique_ptr<_QNNetworkPacket> nested = EncodeGameEvent(matchId, *event);
            nested->Build(kEventPacketType, 0);
            record->WritePacket(nested.get());
            delete event;
        }
        record->Build(38, 0);
        return record;
    }
};

class MatchRecords : public fixtures::GameTest
{
protected:
    // Replaces the current game with one made from the record, so references from an earlier
    // Match() are dead afterwards. A refused record gives null and leaves no game behind.
    _QNGame* Read(int mode, std::unique_ptr<_QNNetworkPacket> record)
    {
        return CreateGame([] { return std::make_unique<_QNGame>(); }, mode, std::move(record), false);
    }
    // The signed-in account of the online records.
    void SignIn(int64_t id)
    {
        // The services keep a pointer to this member, so signing in again changes the same account
        // in place.
        account.SetId(id);
        services.account = &account;
    }
    bool FileExists(const char* name) const { return _QNFileManager::FileExists(documents.File(name).c_str()); }

    _QNMyPlayer account;
};

TEST_F(MatchRecords, MatchesWriteTheirStateByteForByteAndReadItBack)
{
    // Two players on one device, match 1234, no events.
    NewGame(1, _QNVariant::Backgammon, 5).SetId(1234);
    // Written and compared before the read, because from then on Match() is the game made from the
    // image.
    EXPECT_EQ(Image(*Match().WriteRecord()), Hex(kEmptyHotseat));
    ASSERT_NE(Read(1, Record(Hex(kEmptyHotseat))), nullptr);
    EXPECT_EQ(Match().GetMatchId(), 1234);
    EXPECT_EQ(Match()._variant, _QNVariant::Backgammon);
    EXPECT_EQ(Match()._matchLength, 5);
    EXPECT_TRUE(Match().GetEventQueue().GetHistory().empty());
    EXPECT_FALSE(g_QNGameTime->paused) << "nothing to catch up";

    // The same at 12.5 s, holding the worked event.
    NewGame(1, _QNVariant::Backgammon, 5).SetId(1234);
    Match().GetEventQueue().Push(WorkedEvent());
    // The clock is set directly instead of running frames, so no other event can join the history
    // and the image holds just the worked one.
    g_QNGameTime->clock = 12.5f;
    EXPECT_EQ(Image(*Match().WriteRecord()), Hex(kHotseatWithEvent));
    ASSERT_NE(Read(1, Record(Hex(kHotseatWithEvent))), nullptr);
    const auto& history = Match().GetEventQueue().GetHistory();
    ASSERT_EQ(history.size(), 1u);
    const auto& move = static_cast<const _QNChipMoveEvent&>(*history[0]);
    EXPECT_EQ(move._kind, _QNGameEventKind::ChipMove);
    EXPECT_EQ(move._side, 0);
    EXPECT_FLOAT_EQ(move._time, 12.5f);
    EXPECT_EQ(move._moves, (std::vector<_QNMove>{{5, 2, 3}}));
    EXPECT_TRUE(move._loaded);
    EXPECT_FALSE(move._silent) << "the newest meaningful event shows its prompt";

    // Against the Apprentice, before the first throw; the level byte reads back through SetAILevel.
    g_QNConfig->_aiLevel = 1;
    NewGame(0, _QNVariant::Backgammon, 3, 1700000000);
    EXPECT_EQ(Image(*Match().WriteRecord()), Hex(kComputerBeforeTheThrow));
    // The option is moved away from the written level, so the 1 found after reading can only have
    // come from the record.
    g_QNConfig->_aiLevel = 0;
    // Shifts the wall clock by 999 seconds for the same reason: a start time taken from the clock
    // instead of the record would no longer be 1700000000.
    PlatformEnableVirtualClock(kStart + 999);
    ASSERT_NE(Read(0, Record(Hex(kComputerBeforeTheThrow))), nullptr);
    EXPECT_EQ(Match()._startTime, 1700000000);
    EXPECT_EQ(Match()._matchLength, 3);
    EXPECT_EQ(static_cast<_QNDefaultAIPlayer*>(Match()._players[1])->GetAILevel(), 1);
    EXPECT_EQ(Match().GetRandom().GetDraws(), 0u);

    // The nearby host's start record, read by the guest.
    ASSERT_NE(Read(2, Record(Hex(kNearbyStart))), nullptr);
    // The guest is stored player 1, yet sides are numbered from this device's view, so side 0 is
    // the guest: PlayerOfSide(0) gives "You" while _players[0] is "Opponent".
    EXPECT_EQ(Match()._localSide, 1);
    EXPECT_STREQ(Match()._players[0]->GetName(), "Opponent");
    EXPECT_STREQ(Match()._players[1]->GetName(), "You");
    EXPECT_EQ(Match().PlayerOfSide(0)->GetName(), std::string("You"));
    EXPECT_EQ(Match()._matchLength, 5);
    EXPECT_TRUE(Match().GetEventQueue().GetHistory().empty());
}

TEST_F(MatchRecords, TheDiceGoOnWhereTheSavedMatchStopped)
{
    // 37 dice drawn: the next is the 38th of an MT19937 seeded with the start time.
    Bytes image = Hex(kComputerBeforeTheThrow);
    // The record keeps the number of draws and not the generator's state, so reading must seed
    // again and draw 37 times before the match goes on. The count is stored low byte first, so 37
    // fits in this one byte.
    image[29] = 37; // the draw count
    ASSERT_NE(Read(0, Record(image)), nullptr);
    EXPECT_EQ(Match().GetRandom().GetDraws(), 37u);
    EXPECT_EQ(Round().ThrowDie(), 3);
}

TEST_F(MatchRecords, OnlineRecordsOfEveryVersion)
{
    struct Case {
        const char* name;
        int version;
        int kind;
        int64_t me;
        int mode;
        // expected
        int localSide;
        bool viewOnly;
        int kindAfter;
        int revenge;
        int boardItems[2];
        int diceItems[2];
        int rounds[2];
        int tournamentValues[2];
        int bet;
        int extraValue;
    };
    // Kinds 5 and 6 depend on who reads them. Kind 5 becomes 4 for player A and 1 for player B,
    // and kind 6 the other way round; the other kinds listed stay as they are.
    const Case cases[] = {
        {"v7 money, player A", 7, 3, 501, 3, 0, false, 3, 0, {3, 4}, {7, 8}, {0, 0}, {0, 0}, 100, 13},
        {"v6 money, player B", 6, 1, 502, 3, 1, false, 1, 0, {4, 3}, {8, 7}, {0, 0}, {0, 0}, 100, 0},
        {"v2 money: no revenge flag, no items", 2, 3, 501, 3, 0, false, 3, 1, {0, 0}, {7, 8}, {0, 0}, {0, 0}, 100, 0},
        {"v7 tournament", 7, 2, 501, 3, 0, false, 2, 0, {3, 4}, {7, 8}, {3, 4}, {11, 12}, 0, 13},
        {"v3 tournament: second round byte, no values", 3, 2, 501, 3, 0, false, 2, 1, {0, 0}, {7, 8}, {3, 4}, {0, 0}, 0, 0},
        {"v2 tournament: one round byte for both", 2, 2, 501, 3, 0, false, 2, 1, {0, 0}, {7, 8}, {3, 3}, {0, 0}, 0, 0},
        {"kind 6 as player B", 7, 6, 502, 3, 1, false, 4, 0, {4, 3}, {8, 7}, {0, 0}, {0, 0}, 100, 13},
        {"kind 6 as player A", 7, 6, 501, 3, 0, false, 1, 0, {3, 4}, {7, 8}, {0, 0}, {0, 0}, 100, 13},
        {"kind 5 as player A", 7, 5, 501, 3, 0, false, 4, 0, {3, 4}, {7, 8}, {0, 0}, {0, 0}, 100, 13},
        {"kind 5 as player B", 7, 5, 502, 3, 1, false, 1, 0, {4, 3}, {8, 7}, {0, 0}, {0, 0}, 100, 13},
        {"a spectator", 7, 0, 999, 3, -1, true, 0, 0, {3, 4}, {7, 8}, {0, 0}, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the read, which finds the local side by comparing the account with the
        // two user ids: 501 gives 0, 502 gives 1, and 999 matches neither and gives -1 with view
        // only.
        SignIn(c.me);
        OnlineRecord online;
        online.version = c.version;
        online.kind = c.kind;
        auto* start = new _QNStartEvent;
        start->_time = 3.0f;
        start->_side = 0;
        start->_openingDice = {2, 5};
        auto* thrown = new _QNThrowingEvent;
        thrown->_time = 4.0f;
        thrown->_side = 1;
        // Made anew for each case, since Build deletes them.
        online.events = {start, thrown};
        ASSERT_NE(Read(c.mode, online.Build()), nullptr);
        _QNMatch& match = Match();
        EXPECT_EQ(match.GetMatchId(), 77);
        EXPECT_EQ(match._localSide, c.localSide);
        EXPECT_EQ(match._viewOnly, c.viewOnly);
        EXPECT_EQ(match.GetGameKind(), c.kindAfter);
        EXPECT_EQ(match._revenge, c.revenge);
        // The board items are stored by player; the match keeps them as the record has them.
        EXPECT_EQ(match._boardItems[0], c.version >= 5 ? 3 : 0);
        EXPECT_EQ(match._diceItems[0], 7);
        EXPECT_EQ(match._countdown, 9);
        EXPECT_EQ(match._timePerMove, 30);
        EXPECT_EQ(match._timeReserve, c.version < 3 ? 255 : 600);
        EXPECT_TRUE(match._extraFlag);
        // The record stores the tempo in hundredths: 50 reads as 0.5.
        EXPECT_FLOAT_EQ(g_QNGameTime->tempo, 0.5f);
        const _QNGameDescription& description = match.GetDescription();
        EXPECT_EQ(description._bet, c.bet);
        EXPECT_EQ(description._roundNumber[0], c.rounds[0]);
        EXPECT_EQ(description._roundNumber[1], c.rounds[1]);
        EXPECT_EQ(description._tournamentValues[0], c.tournamentValues[0]);
        EXPECT_EQ(description._tournamentValues[1], c.tournamentValues[1]);
        EXPECT_EQ(description._extraValue, c.extraValue);
        // Stored players in the record's order, both users.
        EXPECT_STREQ(match._players[0]->GetName(), "Ann");
        EXPECT_STREQ(match._players[1]->GetName(), "Bob");
        EXPECT_EQ(match._players[0]->GetLevel(), 4);
        EXPECT_STREQ(static_cast<_QNOnlinePlayer*>(match._players[1])->GetPhoto(), "photo_of_bob");
        EXPECT_EQ(static_cast<_QNOnlinePlayer*>(match._players[1])->GetColor(), 2);
        EXPECT_EQ(match.GetUsers().size(), 2u);
        EXPECT_EQ(match.CountSpectators(), 0);
        // Events in the local numbering: the local player's die first.
        const auto& history = match.GetEventQueue().GetHistory();
        ASSERT_EQ(history.size(), 2u);
        const auto& dice = static_cast<const _QNStartEvent&>(*history[0])._openingDice;
        // For player B the sides are swapped on reading, so the opening dice 2 and 5 become 5 and
        // 2, and the throw stored for side 1 belongs to side 0. Player A and a spectator keep the
        // record's numbering.
        EXPECT_EQ(dice, c.localSide == 1 ? (std::vector<int>{5, 2}) : (std::vector<int>{2, 5}));
        EXPECT_EQ(history[1]->_side, c.localSide == 1 ? 0 : 1);
    }

    // Online with the computer playing this device's side.
    SignIn(502);
    OnlineRecord online;
    ASSERT_NE(Read(7, online.Build()), nullptr);
    // Account 502 is stored player 1, so that seat gets the computer, under the account's own id.
    // The cast yields null for any other player type, which the assertion catches before it is
    // used.
    auto* computer = dynamic_cast<_QNDefaultAIPlayer*>(Match()._players[1]);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->GetId(), 502);
    EXPECT_EQ(computer->GetAILevel(), g_QNConfig->_aiLevel);
    EXPECT_EQ(Match().PlayerOfSide(0), computer);
}

// An online match's archive replays from the record alone: nobody is this device's player.
TEST_F(MatchRecords, AnOnlineArchiveReplays)
{
    SignIn(501);
    OnlineRecord online;
    auto* start = new _QNStartEvent;
    start->_time = 12.0f;
    start->_openingDice = {2, 5};
    auto* thrown = new _QNThrowingEvent;
    thrown->_time = 112.0f;
    thrown->_side = 1;
    online.events = {start, thrown};
    const Bytes image = Image(*online.Build());
    // SetUp pointed the data directory at this folder, so OpenReplay finds the archive here.
    documents.Write("archive_online.bin", std::string(image.begin(), image.end()));
    ASSERT_NE(OpenReplay(3, "", 0.0f), nullptr);
    _QNMatch& match = Match();
    EXPECT_TRUE(match._replay);
    EXPECT_TRUE(match._viewOnly);
    // Account 501 is player A of this record, and a normal read would give side 0. A replay
    // ignores that and seats nobody.
    EXPECT_EQ(match._localSide, -1);
    EXPECT_EQ(match.GetUsers().size(), 2u);
    EXPECT_EQ(match._countdown, 3);
    // The range is wider than the events: it opens five seconds before the first one at 12 s and
    // closes one second after the last at 112 s.
    EXPECT_FLOAT_EQ(g_QNGameTime->start, 7.0f);
    EXPECT_FLOAT_EQ(g_QNGameTime->end, 113.0f);
    EXPECT_FLOAT_EQ(g_QNGameTime->seekPoint, 7.0f);
    EXPECT_TRUE(g_QNGameTime->paused);
    EXPECT_EQ(g_QNGame->GetReplayPath(), documents.File("archive_online.bin"));
}

// Written by this device as player B: B comes first, events in B's numbering, and it reads back
// with this device on side 0.
TEST_F(MatchRecords, AnOnlineRecordRoundTripsFromTheWritersView)
{
    SignIn(502);
    OnlineRecord online;
    online.kind = 3;
    auto* thrown = new _QNThrowingEvent;
    thrown->_time = 4.0f;
    thrown->_side = 0; // A's throw, in the server's numbering
    online.events = {thrown};
    ASSERT_NE(Read(3, online.Build()), nullptr);
    ASSERT_EQ(Match()._localSide, 1);
    // The first swap: A's throw, side 0 for the server, is side 1 for B.
    ASSERT_EQ(Match().GetEventQueue().GetHistory()[0]->_side, 1);
    // Taken while the first game still exists, because the next read replaces it. The packet is
    // independent of the match and can be fed straight back in.
    std::unique_ptr<_QNNetworkPacket> written = Match().WriteRecord();

    ASSERT_NE(Read(3, std::move(written)), nullptr);
    _QNMatch& match = Match();
    // The writer was put first in the record, so account 502 now matches the first user and no
    // second swap takes place. That is why the throw below is still on side 1.
    EXPECT_EQ(match._localSide, 0);
    EXPECT_STREQ(match._players[0]->GetName(), "Bob");
    EXPECT_STREQ(match._players[1]->GetName(), "Ann");
    EXPECT_EQ(match._timeReserve, 600);
    EXPECT_EQ(match.GetDescription()._bet, 100);
    EXPECT_EQ(match.GetDescription()._maxBet, 300);
    ASSERT_EQ(match.GetEventQueue().GetHistory().size(), 1u);
    EXPECT_EQ(match.GetEventQueue().GetHistory()[0]->_side, 1) << "A is still the opponent";
}

TEST_F(MatchRecords, RecordsThatCannotBeTrustedMakeNoGame)
{
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {"version 8", 8, 8},
        {"variant 7", 14, 7},
        {"length 0", 15, 0},
        {"computer level 2", 20, 2},
        {"negative draw count", 32, 0x80},
        {"more than 100,000 draws", 31, 0x02}, // 0x00020000 = 131,072
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = Hex(kComputerBeforeTheThrow);
        // One byte changes in a fresh copy of a valid image, so a refusal can be traced to that
        // byte. At offset 32 the value 0x80 sets the top bit of the draw count and makes it
        // negative.
        image[c.offset] = c.value;
        EXPECT_EQ(Read(0, Record(image)), nullptr);
        EXPECT_EQ(g_QNGame, nullptr);
        // A refusal must also clear the game clock, not just the game, so that nothing half built
        // stays behind.
        EXPECT_EQ(g_QNGameTime, nullptr);
    }
    // Cut inside the start time: the draw count then reads the start time's first bytes
    // (6,640,625 draws), and must be judged as that, not as a count the record lacks.
    Bytes cut = Hex(kComputerBeforeTheThrow);
    cut.resize(28);
    EXPECT_EQ(Read(0, Record(cut)), nullptr);
    EXPECT_EQ(g_QNGame, nullptr);

    // 100,000 draws is the most a record may claim.
    Bytes image = Hex(kComputerBeforeTheThrow);
    // Low byte first, A0 86 01 and the zero already at offset 32 make 0x000186A0, exactly 100,000.
    // This pins the limit as inclusive.
    image[29] = 0xA0;
    image[30] = 0x86;
    image[31] = 0x01;
    EXPECT_NE(Read(0, Record(image)), nullptr);
    EXPECT_EQ(Match().GetRandom().GetDraws(), 100000u);
}

TEST_F(MatchRecords, NestedEventsThatDoNotFitAreSkipped)
{
    // A hotseat record with: the worked event, one of another match, one with side 5, a
    // truncated nested record, and a last event after it that is never reached.
    const auto nested = [](int matchId, _QNBaseGameEvent* event) {
        // Encodes and builds the event as a packet of its own, then deletes it and returns the raw
        // bytes, ready to be copied into the record.
        std::unique_ptr<_QNNetworkPacket> packet = EncodeGameEvent(matchId, *event);
        packet->Build(kEventPacketType, 0);
        delete event;
        return Image(*packet);
    };
    auto* wrongSide = new _QNThrowingEvent;
    wrongSide->_side = 5;
    const std::vector<Bytes> events = {nested(1234, WorkedEvent()), nested(99, WorkedEvent()), nested(1234, wrongSide)};
    _QNNetworkPacket record(1024);
    record.WriteByte(7);
    record.WriteInt(1234);
    record.WriteByte(0);
    record.WriteByte(_QNVariant::Backgammon);
    record.WriteByte(5);
    record.WriteInt(12500);
    // The count promises five, but just three complete events follow, so the reader has to check
    // what is left and cannot rely on the count.
    record.WriteInt(5);
    for (const Bytes& event : events)
        record.WriteData(event.data(), static_cast<int32_t>(event.size()));
    record.WriteInt(1000); // a nested record longer than what is left
    record.Build(0, 0);
    const Bytes image = Image(record);
    ASSERT_NE(Read(1, Record(image)), nullptr);
    const auto& history = Match().GetEventQueue().GetHistory();
    // The wrong match id and side 5 each drop one event and the reading goes on; the oversized
    // length ends it. The game is still made, with the worked event alone.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->_kind, _QNGameEventKind::ChipMove);
}

} // namespace
