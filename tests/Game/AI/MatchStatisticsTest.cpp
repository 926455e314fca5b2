/*
 * Checks that a match record survives being written and read back, that the shorter bodies of
 * older versions are accepted, and that the running counts and the throws text come out right.
 * Played() builds one filled record, PlayedReadBack() says what reading it back must give, and
 * ExpectSameFields() compares from a chosen field onwards. The reading tests take their packet
 * from Reread(), so the reader works on a new packet made from bytes. Expected offsets and sums
 * follow from the exact calls in Played(), so a change there must be carried into the tests.
 */
#include "PacketBytes.h"
#include "QNGameDevice.h"
#include "QNMatchStatistics.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A record of every field set to a distinct value, as a finished match leaves it.
_QNMatchStatistics Played()
{
    // The times are exact in a float, so the tests compare without a tolerance: the duration is
    // 101.5 - 10 = 91.5, the first round lasts 41 - 11 = 30 and the second 101.5 - 41 = 60.5.
    _QNMatchStatistics s;
    s.Begin(1234, 3, 5, 7, 0x1234567890LL, 10.0f);
    s._ratingChange = -12.5f;
    s._ratingAfter = 1487.25f;
    s._pointsChange = 40;
    s._pointsAfter = 340;
    s._levelChange = 1;
    s._levelBefore = 9;
    // These two values enter the throw list without a side. The three RecordThrow calls append two
    // values each, which makes 8 in all; the offsets of versions 2 and 1 further down count on
    // that number.
    s.AddThrowValue(5);
    s.AddThrowValue(2);
    s.NewRound(11.0f);
    s.RecordThrow(5, 2, 0);
    s.RecordThrow(4, 4, 1);
    s.RecordThrow(6, 1, 0);
    s.AddMoves(0, 4);
    s.AddMoves(1, 3);
    s.AddHits(1, 2);
    s.AddBlockedTurn(0);
    s.AddUnplayedPips(1, 9);
    s.AddUnplayedPips(0, 3);
    s.SetLastRoundWinner(1);
    s.NewRound(41.0f);
    s.End(101.5f);
    s.SetScore(0, 2);
    s.SetScore(1, 7);
    s.SetName(0, "Anna");
    s.SetResultName("Boris");
    return s;
}

// What a record written from Played() reads back as.
_QNMatchStatistics PlayedReadBack()
{
    _QNMatchStatistics s = Played();
    s._seed = 0x34567890; // the record keeps the low 32 bits
    s._names[1].assign(1, ' '); // absent texts come back as " " (assign: gcc 12 misreads a one-character literal, -Wrestrict)
    return s;
}

// fromField is the 1-based position of the first field present in the record, and groups in front
// of it are skipped. With 11, for example, the ids, ratings and last round winner are left out,
// while the unplayed pips and what follows them are compared.
void ExpectSameFields(const _QNMatchStatistics& a, const _QNMatchStatistics& b, int fromField)
{
    if (fromField <= 1) {
        EXPECT_EQ(a._matchId, b._matchId);
        EXPECT_EQ(a._gameKind, b._gameKind);
    }
    if (fromField <= 3) {
        EXPECT_EQ(a._variant, b._variant);
        EXPECT_EQ(a._ratingChange, b._ratingChange);
        EXPECT_EQ(a._ratingAfter, b._ratingAfter);
        EXPECT_EQ(a._pointsChange, b._pointsChange);
        EXPECT_EQ(a._pointsAfter, b._pointsAfter);
        EXPECT_EQ(a._levelChange, b._levelChange);
        EXPECT_EQ(a._levelBefore, b._levelBefore);
    }
    if (fromField <= 10) {
        EXPECT_EQ(a._lastRoundWinner, b._lastRoundWinner);
    }
    if (fromField <= 11) {
        EXPECT_EQ(a._unplayedPips[0], b._unplayedPips[0]);
        EXPECT_EQ(a._unplayedPips[1], b._unplayedPips[1]);
    }
    if (fromField <= 13) {
        EXPECT_EQ(a._seed, b._seed);
        EXPECT_EQ(a._throwList, b._throwList);
    }
    if (fromField <= 15) {
        EXPECT_EQ(a._matchLength, b._matchLength);
    }
    EXPECT_EQ(a._startTime, b._startTime);
    EXPECT_EQ(a._endTime, b._endTime);
    EXPECT_EQ(a._roundStartTime, b._roundStartTime);
    EXPECT_EQ(a._duration, b._duration);
    EXPECT_EQ(a._rounds, b._rounds);
    EXPECT_EQ(a._minRoundTime, b._minRoundTime);
    EXPECT_EQ(a._maxRoundTime, b._maxRoundTime);
    EXPECT_EQ(a._resultName, b._resultName);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(a._movesMade[side], b._movesMade[side]);
        EXPECT_EQ(a._blockedTurns[side], b._blockedTurns[side]);
        EXPECT_EQ(a._hits[side], b._hits[side]);
        EXPECT_EQ(a._scores[side], b._scores[side]);
        EXPECT_EQ(a._names[side], b._names[side]);
        EXPECT_EQ(a._throws[side], b._throws[side]);
        EXPECT_EQ(a._pipsThrown[side], b._pipsThrown[side]);
        for (int face = 0; face < 6; ++face) {
            EXPECT_EQ(a._faceCounts[face][side], b._faceCounts[face][side]);
            EXPECT_EQ(a._doubleCounts[face][side], b._doubleCounts[face][side]);
        }
    }
}

