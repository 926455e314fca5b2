#include "ScreenScene.h"

#include "QNCloud.h"
#include "QNContentCatalog.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNGUITextBox.h"
#include "QNPlayerStandard.h"

#include <cstdint>
#include <utility>

namespace {

class Start : public ScreenScene
{
public:
    void SetUp() override
    {
        ScreenScene::SetUp();
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        catalog.LoadItems();
        ASSERT_NE(catalog.FindContent(4001), nullptr);
        g_QNContentCatalog = &catalog;
    }
    void TearDown() override
    {
        ScreenScene::TearDown();
        g_QNContentCatalog = nullptr;
        g_QNFileManager = nullptr;
    }

    // The countdown's texts as they change, with the time each appeared.
    std::vector<std::pair<std::string, float>> Countdown(float seconds)
    {
        std::vector<std::pair<std::string, float>> shown;
        float t = 0.0f;
        for (; t < seconds; t += kFrame)
        {
            Step();
            _QNStartGameNotification* start = screen->GetStartNotification();
            if (start == nullptr || start->GetCountdownText() == nullptr)
                continue;
            const char* text = start->GetCountdownText()->GetText();
            if (shown.empty() || shown.back().first != text)
                shown.emplace_back(text, t);
        }
        return shown;
    }

    std::unique_ptr<_QNFileManager> files;
    _QNContentCatalog catalog;
};

// "3", "2", "1", "Go!" a second apart after half a second; a second after "Go!" the notification
// is gone, "start_game" plays and the match runs.
TEST_F(Start, CountsDownThenStartsTheMatch)
{
    Open(0);
    ASSERT_NE(screen->GetStartNotification(), nullptr);
    screen->OnShown();
    EXPECT_FALSE(Match()._running);
    const auto shown = Countdown(4.4f);
    ASSERT_EQ(shown.size(), 4u);
    const char* expected[] = {"3", "2", "1", LookupText("Go!")};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(shown[i].first, expected[i]);
        EXPECT_NEAR(shown[i].second, 0.5f + static_cast<float>(i), 0.05f);
    }
    EXPECT_EQ(BoardSounds("ready_sound"), 1);
    EXPECT_FALSE(Match()._running);
    EXPECT_EQ(BoardSounds("start_game"), 0);
    RunFor(0.4f);
    EXPECT_EQ(screen->GetStartNotification(), nullptr);
    EXPECT_TRUE(Match()._running);
    EXPECT_EQ(BoardSounds("start_game"), 1);
}

// An online countdown with 1.4 s left counts "1", then "Go!".
TEST_F(Start, APartSecondCountsFromItsWholeSeconds)
{
    Open(0);
    _QNStartGameNotification* start = screen->GetStartNotification();
    start->StartCountdown(1.4f);
    EXPECT_STREQ(start->GetCountdownText()->GetText(), "1");
    RunFor(1.05f);
    EXPECT_STREQ(start->GetCountdownText()->GetText(), LookupText("Go!"));
}

TEST_F(Start, AResumedMatchStartsAtOnce)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    Match().Start();
    RunFor(6.0f);
    g_QNGame->SaveMatch();
    ASSERT_TRUE(SavedMatchExists(0));
    ASSERT_NE(LoadSavedMatch(0), nullptr);
    ASSERT_TRUE(g_QNGameTime->paused);
    Build();
    EXPECT_EQ(screen->GetStartNotification(), nullptr);
    EXPECT_TRUE(Match()._running);
}

// Back from the background after ten seconds of a three-second countdown: the match starts at
// once, without a fade, exactly once, and the notification is freed after its own handler.
TEST_F(Start, TheForegroundAfterTheCountdownStartsAtOnce)
{
    Open(0);
    screen->OnShown();
    RunFor(0.6f);
    ASSERT_EQ(screen->GetStartNotification()->GetSecondsLeft(), 4);
    g_QNEventBus->Post(kEventEnteredBackground, nullptr);
    PlatformAdvanceVirtualClock(10.0f);
    g_QNEventBus->Post(kEventEnteredForeground, nullptr);
    EXPECT_TRUE(Match()._running);
    EXPECT_EQ(BoardSounds("start_game"), 1);
    EXPECT_EQ(screen->GetStartNotification(), nullptr);
    RunFor(5.0f);
    EXPECT_EQ(BoardSounds("start_game"), 1);
}

