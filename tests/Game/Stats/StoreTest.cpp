// The statistics store: its file image, the versions it reads, its counters and the statistics
// an old options file hands over.

#include "StoreFixture.h"

#include "FileSizeLimit.h"
#include "QNConfig.h"

namespace {

using namespace stats;

// A statistics image of the version with the counters given and three empty match slots.
Bytes StatisticsImage(int32_t version, const std::vector<Bytes>& counters, int32_t finished, const std::vector<Bytes>& extra = {})
{
    Writer w;
    // The order is that of the file: version, counter records, number of finished matches, match
    // slots, then whatever the older versions add at the end.
    w.Int(version);
    for (const Bytes& c : counters)
        w.Nested(c);
    w.Int(finished);
    for (int i = 0; i < 3; ++i)
        w.Nested(EmptyMatch());
    for (const Bytes& e : extra)
        w.Nested(e);
    // This 7 is the type of the record and stays the same for every version; the version is the
    // first int inside.
    return w.Record(7);
}

std::unique_ptr<_QNNetworkPacket> Received(const Bytes& bytes)
{
    return std::make_unique<_QNNetworkPacket>(bytes.data(), bytes.size());
}

// Wins and losses are the wins of side 0 and side 1 in the counters.
void ExpectCounters(const _QNPlayCounters& c, int32_t minutes, int32_t started, int32_t wins, int32_t losses)
{
    EXPECT_EQ(c._minutes, minutes);
    EXPECT_EQ(c._started, started);
    EXPECT_EQ(c._side0Wins, wins);
    EXPECT_EQ(c._side1Wins, losses);
}

void ExpectZeroState(_QNStatisticsStore& store)
{
    for (int i = 0; i < _QNStatisticsStore::kCounterCount; ++i)
        ExpectCounters(store.GetCounters(i), 0, 0, 0, 0);
    EXPECT_EQ(store.GetFinishedMatchCount(), 0);
    EXPECT_EQ(store.GetLastAIMatch(), nullptr);
    EXPECT_EQ(store.GetLastHotseatMatch(), nullptr);
    EXPECT_EQ(store.GetLastOnlineMatch(), nullptr);
}

// Begin at 0 and End at 119 give a duration of 119 seconds, which the round trip test checks. The
// seed is free, so that a negative one can be tried.
std::unique_ptr<_QNNetworkPacket> MatchRecord(const char* first, int32_t seed)
{
    _QNMatchStatistics match;
    match.Begin(41, 0, 1, 3, seed, 0.0f);
    match.SetName(0, first);
    match.SetName(1, "Computer");
    match.End(119.0f);
    return match.Write();
}

using StatisticsStore = StoreTest;

TEST_F(StatisticsStore, AFreshStoreSavesTheEmptyImageByteForByte)
{
    _QNStatisticsStore store;
    ExpectZeroState(store);
    ASSERT_TRUE(store.Save());
    // Header with type 7 and size 0xA4 = 164, then the version. The size adds up as 8 + 4 for
    // these, 4 * 28 for the counters, 4 for the finished matches and 3 * 12 for the match slots.
    Bytes expected = {0x07, 0, 0, 0, 0xA4, 0, 0, 0, 0x07, 0, 0, 0};
    // A length of 24 (0x18), then the counter record itself: type 1, size 24 again and four zero
    // ints.
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {0x18, 0, 0, 0, 0x01, 0, 0, 0, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), {0, 0, 0, 0});
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {0x08, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0, 0, 0});
    ASSERT_EQ(expected.size(), 164u);
    EXPECT_EQ(ReadFile(), expected);

    // Read back, the empty slots stay empty.
    _QNStatisticsStore again;
    ExpectZeroState(again);
}

