// The rating, invitation and not-enough-money alerts as the queue shows them over the menu.

#include "AccountFixture.h"

#include "QNAlertPressedFrame.h"
#include "QNBaseSignal.h"
#include "QNFormat.h"
#include "QNGUIImage.h"

#include <algorithm>

namespace {

// Sends the three kinds of alert through the manager's queue, presses their buttons and checks
// what comes out: the next rating time, opened links, shared texts or queued codes. The helpers
// enqueue an alert, run one second so that it can appear, and cast the current alert, so null
// means that none or another kind is showing. SetUp registers a bare shop screen and a test video
// signal before signing in, then goes to the menu, where the rating is allowed to show. Tests with
// several cases close one alert before asking for the next.
class OfferAlerts : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        _QNGUIManager::SetScreenFactory(kScreenShop, [] { return new _QNBaseScreen(); });
        SetSignalClass(_QNBaseSignal::kSignalRewardVideo, &TestVideoSignal::Make);
        SignIn();
        ASSERT_NE(StartMenu(), nullptr);
    }
    void TearDown() override
    {
        SetSignalClass(_QNBaseSignal::kSignalRewardVideo, nullptr);
        _QNGUIManager::SetScreenFactory(kScreenShop, nullptr);
        AccountTest::TearDown();
    }

    _QNVotingAlert* Voting()
    {
        ui.manager->ShowVoteAlert();
        Run(1.0);
        return dynamic_cast<_QNVotingAlert*>(Alert());
    }
    // A missing button counts as not grey. The button needs at least one layer, because front() on
    // an empty list is undefined; -1 is a value that was set, not computed, so the exact
    // comparison holds.
    static bool Grey(const _QNGreenButton* button)
    {
        return button && button->GetLayers().front().component->GetSaturation() == -1.0f;
    }
    _QNInviteFriendAlert* Invite(const RecordBody& record)
    {
        ui.manager->EnqueueAlert(Invitation(record));
        Run(1.0);
        return dynamic_cast<_QNInviteFriendAlert*>(Alert());
    }
    _QNBeggingAlert* Begging()
    {
        ui.manager->ShowNotEnoughMoneyAlert(Text("NoMoreGold"), kScreenNone);
        Run(1.0);
        return dynamic_cast<_QNBeggingAlert*>(Alert());
    }
};

// ---- rating ----

TEST_F(OfferAlerts, ThreeStarsLightUpThenTheFeedbackAlertReplacesTheRating)
{
    _QNVotingAlert* voting = Voting();
    ASSERT_NE(voting, nullptr);
    EXPECT_TRUE(Grey(voting->GetLeftButton()));
    EXPECT_EQ(voting->GetRightButton(), nullptr);
    EXPECT_FALSE(voting->GetMessageBox()->_visible);
    EXPECT_EQ(TextOf(voting->GetInvitationText()), g_QNLocalization->Format("VoteAppMessage1", {Text("AppName")}));
    for (int i = 0; i < _QNVotingAlert::kStars; ++i)
        EXPECT_GT(voting->GetStar(i)->_animationCount, 0) << i;

    // Stars are counted from 0, so tapping index 2 gives a rating of 3 and lights indexes 0, 1 and
    // 2.
    ui.TapOn(voting->GetStar(2));
    EXPECT_GT(Played("magic_wind"), 0u);
    EXPECT_EQ(voting->GetRating(), 3);
    for (int i = 0; i < _QNVotingAlert::kStars; ++i)
    {
        EXPECT_EQ(voting->GetStar(i)->GetImageName(), i <= 2 ? "star_active.png" : "star_not_active.png") << i;
        EXPECT_EQ(voting->GetStar(i)->_animationCount, 0) << i;
    }
    // A second tap within the second changes nothing.
    Run(0.6);
    // 0.6 seconds are past the tap guard, so it is the rating already given that refuses this tap.
    ui.TapOn(voting->GetStar(4));
    EXPECT_EQ(voting->GetRating(), 3);
    EXPECT_EQ(voting->GetStar(4)->GetImageName(), "star_not_active.png");
    // Brings the time since the first tap to 0.9 seconds, when the rating must still be open; the
    // next second takes it past the change.
    Run(0.3);
    EXPECT_EQ(Alert(), voting);

    Run(1.0);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(dynamic_cast<_QNVotingAlert*>(Alert()), nullptr);
    EXPECT_EQ(AlertText(), Text("NegativeVoteMessage"));
    EXPECT_EQ(ui.config._nextVoteTime, 0);  // not the seven days of "Cancel"
    EXPECT_TRUE(links.empty());
}

TEST_F(OfferAlerts, FiveStarsOpenTheStorePageAndNeverAskAgain)
{
    _QNVotingAlert* voting = Voting();
    ASSERT_NE(voting, nullptr);
    ui.TapOn(voting->GetStar(4));
    Run(1.5);
    // Five stars store 1, which differs both from the 0 of a rating without a result and from the
    // future time that "Cancel" stores.
    EXPECT_EQ(ui.config._nextVoteTime, 1);
    EXPECT_EQ(links, std::vector<std::string>{"https://store.example/velmora"});
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_EQ(ui.manager->GetAlertQueueSize(), 0u);
}