// A short time away only takes the missed seconds off; time the countdown ticked through counts once.
TEST_F(Start, TheForegroundCatchesUpWithTheSecondsAway)
{
    Open(0);
    screen->OnShown();
    RunFor(0.6f);
    _QNStartGameNotification* start = screen->GetStartNotification();
    g_QNEventBus->Post(kEventEnteredBackground, nullptr);
    PlatformAdvanceVirtualClock(1.5f);
    g_QNEventBus->Post(kEventEnteredForeground, nullptr);
    EXPECT_EQ(start->GetSecondsLeft(), 3);
    EXPECT_STREQ(start->GetCountdownText()->GetText(), "2");
    // Away while the engine ticked on: nothing more to take off.
    g_QNEventBus->Post(kEventEnteredBackground, nullptr);
    RunFor(1.0f);
    g_QNEventBus->Post(kEventEnteredForeground, nullptr);
    EXPECT_EQ(start->GetSecondsLeft(), 2);
    EXPECT_STREQ(start->GetCountdownText()->GetText(), "1");
}

// Bus 56 during the notification: 1000 + n a quick phrase, 4001 and up an emote, negative for the
// opponent's plate; anything smaller nothing.
TEST_F(Start, PlatesShowPhrasesAndEmotes)
{
    Open(0);
    screen->OnShown();
    RunFor(0.6f);
    _QNStartGameNotification* start = screen->GetStartNotification();
    ASSERT_NE(start->GetPlate(0), nullptr);
    ASSERT_NE(start->GetPlate(1), nullptr);
    g_QNEventBus->Post(kBusEmote, reinterpret_cast<void*>(static_cast<std::intptr_t>(7)));
    EXPECT_EQ(start->GetPlate(0)->GetBubble(), nullptr);
    EXPECT_EQ(start->GetPlate(1)->GetBubble(), nullptr);
    g_QNEventBus->Post(kBusEmote, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1005)));
    ASSERT_NE(start->GetPlate(1)->GetBubble(), nullptr);
    EXPECT_STREQ(static_cast<_QNGUITextBox*>(start->GetPlate(1)->GetBubble()->GetContent())->GetText(),
                 LookupText("QuickPhrase5"));
    EXPECT_EQ(start->GetPlate(0)->GetBubble(), nullptr);
    g_QNEventBus->Post(kBusEmote, reinterpret_cast<void*>(static_cast<std::intptr_t>(4001)));
    ASSERT_NE(start->GetPlate(0)->GetBubble(), nullptr);
    EXPECT_EQ(dynamic_cast<_QNGUITextBox*>(start->GetPlate(0)->GetBubble()->GetContent()), nullptr);
}

// A tournament game waits for the opponent; one that joins gets the countdown, and a wait already
// over (a late start) ends at once instead of scheduling a negative wait.
TEST_F(Start, ATournamentGameWaitsForItsOpponent)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    Match().SetKind(2);
    Match()._countdown = 30;
    Build();
    _QNStartGameNotification* start = screen->GetStartNotification();
    EXPECT_FLOAT_EQ(start->GetWaitSeconds(), 30.0f);
    ASSERT_NE(start->GetContentPanel()->FindSubviewByTag(_QNStartGameNotification::kWaitPanelTag), nullptr);
    screen->OnShown();
    RunFor(2.0f);
    EXPECT_EQ(start->GetCountdownText(), nullptr);
    g_QNEventBus->Post(kBusUserJoined, Match().PlayerOfSide(1));
    EXPECT_STREQ(start->GetCountdownText()->GetText(), "3");
    EXPECT_EQ(BoardSounds("ready_sound"), 1);
    RunFor(4.3f);
    EXPECT_TRUE(Match()._running);
}

TEST_F(Start, AWaitAlreadyOverEndsWhenShown)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    Match().SetKind(2);
    Match()._countdown = -4;
    Build();
    _QNStartGameNotification* start = screen->GetStartNotification();
    EXPECT_FLOAT_EQ(start->GetWaitSeconds(), 0.0f);
    EXPECT_TRUE(start->HasReadyCallback());
    screen->OnShown();
    RunFor(0.3f);
    EXPECT_EQ(screen->GetStartNotification(), nullptr);
    EXPECT_TRUE(Match()._running);
}

}  // namespace