// The first store lives in its own block, so what the second one shows can only have come from the
// file.
TEST_F(StatisticsStore, EveryValueAndRecordSurvivesSaveAndLoad)
{
    {
        _QNStatisticsStore store;
        store.GetCounters(0) = {7, 8, 9, 10};  // kept though never counted
        store.GetCounters(1).AddGame();
        store.GetCounters(2).AddWin();
        store.GetCounters(3).AddLoss();
        // Play time is given in seconds and kept in minutes: 600 is read back as 10.
        store.GetCounters(3).AddPlayTime(600);
        store.SetFinishedMatchCount(5);
        // Seed -1 has all 32 bits set. Read back as unsigned it must be 4294967295, so no bit may
        // be lost on the way.
        store.SetLastAIMatch(MatchRecord("Ann", -1));
        store.SetLastOnlineMatch(MatchRecord("Bob", 12));
        ASSERT_TRUE(store.Save());
    }
    _QNStatisticsStore store;
    ExpectCounters(store.GetCounters(0), 7, 8, 9, 10);
    ExpectCounters(store.GetCounters(1), 0, 1, 0, 0);
    ExpectCounters(store.GetCounters(2), 0, 0, 1, 0);
    ExpectCounters(store.GetCounters(3), 10, 0, 0, 1);
    EXPECT_EQ(store.GetFinishedMatchCount(), 5);
    ASSERT_NE(store.GetLastAIMatch(), nullptr);
    EXPECT_EQ(store.GetLastAIMatch()->_names[0], "Ann");
    EXPECT_EQ(static_cast<uint32_t>(store.GetLastAIMatch()->_seed), 4294967295u);
    EXPECT_EQ(store.GetLastHotseatMatch(), nullptr);
    ASSERT_NE(store.GetLastOnlineMatch(), nullptr);
    EXPECT_EQ(store.GetLastOnlineMatch()->_names[0], "Bob");
    EXPECT_FLOAT_EQ(store.GetLastOnlineMatch()->_duration, 119.0f);

    // An empty slot handed over keeps the record there; a new record replaces it.
    store.SetLastAIMatch(Received(EmptyMatch()));
    ASSERT_NE(store.GetLastAIMatch(), nullptr);
    store.SetLastAIMatch(nullptr);
    ASSERT_NE(store.GetLastAIMatch(), nullptr);
    store.SetLastAIMatch(MatchRecord("Cid", 1));
    EXPECT_EQ(store.GetLastAIMatch()->_names[0], "Cid");
}

TEST_F(StatisticsStore, VersionsOutsideFiveToSevenLoadNothing)
{
    // All numbers in the first three records differ, so a counter read from the wrong place would
    // show.
    const std::vector<Bytes> counters = {Counters(1, 2, 3, 4), Counters(5, 6, 7, 8), Counters(9, 10, 11, 12), Counters(1, 1, 1, 1)};
    for (int32_t version : {4, 8, 0, -1}) {
        SCOPED_TRACE(version);
        // The content is complete apart from its version, so the version alone must be what keeps
        // the store at zero.
        WriteFile(StatisticsImage(version, counters, 3));
        _QNStatisticsStore store;
        ExpectZeroState(store);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadFile().size(), 164u);
        // Byte 8 is the first after the header and so the low byte of the version.
        EXPECT_EQ(ReadFile()[8], 7) << "the next save writes version 7";
    }

    // Version 5 and 6 carry one more record after the matches: read and dropped.
    for (int32_t version : {5, 6}) {
        SCOPED_TRACE(version);
        WriteFile(StatisticsImage(version, counters, 3, {Writer().Int(77).Record(3)}));
        _QNStatisticsStore store;
        ExpectCounters(store.GetCounters(2), 9, 10, 11, 12);
        EXPECT_EQ(store.GetFinishedMatchCount(), 3);
        ASSERT_TRUE(store.Save());
        // The expected image has no extra record and says version 7, but keeps the counters and
        // the 3 finished matches. Loading and saving thus brings an old file up to the new form.
        EXPECT_EQ(ReadFile(), StatisticsImage(7, counters, 3));
    }
}