TEST(MatchStatistics, DefaultRecordImage)
{
    const _QNMatchStatistics s;
    const std::vector<uint8_t> image = ImageOf(*s.Write());
    ASSERT_EQ(image.size(), 249u);
    // Two little-endian 32-bit numbers: the version, 7, and the total size with the header, 0xF9 =
    // 249.
    const uint8_t header[] = {0x07, 0, 0, 0, 0xF9, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(image.data(), header, sizeof header));
    // lastRoundWinner 2 at body offset 30; minRoundTime 2^31 at body offset 74.
    EXPECT_EQ(image[8 + 30], 2);
    // 2^31 as a little-endian float. Offset 74 holds just for an empty throw list: 30, then 4 for
    // the winner, 8 for the pips, 12 for seed, count and match length, and 20 for the five numbers
    // before the minimum.
    const uint8_t minRound[] = {0x00, 0x00, 0x00, 0x4F};
    EXPECT_EQ(0, std::memcmp(image.data() + 8 + 74, minRound, 4));
    // Absent names are written as " ".
    const uint8_t space[] = {1, 0, 0, 0, ' '};
    EXPECT_EQ(0, std::memcmp(image.data() + 8 + 114, space, 5));
}

TEST(MatchStatistics, Version7RoundTrip)
{
    const _QNMatchStatistics played = Played();
    _QNMatchStatistics back;
    back.Read(Reread(*played.Write()));
    // The expected side is PlayedReadBack() and not played, because the seed is cut and the
    // unnamed side returns as a blank.
    ExpectSameFields(PlayedReadBack(), back, 1);
    EXPECT_EQ(back._names[0], "Anna");
    EXPECT_EQ(back._throwList, (std::vector<int>{5, 2, 5, 2, 4, 4, 6, 1}));
    EXPECT_EQ(back._duration, 91.5f);
    EXPECT_EQ(back._minRoundTime, 30.0f);
    EXPECT_EQ(back._maxRoundTime, 60.5f);
}

// Older versions are the same body without the fields that later versions put in front.
TEST(MatchStatistics, OlderVersionsStartFurtherIn)
{
    const _QNMatchStatistics played = Played();
    const std::vector<uint8_t> image = ImageOf(*played.Write());
    const std::vector<uint8_t> body(image.begin() + 8, image.end());
    const struct
    {
        int version;
        int firstField;
        // Where the version's body begins inside the version 7 body. Version 3 starts at the seed,
        // 42; version 2 skips seed, count and the 8 throw values, 42 + 8 + 32 = 82; version 1
        // skips the match length too and starts at 86.
        size_t offset;
    } cases[] = {{7, 1, 0}, {6, 3, 5}, {5, 10, 30}, {4, 11, 34}, {3, 13, 42}, {2, 15, 42 + 8 + 4 * 8}, {1, 16, 42 + 12 + 4 * 8}};
    for (const auto& c : cases) {
        _QNNetworkPacket record(1024);
        for (size_t i = c.offset; i < body.size(); ++i)
            record.WriteByte(body[i]);
        record.Build(c.version, 0);

        _QNMatchStatistics back;
        back.Read(Reread(record));
        ExpectSameFields(PlayedReadBack(), back, c.firstField);
        // Fields in front of the start keep their initial values.
        const _QNMatchStatistics fresh;
        if (c.firstField > 1) {
            EXPECT_EQ(back._matchId, fresh._matchId) << c.version;
        }
        if (c.firstField > 10) {
            EXPECT_EQ(back._lastRoundWinner, 2) << c.version;
        }
        if (c.firstField > 11) {
            EXPECT_EQ(back._unplayedPips[0], 0) << c.version;
            EXPECT_EQ(back._unplayedPips[1], 0) << c.version;
        }
        if (c.firstField > 13) {
            EXPECT_EQ(back._seed, 0) << c.version;
            EXPECT_TRUE(back._throwList.empty()) << c.version;
        }
        if (c.firstField > 15) {
            EXPECT_EQ(back._matchLength, 0) << c.version;
        }
    }
}

// The body is a complete version 7 one, so only the version number can make the reader leave the
// record at its defaults.
TEST(MatchStatistics, UnknownVersionsReadNothing)
{
    const std::vector<uint8_t> image = ImageOf(*Played().Write());
    for (int version : {0, -1, 8, 50}) {
        _QNNetworkPacket record(1024);
        for (size_t i = 8; i < image.size(); ++i)
            record.WriteByte(image[i]);
        record.Build(version, 0);
        _QNMatchStatistics back;
        back.Read(Reread(record));
        ExpectSameFields(_QNMatchStatistics(), back, 1);
    }
    _QNMatchStatistics none;
    none.Read(nullptr);
    EXPECT_EQ(none._lastRoundWinner, 2);
}

