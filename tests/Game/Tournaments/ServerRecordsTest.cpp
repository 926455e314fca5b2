// The records the server sends for tournaments and the weekly challenge, read from exact bytes:
// the fields, the optional parts, and what a short, forged or huge record leaves behind.

#include "FakeGameServer.h"

#include "DeviceClass.h"
#include "QNChallenge.h"
#include "QNFormat.h"
#include "QNNetworkPacket.h"
#include "QNNickname.h"
#include "QNPlatformClock.h"
#include "QNServerFields.h"
#include "QNTournament.h"
#include "QNTournamentLobbyPage.h"
#include "QNTournamentSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>

namespace {

// Builds records field by field, wraps them as packets and passes them straight to the readers,
// with no connection or scene between. Each test then checks the object read, and some also check
// the packet's position or the time taken. The readers go by field order, with flags and counts
// deciding which parts follow, so one field too many or too few shifts whatever comes after it.
// The fixture holds the clock at a fixed second, because the challenge turns durations into
// moments.
std::unique_ptr<_QNNetworkPacket> Record(const RecordBody& body)
{
    const Bytes& bytes = body.GetBytes();
    Bytes image;
    // The size counts the 8 header bytes as well, so a 4-byte body gives 12.
    const uint32_t total = static_cast<uint32_t>(bytes.size() + 8);
    // Both header words are written lowest byte first, whatever the machine's own order: 12
    // becomes 0C 00 00 00.
    for (uint32_t v : {7u, total})
        for (int i = 0; i < 4; ++i)
            image.push_back(static_cast<uint8_t>(v >> (8 * i)));
    image.insert(image.end(), bytes.begin(), bytes.end());
    return std::make_unique<_QNNetworkPacket>(image.data(), image.size());
}

class ServerRecords : public ::testing::Test
{
protected:
    void SetUp() override { PlatformEnableVirtualClock(1700000000); }
    // The virtual clock is shared by the process, so it is switched off before other tests run.
    void TearDown() override { PlatformDisableVirtualClock(); }
};

TEST_F(ServerRecords, ATournamentImageReadsItsOptionalPartsByState)
{
    RecordBody running;
    // The second flag, true here, is what brings the round, the number of rounds and the pause
    // flag; the forged record below has it false and goes straight on to the registered count.
    running.Int(42).Byte(1).String("Cup").Int(0).Int(100).Int(16).Bool(false).Bool(true).Int(2).Int(4).Bool(true);
    running.Int(3).Int(7).Int(8).Int(9).Int(1).Int(7).Int(8).Int(99);  // a trailing field stays unread
    std::unique_ptr<_QNTournament> record(_QNTournamentLobbyPage::ReadTournament(*Record(running)));
    EXPECT_EQ(record->GetId(), 42);
    EXPECT_EQ(record->GetKind(), _QNTournament::kUnitKind);
    EXPECT_EQ(record->GetType(), 1);
    EXPECT_EQ(record->GetName(), "Cup");
    EXPECT_EQ(record->GetStartTime(), 0.0f);
    EXPECT_EQ(record->GetFee(), 100);
    EXPECT_TRUE(record->IsStarted());
    EXPECT_EQ(record->GetRound(), 2);
    EXPECT_EQ(record->GetRounds(), 4);
    EXPECT_TRUE(record->IsRoundPaused());
    EXPECT_EQ(record->GetRegisteredCount(), 3);
    EXPECT_EQ(record->GetRegistered(2), 9);
    EXPECT_EQ(record->GetRegistered(3), 0) << "outside the list";
    // The pair count is 1 and each pair is two ids, so 7 and 8 are read and 99 is left. Player 9
    // is registered but in no pair.
    EXPECT_EQ(record->GetPairPlayerCount(), 2);
    EXPECT_TRUE(record->IsInPairs(8));
    EXPECT_FALSE(record->IsInPairs(9));

    // A finished one has no lists; a winner id of 0 has no winner block either.
    RecordBody cancelled;
    cancelled.Int(5).Byte(0).String("").Int(-4).Int(0).Int(0).Bool(true).Int(6).Int(0).Int(12345);
    // The packet is kept in a variable so that its read position can be checked after the
    // tournament has been read.
    auto packet = Record(cancelled);
    record.reset(_QNTournamentLobbyPage::ReadTournament(*packet));
    EXPECT_EQ(record->GetName(), "None");
    EXPECT_EQ(record->GetFinalPlayers(), 6);
    EXPECT_EQ(record->GetWinnerId(), 0);
    EXPECT_EQ(record->GetWinnerName(), "");
    EXPECT_EQ(packet->ReadInt(), 12345) << "the next field is where it should be";
}

TEST_F(ServerRecords, ForgedCountsAndHugeNamesStopAtTheRecordsEnd)
{
    // 2^31 - 1 registered players and pairs promised by a record of a few bytes: read at once.
    RecordBody forged;
    forged.Int(1).Byte(0).String("X").Int(0).Int(0).Int(0).Bool(false).Bool(false).Int(INT32_MAX).Int(5).Int(6);
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<_QNTournament> record(_QNTournamentLobbyPage::ReadTournament(*Record(forged)));
    // Only 8 bytes follow the promised count, room for two ids at most. Nothing is left for the
    // pair count, which therefore reads as none.
    EXPECT_LE(record->GetRegisteredCount(), 2);
    EXPECT_EQ(record->GetPairPlayerCount(), 0);

    RecordBody schedule;
    schedule.Int(INT32_MAX).String("A").Long(5);
    auto packet = Record(schedule);
    EXPECT_EQ(_QNTournamentSchedule::ReadEntries(*packet).size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "no loop over the count";

    // A name of 16 MiB is kept as its first 256 bytes, never cutting a character in two.
    std::string huge = "é" + std::string(16u << 20, 'n');
    // Puts a two-byte character across the limit, at bytes 255 and 256. Keeping 256 bytes would
    // leave its first half at the end, so the name stops at 255.
    huge[255] = '\xC3';
    huge[256] = '\xA9';
    RecordBody named;
    named.Int(2).Byte(0).String(huge).Int(0).Int(0).Int(0).Bool(true).Int(1).Int(3).String(huge).Byte(1).Int(9);
    record.reset(_QNTournamentLobbyPage::ReadTournament(*Record(named)));
    EXPECT_EQ(record->GetName().size(), 255u);
    EXPECT_EQ(record->GetWinnerName().size(), 255u);
    // The reward comes after both huge names, so reading 9 shows that a shortened name is still
    // passed over at its full length.
    EXPECT_EQ(record->GetReward(), 9);
    EXPECT_EQ(CappedCount(*Record(RecordBody().Int(1)), -5, 4), 0) << "never negative";
}

TEST_F(ServerRecords, TheChallengeRecordMakesItsDeadlinesFromNow)
{
    const int64_t now = CurrentTime();
    RecordBody body;
    body.Int(31).String("Spring week").Int(3).Int(50).Byte(1).Long(1700000000).Long(1700604800);
    body.Int(3600).Int(600).Int(1800).Bool(true).Int(-5);
    _QNChallenge challenge;
    EXPECT_TRUE(challenge.Read(*Record(body)));
    EXPECT_EQ(challenge.GetId(), 31);
    EXPECT_EQ(challenge.GetName(), "Spring week");
    EXPECT_EQ(challenge.GetPicture(), 3);
    EXPECT_EQ(challenge.GetFee(), 50);
    EXPECT_EQ(challenge.GetVariant(), 1);
    EXPECT_EQ(challenge.GetStartTime(), 1700000000);
    EXPECT_EQ(challenge.GetEndTime(), 1700604800);
    EXPECT_EQ(challenge.GetChallengeEnd(), now + 3600);
    EXPECT_EQ(challenge.GetRegistrationEnd(), now + 600);
    EXPECT_EQ(challenge.GetPlayingEnd(), now + 1800);
    EXPECT_TRUE(challenge.IsRegistered());
    EXPECT_EQ(challenge.GetBalance(), 0) << "a negative balance is kept as 0";
    EXPECT_TRUE(challenge._collapsed);

    // Open: before both the challenge end and the playing end.
    struct Case
    {
        double after;
        bool open;
    };
    for (const Case& c : {Case{0, true}, Case{1799, true}, Case{1800, false}, Case{4000, false}})
    {
        _QNChallenge timed;
        // Reading comes before the clock moves, as the deadlines count from the moment of reading.
        // The clock is not set back between cases, so each one needs a fresh challenge.
        timed.Read(*Record(body));
        PlatformAdvanceVirtualClock(c.after);
        // The playing end, 1800 seconds on, comes before the challenge end at 3600 and decides
        // here: open at 1799, closed at exactly 1800.
        EXPECT_EQ(timed.IsOpen(), c.open) << c.after;
    }

    // A record cut before its balance says so; the fields read are kept.
    RecordBody cut;
    // The record ends after the picture, so the fee is the first field missing and stays 0.
    cut.Int(32).String("Cut").Int(1);
    _QNChallenge shortened;
    EXPECT_FALSE(shortened.Read(*Record(cut)));
    EXPECT_EQ(shortened.GetId(), 32);
    EXPECT_EQ(shortened.GetFee(), 0);
}

TEST(Nickname, AnEmptyLabelIsItsMarginWideAndAtLeastItsMinimumHigh)
{
    const auto saved = DeviceClassFlags;
    for (bool tablet : {true, false})
    {
        DeviceClassFlags = tablet ? kDeviceClassTablet : kDeviceClassPhone;
        // Made after the flags are set, since its size depends on the device class: 8 by 16 on a
        // tablet, half of that on a phone.
        _QNNickname label;
        EXPECT_EQ(label.GetWidth(), tablet ? 8.0f : 4.0f) << tablet;
        EXPECT_EQ(label.GetHeight(), tablet ? 16.0f : 8.0f) << tablet;
        EXPECT_EQ(label.GetTextBox(), nullptr);
    }
    // The flags are global, so later tests would see the phone setting. The checks above are
    // EXPECTs, which do not leave the test on failure, so this line is still reached.
    DeviceClassFlags = saved;
}

}  // namespace
