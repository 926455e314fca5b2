// Real matches feed the statistics store through the engine's game services: started games, results,
// minutes, the last match of each kind, the finished count and its file.

#include "MatchFixture.h"

#include "QNEngineGameServices.h"
#include "QNFileManager.h"
#include "QNFinishReason.h"
#include "QNMatchStatistics.h"
#include "QNPlatformClock.h"
#include "QNStatisticsStore.h"
#include "QNVariant.h"

#include <sstream>

namespace {

// The test's fakes for everything but the store, which the engine's services answer.
struct StoreServices : fixtures::FakeServices {
    bool HasStatisticsStore() override { return engine.HasStatisticsStore(); }
    void AddGame(int counters) override { engine.AddGame(counters); }
    void AddWin(int counters) override { engine.AddWin(counters); }
    void AddLoss(int counters) override { engine.AddLoss(counters); }
    void AddPlayTime(int counters, float seconds) override { engine.AddPlayTime(counters, seconds); }
    void SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record) override
    {
        engine.SetLastMatch(kind, std::move(record));
    }
    int GetFinishedMatchCount() override { return engine.GetFinishedMatchCount(); }
    void SetFinishedMatchCount(int count) override { engine.SetFinishedMatchCount(count); }
    void SaveStatistics() override { engine.SaveStatistics(); }

    _QNEngineGameServices engine;
};

// The nearby host's start record as the guest reads it (mode 2).
const uint8_t kNearbyStart[] = {0x02, 0, 0, 0, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x05, 0, 0, 0, 0};

class StatisticsFeed : public fixtures::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_QNFileManager = new _QNFileManager();
        g_QNStatisticsStore = new _QNStatisticsStore();
        InstallGameServices(&storeServices);
    }
    void TearDown() override
    {
        GameTest::TearDown();
        delete g_QNStatisticsStore;
        g_QNStatisticsStore = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
    }

    _QNStatisticsStore& Store() { return *g_QNStatisticsStore; }

    // A match of the mode that runs `seconds` and ends for the reason with the winner.
    void Play(int mode, float seconds, int winner, int reason = _QNFinishReason::PlayedOut)
    {
        NewGame(mode, _QNVariant::Backgammon, 1);
        Finish(seconds, winner, reason);
    }
    void Finish(float seconds, int winner, int reason = _QNFinishReason::PlayedOut)
    {
        Match().Start();
        Frame();
        PlatformAdvanceVirtualClock(seconds);
        Match().EndMatch(winner, reason, 0);
    }

    static std::string Counters(const _QNPlayCounters& c)
    {
        std::ostringstream out;
        out << c._minutes << " " << c._started << " " << c._side0Wins << " " << c._side1Wins;
        return out.str();
    }

    StoreServices storeServices;
};

TEST_F(StatisticsFeed, ANoviceMatchWonByThePersonCountsAndIsSaved)
{
    g_QNConfig->_aiLevel = 0;
    Play(0, 119.5f, 0);
    EXPECT_EQ(Counters(Store().GetCounters(1)), "1 1 1 0");
    EXPECT_EQ(Counters(Store().GetCounters(2)), "0 0 0 0");
    EXPECT_EQ(Store().GetFinishedMatchCount(), 1);
    ASSERT_NE(Store().GetLastAIMatch(), nullptr);
    EXPECT_EQ(static_cast<int>(Store().GetLastAIMatch()->_duration), 119);
    EXPECT_EQ(Store().GetLastHotseatMatch(), nullptr);

    // What the match saved is what a new start reads.
    _QNStatisticsStore loaded;
    EXPECT_EQ(Counters(loaded.GetCounters(1)), "1 1 1 0");
    EXPECT_EQ(loaded.GetFinishedMatchCount(), 1);
    ASSERT_NE(loaded.GetLastAIMatch(), nullptr);
    EXPECT_EQ(loaded.GetLastAIMatch()->_names[0], Store().GetLastAIMatch()->_names[0]);

    // The Apprentice's loss goes to its own counters.
    g_QNConfig->_aiLevel = 1;
    Play(0, 30.0f, 1);
    EXPECT_EQ(Counters(Store().GetCounters(2)), "0 1 0 1");
    EXPECT_EQ(Store().GetFinishedMatchCount(), 2);
}