TEST_F(StatisticsStore, DamagedNestedRecordsCountAsAbsent)
{
    // A counter record of length 0, one of negative length and a last one longer than the rest.
    Writer w;
    // Counter 0 is good. Length 0 for counter 1 and -8 for counter 2 each use up only their own
    // four bytes, so reading goes on with the next length.
    w.Int(7).Nested(Counters(1, 2, 3, 4)).Int(0).Int(-8);
    // The length says 4000 but only 24 bytes follow. Counter 3 stays at zero even though those
    // bytes would make a good record, and nothing is left for the match slots.
    w.Int(4000).Raw(Counters(5, 5, 5, 5));
    _QNStatisticsStore store;
    // Set beforehand to show that an absent record leaves the counter as it was and does not clear
    // it.
    store.GetCounters(1) = {9, 9, 9, 9};
    store.ReadFromPacket(Received(w.Record(7)));
    ExpectCounters(store.GetCounters(0), 1, 2, 3, 4);
    ExpectCounters(store.GetCounters(1), 9, 9, 9, 9);
    ExpectCounters(store.GetCounters(2), 0, 0, 0, 0);
    ExpectCounters(store.GetCounters(3), 0, 0, 0, 0);
    EXPECT_EQ(store.GetLastAIMatch(), nullptr);

    // A counter record too short reads 0 for what it lacks; an unreadable file is the zero state.
    _QNPlayCounters c{3, 3, 3, 3};
    // Four bytes are enough for the minutes alone. The other three fields become 0 and do not keep
    // their 3. The Writer lives until the end of the statement, so its bytes are still there while
    // Read runs.
    c.Read(std::make_unique<_QNPacket>(Writer().Int(6).bytes.data(), 4));
    ExpectCounters(c, 6, 0, 0, 0);
    // Three bytes are less than a header, so there is not even a type to look at.
    WriteFile({1, 2, 3});
    _QNStatisticsStore unreadable;
    ExpectZeroState(unreadable);
    // Null changes nothing; the counters read above are still there.
    store.ReadFromPacket(nullptr);
    ExpectCounters(store.GetCounters(0), 1, 2, 3, 4);
}

TEST_F(StatisticsStore, CountersAndLevels)
{
    struct Case {
        int32_t seconds;
        int32_t minutes;
    };
    // Only whole minutes count: 119 seconds add 1. Time below zero adds nothing, so -3600 does not
    // take an hour away.
    for (const Case& c : std::vector<Case>{{59, 0}, {60, 1}, {119, 1}, {3600, 60}, {0, 0}, {-5, 0}, {-3600, 0}}) {
        _QNPlayCounters counters;
        // Starting from 2 shows that the time is added and does not replace what was there.
        counters._minutes = 2;
        counters.AddPlayTime(c.seconds);
        EXPECT_EQ(counters._minutes, 2 + c.minutes) << c.seconds;
    }
    _QNStatisticsStore store;
    // Levels 0 and 1 have counters 1 and 2. Any other level gives null, so the caller has to
    // check, and counters 0 and 3 cannot be reached this way.
    EXPECT_EQ(store.GetAICounters(0), &store.GetCounters(1));
    EXPECT_EQ(store.GetAICounters(1), &store.GetCounters(2));
    for (int32_t level : {2, 3, -1})
        EXPECT_EQ(store.GetAICounters(level), nullptr) << level;
}

TEST_F(StatisticsStore, WithoutAFileServiceNothingIsReadOrWritten)
{
    const Bytes zero = Counters(0, 0, 0, 0);
    // A good file with 9 finished matches lies ready, so the 0 below can only come from the
    // missing service.
    WriteFile(StatisticsImage(7, {zero, zero, zero, zero}, 9));
    _QNFileManager* files = g_QNFileManager;
    g_QNFileManager = nullptr;
    {
        _QNStatisticsStore store;
        EXPECT_EQ(store.GetFinishedMatchCount(), 0);
        EXPECT_FALSE(store.Save());
    }
    // Put back before the next store is made, and so that TearDown deletes the manager.
    g_QNFileManager = files;
    _QNStatisticsStore store;
    EXPECT_EQ(store.GetFinishedMatchCount(), 9);
}