TEST_F(OfferAlerts, CancelAsksAgainInSevenDays)
{
    _QNVotingAlert* voting = Voting();
    ASSERT_NE(voting, nullptr);
    ui.TapOn(voting->GetLeftButton());
    Run(0.6);
    // 604800 seconds are 7 days of 86400.
    EXPECT_EQ(ui.config._nextVoteTime, CurrentTime() + 604800);
    EXPECT_EQ(Alert(), nullptr);
}

// The result follows the tap by about a second. Closing the alert in between must drop it, so
// neither the time nor the store page is touched.
TEST_F(OfferAlerts, ARatingClosedBeforeItsResultDoesNothing)
{
    _QNVotingAlert* voting = Voting();
    ASSERT_NE(voting, nullptr);
    ui.TapOn(voting->GetStar(4));
    ui.manager->ClearAlerts();
    // Twice the delay of the result, so a result that was still pending would have shown up by
    // now.
    Run(2.0);
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_EQ(ui.config._nextVoteTime, 0);
    EXPECT_TRUE(links.empty());
}

// Away from the menu the alert stays queued and is not lost: the queue holds 1 until the menu is
// back.
TEST_F(OfferAlerts, TheRatingWaitsForTheMenu)
{
    ui.manager->SwitchScreen(kScreenShop);
    Run(1.0);
    ui.manager->ShowVoteAlert();
    Run(0.5);
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_EQ(ui.manager->GetAlertQueueSize(), 1u);
    ui.manager->SwitchScreen(kScreenMenu);
    Run(1.5);
    EXPECT_NE(dynamic_cast<_QNVotingAlert*>(Alert()), nullptr);
}

// ---- invitation ----

TEST_F(OfferAlerts, TheInvitationShowsWhatIsLeftToEarnAndSharesItsLink)
{
    ShareTemplate("https://x/i?k=%s&amp;l=%s");
    struct Case
    {
        int used;
        std::string left;
    };
    const Case cases[] = {
        {5, Text("InviteDescription4")},
        {7, Text("InviteDescription4")},  // more than allowed: nothing left, never a negative sum
        {2, g_QNLocalization->Format("InviteDescription3", {300})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.used);
        // The record gives the key, 5 invitations allowed, 100 coins for one and the number used.
        // With 2 used, (5 - 2) * 100 leaves 300; with 7 the sum would be -200, and the text for
        // nothing left is shown instead.
        _QNInviteFriendAlert* invite = Invite(RecordBody().String("ABCDEFGH").Byte(5).Int(100).Byte(c.used).Int(0));
        ASSERT_NE(invite, nullptr);
        EXPECT_EQ(TextOf(invite->GetRewardText()), c.left);
        EXPECT_EQ(invite->GetLink(), std::optional<std::string>("https://x/i?k=ABCDEFGH&l=en"));
        ui.manager->ClearAlerts();
    }
    _QNInviteFriendAlert* invite = Invite(RecordBody().String("ABCDEFGH").Byte(5).Int(100).Byte(2).Int(0));
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(TextOf(invite->GetDescription()),
              std::string(Text("InviteDescription1")) + "\n" + g_QNLocalization->Format("InviteDescription2", {100}));
    // The right button shares the invitation text and the link, separated by a line break, and
    // closes the alert.
    Answer(1);
    EXPECT_EQ(shared, std::vector<std::string>{std::string(Text("FriendInvitation")) + "\nhttps://x/i?k=ABCDEFGH&l=en"});
    EXPECT_EQ(Alert(), nullptr);

    // The link line shares, then the alert goes with its left button: no second share.
    shared.clear();
    invite = Invite(RecordBody().String("ABCDEFGH").Byte(5).Int(100).Byte(2).Int(0));
    ASSERT_NE(invite, nullptr);
    ASSERT_NE(invite->GetLinkLine(), nullptr);
    ui.TapOn(invite->GetLinkLine());
    Run(1.0);
    // Sharing from the link line also closes the alert, and that closing must not count as another
    // press of the share button.
    EXPECT_EQ(shared.size(), 1u);
    EXPECT_EQ(Alert(), nullptr);
}

