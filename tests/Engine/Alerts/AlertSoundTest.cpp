/*
 * Counts how often the sound manager starts a sound while alerts and banners are driven through
 * the GUI manager. The fixture adds a sounding engine to the alert scene, and each test reads
 * running totals from Played, so a step that must stay silent shows as an unchanged count. Time
 * passes in frames, 100 to the second.
 */
#include "AlertScene.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "SoundingEngine.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Alerts and banners with the sound manager playing into OpenAL's null output.
struct SoundingAlerts : AlertScene
{
    void SetUp() override
    {
        AlertScene::SetUp();
        engine.emplace(std::initializer_list<const char*>{"button_sound", "request", "notification"});
    }
    void TearDown() override
    {
        // The reverse of SetUp: the scene goes while the sound engine still exists.
        AlertScene::TearDown();
        engine.reset();
    }
    std::size_t Played(const char* name) const { return engine->Played(name); }

    std::optional<SoundingEngine> engine;
};

TEST_F(SoundingAlerts, AButtonClicksWhenItAnswersADismissalIsSilent)
{
    ASSERT_NE(g_QNSoundManager->Find("button_sound"), nullptr);
    manager->EnqueueAlert(Model(0, "No", "Yes"));
    SimulateClick(manager->GetAlert()->GetRightButton());
    EXPECT_EQ(Played("button_sound"), 1u);
    Frames(60);
    manager->EnqueueAlert(Model(kAlertPushedAway, "No"));
    manager->EnqueueAlert(Model(0));
    // The alert with the pushed-away bit answers with its left tag 0 when the next one is queued,
    // without a click and so without a sound.
    EXPECT_EQ(answers.tags, (std::vector<int>{1, 0}));
    EXPECT_EQ(Played("button_sound"), 1u);
}

TEST_F(SoundingAlerts, ServerErrorsAndInvitationsAskWithTheRequestSoundADroppedDuplicateDoesNot)
{
    manager->ShowServerError(kServerErrorServer);
    EXPECT_EQ(Played("request"), 1u);
    // The first error's alert is still up, so this one is dropped and the count stays.
    manager->ShowServerError(7);
    EXPECT_EQ(Played("request"), 1u);
    _QNIntent invitation(kIntentInvitation | kIntentAskFirst);
    manager->ShowInvitationAlert(&invitation);
    EXPECT_EQ(Played("request"), 2u);
    manager->ShowInvitationAlert(&invitation);
    EXPECT_EQ(Played("request"), 2u);
    manager->ClearAlerts();
}

TEST_F(SoundingAlerts, BannersSoundOnlyWhenNoneShowsOrTheLowestHasFinished)
{
    manager->ShowNotification("One", kNotificationSound, nullptr, 2);
    EXPECT_EQ(Played("notification"), 1u);
    Frames(50);
    manager->ShowNotification("Two", kNotificationSound | kNotificationAnnouncement, nullptr, 5);
    EXPECT_EQ(Played("notification"), 1u);
    // Without the bit it never sounds.
    Frames(400);
    manager->ShowNotification("Three", 0, nullptr, 5);
    EXPECT_EQ(Played("notification"), 1u);
    // "Three" came at 4.5 s and lasts until 9.5 s; this runs on to 10.5 s.
    Frames(600);  // every banner has faded
    manager->ShowNotification("Four", kNotificationSound, nullptr, 5);
    EXPECT_EQ(Played("notification"), 2u);
}

}  // namespace