TEST_F(StatisticsStore, AFailedSaveKeepsTheOldFileAndIsLogged)
{
    {
        _QNStatisticsStore store;
        ASSERT_TRUE(store.Save());
    }
    // The empty image has 164 bytes and fits under the limit of 200 set below; the one with the
    // long name does not.
    const Bytes old = ReadFile();
    _QNStatisticsStore store;
    store.SetLastAIMatch(MatchRecord("A long name that makes the image larger", 5));
    // Files may not grow past 200 bytes now: the new image cannot be written whole.
    bool saved_ok = true;
    {
        const FileSizeLimit limit(200);
        ASSERT_TRUE(limit.IsSet());
        saved_ok = store.Save();
    }
    EXPECT_FALSE(saved_ok);
    // A save that wrote straight over the file would leave it cut short here.
    EXPECT_EQ(ReadFile(), old);
    EXPECT_TRUE(_QNLog::Instance().Contains("Cannot save the statistics"));
}

TEST_F(StatisticsStore, AnOldOptionsFileHandsItsStatisticsToTheStore)
{
    g_QNStatisticsStore = new _QNStatisticsStore();
    // Set before the config is made, because the config reads its file while it is being
    // constructed and passes the statistics on at that moment.
    _QNConfig::SetStatisticsReader(&_QNStatisticsStore::ReadOptionsRecord);
    const std::vector<Bytes> counters = {Counters(0, 0, 0, 0), Counters(12, 4, 3, 1), Counters(0, 0, 0, 0), Counters(0, 2, 1, 1)};
    Writer options;
    // The fields must follow the order in which the config reads them. One too many or too few
    // would shift all the rest, the statistics at the end included.
    options.Int(1).Int(2).Bool(true)                          // step 5
        .Bool(false).Bool(true).Bool(true).Bool(false)        // step 2
        .Bool(false)                                          // step 1
        .Int(0).Int(1).Int(1).Int(0).Int(0).Bool(true)        // tab, variant, skin, invert, level, sound
        .Bool(true).Bool(false).Bool(true).Int(3).Bool(true)  // tips, shake, pips, length, cube
        .Int(0).Int(0)                                        // spare, language
        .Int(0).Int(0)                                        // two lists of version 9 and older
        .Int(0)                                               // the list of version 25 and older
        .Bool(false)                                          // no record of version 15 and older
        .Nested(StatisticsImage(5, counters, 6, {Writer().Record(2)}));
    WriteFile(options.Record(5), _QNConfig::kFileName);
    {
        _QNConfig config;
        // The match length comes well before the statistics, so 3 shows that the fields up to
        // there were read in step.
        EXPECT_EQ(config._matchLength, 3);
    }
    ExpectCounters(g_QNStatisticsStore->GetCounters(1), 12, 4, 3, 1);
    ExpectCounters(g_QNStatisticsStore->GetCounters(3), 0, 2, 1, 1);
    EXPECT_EQ(g_QNStatisticsStore->GetFinishedMatchCount(), 6);

    // Without a store the record is dropped; without a reader, skipped.
    delete g_QNStatisticsStore;
    // The reader is still set for the next config, so the pointer must be null by then and not
    // point to the deleted store.
    g_QNStatisticsStore = nullptr;
    { _QNConfig config; }
    // The reader is shared by all configs, so clearing it also keeps it from reaching into later
    // tests.
    _QNConfig::SetStatisticsReader(nullptr);
    { _QNConfig config; EXPECT_EQ(config._matchLength, 3); }
}

}  // namespace