// An empty key and a missing template end the same way: the alert still opens, but without a link
// line, and its send button shares nothing.
TEST_F(OfferAlerts, WithoutAKeyOrATemplateThereIsNoLinkAndSendSharesNothing)
{
    struct Case
    {
        const char* what;
        const char* path;  // null: no entry
        const char* key;
    };
    const Case cases[] = {
        {"no key", "https://x/i?k=%s&amp;l=%s", ""},
        {"no setting", nullptr, "ABCDEFGH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShareTemplate(c.path);
        _QNInviteFriendAlert* invite = Invite(RecordBody().String(c.key).Byte(5).Int(100).Byte(0).Int(0));
        ASSERT_NE(invite, nullptr);
        EXPECT_FALSE(invite->GetLink().has_value());
        EXPECT_EQ(invite->GetLinkLine(), nullptr);
        Answer(1);
        EXPECT_TRUE(shared.empty());
    }
}

// A template has to take exactly two strings, the key and the language. "%d", "%n" or a third "%s"
// yields no link, and so does an empty key, whereas an empty language is accepted.
TEST_F(OfferAlerts, TheLinkIsFilledByTheCheckedFormatterWithEncodedValues)
{
    struct Case
    {
        const char* path;
        const char* key;
        const char* language;
        std::optional<std::string> link;
    };
    // In the first row the space turns into "+", "&" into "%26", "/" into "%2F", and "é" into
    // "%C3%A9", its two UTF-8 bytes.
    const Case cases[] = {
        {"https://x/i?k=%s&amp;l=%s", "a b&amp;c/é", "e/n", "https://x/i?k=a+b%26c%2F%C3%A9&l=e%2Fn"},
        {"https://x/i?k=%s&amp;l=%s", "K1#x", "", "https://x/i?k=K1%23x&l="},
        {"https://x/i?k=%d&amp;l=%s", "KEY", "en", std::nullopt},
        {"https://x/i?k=%s&amp;l=%s&amp;m=%s", "KEY", "en", std::nullopt},
        {"https://x/i?k=%n", "KEY", "en", std::nullopt},
        {"%s", "", "en", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ShareTemplate(c.path);
        // The settings document holds the key as XML text: "&amp;" is one "&".
        std::string key = c.key;
        // Each pass replaces five characters by one, so the key shrinks and the loop ends. "a
        // b&amp;c/é" becomes "a b&c/é".
        for (size_t at; (at = key.find("&amp;")) != std::string::npos;)
            key.replace(at, 5, "&");
        EXPECT_EQ(_QNInviteFriendAlert::MakeLink(key.c_str(), c.language), c.link);
    }
}

// ---- not enough money ----

TEST_F(OfferAlerts, WithoutAVideoReadyTheOfferHasTwoButtons)
{
    // -1 stands for no video signal at all and 3600 for a video that is ready in an hour; neither
    // may add the third button.
    for (int64_t inSeconds : {-1LL, 3600LL})
    {
        SCOPED_TRACE(inSeconds);
        if (inSeconds > 0)
            VideoSignal(25, inSeconds);
        _QNBeggingAlert* begging = Begging();
        ASSERT_NE(begging, nullptr);
        EXPECT_EQ(begging->GetWatchButton(), nullptr);
        EXPECT_EQ(TextOf(begging->GetLeftButton()->GetCaptionLayer()), Text("Cancel"));
        EXPECT_EQ(TextOf(begging->GetRightButton()->GetCaptionLayer()), Text("Buy"));
        ui.manager->ClearAlerts();
    }
}

TEST_F(OfferAlerts, AVideoReadyAddsWatchWithItsCoinsDoubledBelowLevelTen)
{
    VideoSignal(25, 0);
    struct Case
    {
        int level;
        int coins;
    };
    // Level 12 gets the 25 coins as they are, level 9 gets 2 * 25 = 50.
    for (const Case& c : {Case{12, 25}, Case{9, 50}})
    {
        SCOPED_TRACE(c.level);
        Player()->SetLevel(c.level);
        _QNBeggingAlert* begging = Begging();
        ASSERT_NE(begging, nullptr);
        _QNGreenButton* watch = begging->GetWatchButton();
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(watch->_tag, 2);
        EXPECT_EQ(TextOf(watch->GetCaptionLayer()), Text("Watch"));
        // Compares the right edge of one button with the left edge of the next, so the order is
        // cancel, watch, buy and none of them overlap.
        EXPECT_LT(begging->GetLeftButton()->GetBounds()[2], watch->GetBounds()[0]);
        EXPECT_LT(watch->GetBounds()[2], begging->GetRightButton()->GetBounds()[0]);
        EXPECT_EQ(TextOf(begging->GetWatchText()), g_QNLocalization->Format("WatchingAds", {c.coins}));
        ui.manager->ClearAlerts();
    }
}

TEST_F(OfferAlerts, TheOffersButtonsReachTheQueuesAnswer)
{
    VideoSignal(25, 0);
    struct Case
    {
        bool watch;
        std::uint64_t intent;
    };
    for (const Case& c : {Case{true, 0x1A001}, Case{false, 0x22001}})
    {
        SCOPED_TRACE(c.intent);
        // The previous case's button may have led to another screen, so each case starts from the
        // menu again.
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        _QNBeggingAlert* begging = Begging();
        ASSERT_NE(begging, nullptr);
        Run(0.6);
        ui.TapOn(c.watch ? static_cast<_QNGUIComponent*>(begging->GetWatchButton()) : begging->GetRightButton());
        // Read straight after the tap, before Run gets to work through the queue.
        const std::vector<std::uint64_t> codes = ui.QueuedCodes();
        // Looks for the code anywhere in the queue, as the tap may put others beside it.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.intent), codes.end());
        Run(1.0);
        ui.manager->PostIntent(nullptr);
    }
}

}  // namespace