// Version 3 begins at the seed, so the body is a seed, a count that does not fit, and two more
// numbers.
TEST(MatchStatistics, ForgedThrowCountStopsAtTheEnd)
{
    for (int32_t count : {0x7fffffff, -7}) {
        _QNNetworkPacket record(1024);
        record.WriteInt(99);   // seed
        record.WriteInt(count);
        record.WriteInt(3);
        record.WriteInt(4);
        record.Build(3, 0);
        _QNMatchStatistics back;
        back.Read(Reread(record));
        EXPECT_EQ(back._seed, 99);
        if (count > 0) {
            EXPECT_EQ(back._throwList, (std::vector<int>{3, 4}));
        } else {
            // A negative count takes no throws, so the next number, 3, is read as the match length
            // that follows the list.
            EXPECT_TRUE(back._throwList.empty());
            EXPECT_EQ(back._matchLength, 3);
        }
    }
}

TEST(MatchStatistics, ThrowsAndRoundTimes)
{
    _QNMatchStatistics s;
    // No round has begun, so there is nothing to measure: the result is 0 and both limits keep
    // their initial values.
    EXPECT_EQ(s.UpdateRoundTimes(50.0f), 0.0f);
    EXPECT_EQ(s._minRoundTime, 2147483648.0f);
    EXPECT_EQ(s._maxRoundTime, 0.0f);

    s.RecordThrow(4, 4, 1);
    // A double counts four times, so 4-4 gives 16 pips, yet it is two dice in the face counts and
    // one throw. Faces are indexed from 0, so a 4 is at index 3.
    EXPECT_EQ(s._pipsThrown[1], 16);
    EXPECT_EQ(s._faceCounts[3][1], 2);
    EXPECT_EQ(s._doubleCounts[3][1], 1);
    EXPECT_EQ(s._throws[1], 1);
    s.RecordThrow(6, 3, 0);
    EXPECT_EQ(s._pipsThrown[0], 9);
    EXPECT_EQ(s._faceCounts[5][0], 1);
    EXPECT_EQ(s._faceCounts[2][0], 1);

    // A die of 0 (a single preset) or a stray side is listed but counted nowhere.
    _QNMatchStatistics odd;
    odd.RecordThrow(5, 0, 0);
    odd.RecordThrow(7, 2, 1);
    odd.RecordThrow(2, 3, 2);
    EXPECT_EQ(odd._throwList.size(), 6u);
    EXPECT_EQ(odd._throws[0] + odd._throws[1], 0);
    EXPECT_EQ(odd._pipsThrown[0] + odd._pipsThrown[1], 0);

    // The first NewRound has no round to close, so the minimum stays put. The second closes one of
    // 130 - 100 = 30 and End one of 140 - 130 = 10; End does not raise the round count.
    s.NewRound(100.0f);
    EXPECT_EQ(s._rounds, 1);
    EXPECT_EQ(s._minRoundTime, 2147483648.0f);
    s.NewRound(130.0f);
    s.End(140.0f);
    EXPECT_EQ(s._rounds, 2);
    EXPECT_EQ(s._minRoundTime, 10.0f);
    EXPECT_EQ(s._maxRoundTime, 30.0f);
}

TEST(MatchStatistics, ThrowsText)
{
    const struct
    {
        // The device decides the line width: 5 pairs with flag 0x2, 10 with 0x4. Each line starts
        // with the index of its first pair, so six pairs give 000 and 005 in the narrow layout and
        // eleven pairs give 000 and 010 in the wide one.
        uint32_t device;
        std::vector<int> values;
        const char* text;
    } cases[] = {
        {0x2 | 0x80, {}, nullptr},
        {0x2 | 0x80, {3, 5, 6, 2}, "000:      3-5   6-2"},
        {0x2 | 0x80, {1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1},
         "000:      1-2   3-4   5-6   6-5   4-3\n005:      2-1"},
        {0x4 | 0x80, {1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1},
         "000:      1-2   3-4   5-6   6-5   4-3   2-1"},
        {0x4 | 0x80, std::vector<int>(22, 1),
         "000:      1-1   1-1   1-1   1-1   1-1   1-1   1-1   1-1   1-1   1-1\n010:      1-1"},
    };
    for (const auto& c : cases) {
        OverrideDeviceClassFlags(c.device);
        _QNMatchStatistics s;
        for (int v : c.values)
            s.AddThrowValue(v);
        const char* text = s.GetThrowsText();
        if (!c.text)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, c.text);
    }
    // The override outlives the record, so it is cleared here before it can affect other tests.
    ClearDeviceClassFlagsOverride();

    // Built once: later throws leave the cached text alone.
    _QNMatchStatistics s;
    s.RecordThrow(3, 5, 0);
    const std::string first = s.GetThrowsText();
    s.RecordThrow(6, 2, 1);
    EXPECT_EQ(first, s.GetThrowsText());
}

} // namespace
