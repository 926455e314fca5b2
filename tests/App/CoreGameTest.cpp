// The root drives the current game every frame (its update, then the timers) and deletes it first
// at shutdown; the game reaches the root's services through the services it installs.

#include "CoreFixture.h"
#include "QNAlertServices.h"
#include "QNConfig.h"
#include "QNEngineServices.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNGUIManager.h"
#include "QNIntent.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNPlatformClock.h"
#include "QNServerManager.h"
#include "QNTimerEffect.h"
#include "QNUserTracker.h"

#include <filesystem>

TEST_F(CoreTest, TheFrameStepPlaysTheCurrentGameToTheEnd)
{
    PlatformEnableVirtualClock(1700000000);
    g_QNConfig->_trainingVariant = 1;
    g_QNConfig->_matchLength = 1;
    ASSERT_NE(CreateGame(4), nullptr);
    _QNEngineServices engine;
    EXPECT_EQ(engine.GetCurrentGameMode(), 4);
    g_QNGameTime->timeScale = 0.25f;
    _QNMatch& match = *g_QNGame->GetMatch();
    match.Start();
    for (int frame = 0; frame < 100000 && !match._finished; ++frame) {
        PlatformAdvanceVirtualClock(1.0 / 60.0);
        core->Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(match._finished);
    EXPECT_GE(match._scores[match._winner], 1);
    EXPECT_GT(g_QNUserTracker->GetCounter(4), 0);

    core.reset();
    EXPECT_EQ(g_QNGame, nullptr);
    EXPECT_EQ(g_QNGameTime, nullptr);
    EXPECT_EQ(engine.GetCurrentGameMode(), -1);
    PlatformDisableVirtualClock();
}

TEST_F(CoreTest, GameErrorReportsBecomeCrashReportFiles)
{
    core->SetVersion("4.5.6");
    EXPECT_EQ(GameServices().GetAppVersion(), "4.5.6");
    GameServices().WriteCrashReport("report text");
    const auto folder = home.Data() / "Crashreports";
    ASSERT_TRUE(std::filesystem::exists(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(CoreTest, LeavingTheForegroundSavesTheInterruptedMatch)
{
    g_QNConfig->_trainingVariant = 1;
    g_QNConfig->_matchLength = 3;
    ASSERT_NE(CreateGame(1), nullptr);
    core->OnEnterBackground();
    EXPECT_TRUE(std::filesystem::exists(home.Data() / "match_two.bin"));
    EXPECT_TRUE(SavedMatchExists(1));
}

TEST_F(CoreTest, OnlineRecordsAskTheServerManagerHowLongTheMatchHasRun)
{
    ASSERT_NE(g_QNServerManager, nullptr);
    g_QNServerManager->SetServerTime(1000.0f);
    EXPECT_NEAR(GameServices().GetServerTimeSince(990.0f), 10.0f, 0.5f);
}

// A room preview downloaded while no game runs opens as a replay of its record; one that cannot be
// read leaves no game behind.
TEST_F(CoreTest, ServerOpensADownloadedRecordAsAReplay)
{
    g_QNConfig->_trainingVariant = 1;
    g_QNConfig->_matchLength = 3;
    ASSERT_NE(CreateGame(1), nullptr);
    const std::string path = (home.Data() / "preview.info").string();
    ASSERT_TRUE(g_QNGame->GetMatch()->WriteRecord()->SaveToFile(path.c_str()));
    DestroyGame();

    _QNEngineServices engine;
    engine.OpenReplay(1, path);
    ASSERT_NE(g_QNGame, nullptr);
    EXPECT_TRUE(g_QNGame->IsReplay());
    EXPECT_EQ(g_QNGame->GetReplayPath(), path);

    DestroyGame();
    engine.OpenReplay(1, path + ".missing");
    EXPECT_EQ(g_QNGame, nullptr);
}

// While a game is current a downloaded record waits behind a replay intent for the menu, with its
// mode and path: the game is not broken off.
TEST_F(CoreTest, ADownloadedRecordWaitsForTheCurrentGameToEnd)
{
    g_QNConfig->_trainingVariant = 1;
    g_QNConfig->_matchLength = 3;
    _QNGame* game = CreateGame(1);
    ASSERT_NE(game, nullptr);
    const std::string path = (home.Data() / "preview.info").string();
    _QNEngineServices engine;
    engine.OpenReplay(3, path);
    EXPECT_EQ(g_QNGame, game);
    EXPECT_FALSE(game->IsReplay());
    ASSERT_GT(g_QNGUIManager->GetIntentCount(), 0u);
    const _QNIntent* intent = g_QNGUIManager->GetIntent(g_QNGUIManager->GetIntentCount() - 1);
    EXPECT_EQ(intent->GetCode(), 0x4000002u);
    EXPECT_EQ(intent->_words[0], 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(intent->_words[1])), path.c_str());
}

// The root paces the turn timer's lights by the current game's clock: its playback scale times its
// tempo.
TEST_F(CoreTest, TheTurnTimerIsPacedByTheCurrentGamesClock)
{
    _QNGameTime game;
    game.timeScale = 2.0f;
    game.tempo = 1.5f;
    g_QNGameTime = &game;
    _QNTimerEffect paced(true, 20, 30);
    paced.SetProgress(false, 0.5f, 10.0f);
    g_QNGameTime = nullptr;
    EXPECT_FLOAT_EQ(paced.GetEmitter()->rate, 6.0f / 3.0f);
    EXPECT_FLOAT_EQ(paced.GetEmitter()->life[0], 1.5f * 3.0f);
}

// The GUI manager's alerts learn of the game from the root: whether a local game runs, keeping its
// match when an answer leaves it, and the signed-in player's level.
TEST_F(CoreTest, TheAlertsAskTheRootAboutTheGame)
{
    EXPECT_FALSE(AlertServices().IsLocalGameRunning());
    EXPECT_EQ(AlertServices().GetSignedInLevel(), -1);
    g_QNConfig->_trainingVariant = 1;
    g_QNConfig->_matchLength = 3;
    ASSERT_NE(CreateGame(1), nullptr);
    EXPECT_TRUE(AlertServices().IsLocalGameRunning());
    AlertServices().SaveMatch();
    EXPECT_TRUE(SavedMatchExists(1));

    _QNMyPlayer player;
    player.SetLevel(2);
    g_QNNetworkClient->_session = &player;
    EXPECT_EQ(AlertServices().GetSignedInLevel(), 2);
    g_QNNetworkClient->_session = nullptr;
}
