// The online result (packet 53) of a match on the fake game server reaches the store's file.

#include "ServerFixture.h"

#include "QNEngineServices.h"
#include "QNGame.h"
#include "QNMatch.h"
#include "QNMatchStatistics.h"
#include "QNStatisticsStore.h"

namespace {

class OnlineResult : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        g_QNStatisticsStore = new _QNStatisticsStore();
    }
    void TearDown() override
    {
        // The game goes while the store still exists, and the store before the session it was set
        // up in.
        DestroyGame();
        delete g_QNStatisticsStore;
        g_QNStatisticsStore = nullptr;
        ServerTest::TearDown();
    }
};

TEST_F(OnlineResult, TheRatingChangesAreStoredInTheLastOnlineRecordOnDisk)
{
    LogIn();
    g_QNGame = new _QNGame();
    g_QNGame->GetMatch()->_mode = 3;
    g_QNGame->GetMatch()->GetStatistics()->SetName(0, "Player");
    RecordBody result;
    // Three nested parts, each under its own key, and not in the order of the keys. Level and
    // points are whole numbers, the rating is a fraction: a change of -3.5 that leaves 1496.5. For
    // the level the second number is the value before the match, for the points and the rating the
    // one after.
    result.Int(3)
        .Nested(1, RecordBody().Int(12).Int(1500))
        .Nested(2, RecordBody().Int(5).Int(105))
        .Nested(0, RecordBody().Float(-3.5f).Float(1496.5f));
    _server->SendPumping(MakeFrame(53, ++_serverSequence, result.GetBytes()), Pump());
    Settle();
    // The handler hands the written record to the engine's services, which store and save it.
    ASSERT_NE(_services.lastOnlineMatch, nullptr);
    // The session's own services only keep the record, so it is passed on by hand to the engine's,
    // which write the file.
    _QNEngineServices().StoreLastOnlineMatch(std::move(_services.lastOnlineMatch));

    // A new store starts from the file, so what it holds must have been saved and not just kept in
    // memory.
    _QNStatisticsStore loaded;
    const _QNMatchStatistics* match = loaded.GetLastOnlineMatch();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->_names[0], "Player");
    EXPECT_EQ(match->_levelChange, 12);
    EXPECT_EQ(match->_levelBefore, 1500);
    EXPECT_EQ(match->_pointsChange, 5);
    EXPECT_EQ(match->_pointsAfter, 105);
    EXPECT_FLOAT_EQ(match->_ratingChange, -3.5f);
    EXPECT_FLOAT_EQ(match->_ratingAfter, 1496.5f);
    EXPECT_EQ(loaded.GetLastAIMatch(), nullptr);
}

}  // namespace