TEST_F(StatisticsFeed, ARestoredMatchCountsItsResultButNoSecondStart)
{
    g_QNConfig->_aiLevel = 0;
    NewGame(0, _QNVariant::Backgammon, 3);
    Match().Start();
    RunFor(1.0f);
    g_QNGame->SaveMatch();
    DestroyGame();
    EXPECT_EQ(Counters(Store().GetCounters(1)), "0 1 0 0");
    ASSERT_NE(LoadSavedMatch(0), nullptr);
    Finish(61.0f, 1);
    EXPECT_EQ(Counters(Store().GetCounters(1)), "1 1 0 1");
    EXPECT_EQ(Store().GetFinishedMatchCount(), 1);
}

TEST_F(StatisticsFeed, EachModeCountsWhereItBelongs)
{
    // One device: side 0 is blue, side 1 red, on counters 3.
    Play(1, 125.0f, 0);
    Play(1, 10.0f, 1);
    EXPECT_EQ(Counters(Store().GetCounters(3)), "2 2 1 1");
    ASSERT_NE(Store().GetLastHotseatMatch(), nullptr);
    EXPECT_EQ(Store().GetFinishedMatchCount(), 2);

    // Two nearby devices: only the count.
    ASSERT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, 2,
                         std::make_unique<_QNNetworkPacket>(kNearbyStart, sizeof kNearbyStart), false),
              nullptr);
    Finish(300.0f, 0);
    EXPECT_EQ(Store().GetFinishedMatchCount(), 3);
    EXPECT_EQ(Store().GetLastAIMatch(), nullptr);
    EXPECT_EQ(Store().GetLastOnlineMatch(), nullptr);
    EXPECT_EQ(Counters(Store().GetCounters(3)), "2 2 1 1");

    // A draw or a no-show counts nothing at all.
    for (int reason : {_QNFinishReason::Draw, _QNFinishReason::NoShow}) {
        Play(1, 200.0f, 0, reason);
        EXPECT_EQ(Store().GetFinishedMatchCount(), 3) << reason;
        EXPECT_EQ(Counters(Store().GetCounters(3)), "2 3 1 1") << "the start counted, the end not";
        Store().GetCounters(3)._started = 2;
    }

    // A level the store has no counters for counts nowhere, yet the match is kept.
    g_QNConfig->_aiLevel = 2;
    Play(0, 90.0f, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Counters(Store().GetCounters(i)), i == 3 ? "2 2 1 1" : "0 0 0 0") << i;
    EXPECT_NE(Store().GetLastAIMatch(), nullptr);
    EXPECT_EQ(Store().GetFinishedMatchCount(), 4);
}

TEST_F(StatisticsFeed, AReplayCountsNothing)
{
    g_QNConfig->_aiLevel = 0;
    Play(0, 70.0f, 0);
    DestroyGame();
    const std::string before = Counters(Store().GetCounters(1));
    ASSERT_NE(OpenReplay(0, "", 0.0f), nullptr);
    Finish(70.0f, 1);
    EXPECT_EQ(Counters(Store().GetCounters(1)), before);
    EXPECT_EQ(Store().GetFinishedMatchCount(), 1);
}

TEST_F(StatisticsFeed, OffersAfterAWinComeOnlyOnOddCounts)
{
    g_QNConfig->_aiLevel = 0;
    g_QNConfig->_nextVoteTime = 0;
    std::vector<size_t> offers;
    for (int match = 1; match <= 4; ++match) {
        Play(0, 5.0f, 0);
        offers.push_back(storeServices.alerts.size());
    }
    EXPECT_EQ(offers, (std::vector<size_t>{1, 1, 2, 2}));
}

}  // namespace
