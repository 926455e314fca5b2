// The rewarded video from the engine's side: its state bits, its events, and the claim of a
// secondary network's reward from the game server (packet 215), over the simulated networks.

#include "PurchaseFixture.h"

#include "AdvertisementController.h"
#include "QNAdvertisement.h"
#include "SimulatedAdNetwork.h"
#include "UserDefaults.h"

namespace {

// Runs the rewarded video against two simulated networks and checks its state bits, its events and
// packet 215. The fixture installs the networks, creates the global advertisement object and
// counts its impression, reward and click events. One test plays a video through to the closed
// sheet; another sets the reward directly to reach the cases that send no claim; the last takes
// the networks away. A claim needs a reward from the secondary network, a video that was shown and
// a session that is still open when the video finishes.
class RewardedVideo : public PurchaseTest
{
protected:
    void SetUp() override
    {
        PurchaseTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the set-up would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        AdvertisementController::SetNetworks(
            std::make_unique<SimulatedAdNetwork>(AdNetwork::kPrimary, nlohmann::json::array()),
            std::make_unique<SimulatedAdNetwork>(AdNetwork::kSecondary, nlohmann::json::array()));
        g_QNAdvertisement = new _QNAdvertisement();
        for (int event : {kEventAdImpression, kEventAdRewarded, kEventAdClicked})
            g_QNEventBus->Subscribe(event, new _QNDefaultCallback<EventCounter>(&events[event], &EventCounter::On));
    }
    void TearDown() override
    {
        delete g_QNAdvertisement;
        AdvertisementController::SetNetworks(nullptr, nullptr);
        PurchaseTest::TearDown();
    }
    _QNAdvertisement& Ad() { return *g_QNAdvertisement; }
    // Masks out the in-game menu's bit, so a state can be compared as a whole number even while
    // that bit is set.
    uint64_t State() { return Ad().GetFlags() & ~uint64_t(_QNAdvertisement::kStateLeftComputerMatch); }
    // Presses the sheet's close button, as the player does once the countdown is over.
    void CloseTheAd()
    {
        ASSERT_NE(PlatformOverlay::ComposeTop(1334, 750, 2.0f), nullptr);
        ASSERT_EQ(PlatformOverlay::Top()->GetButtons().size(), 1u);
        const PlatformOverlay::Button close = PlatformOverlay::Top()->GetButtons()[0];
        PlatformOverlay::Touch(0, close.x + 1, close.y + 1);
        PlatformOverlay::Touch(2, close.x + 1, close.y + 1);
    }
};

TEST_F(RewardedVideo, TheSecondaryNetworksRewardIsClaimedOnceFromTheServer)
{
    UserDefaults::SetString(AdvertisementController::kAdSystemKey, "YANDEX");
    SignIn();
    Ad().SetFlag(_QNAdvertisement::kStateLeftComputerMatch, true);
    ASSERT_TRUE(Ad().IsAdAvailable());
    Ad().ShowRewardedVideo();
    EXPECT_EQ(State(), _QNAdvertisement::kStateShowing);
    EXPECT_TRUE(Ad().HasStateFlag(0x8));
    EXPECT_NE(manager->GetBusyOverlay(), nullptr);
    Advance(0.8);  // loaded and shown
    EXPECT_EQ(events[kEventAdImpression].count, 1);
    Advance(SimulatedAdNetwork::kCountdownSeconds);
    // 0x58 is 0x40 + 0x10 + 0x08: the bit 0x8 checked above is still set after the countdown, and
    // the state turns idle only once the ad is closed.
    EXPECT_EQ(State(), uint64_t(0x58));
    CloseTheAd();
    Settle();
    Advance(0.05);
    EXPECT_EQ(State(), _QNAdvertisement::kStateIdle);
    EXPECT_EQ(events[kEventAdRewarded].count, 1);
    const Bytes claim = NextOf(215);
    // A bare header of three little-endian integers: type 215 (0xD7), length 12 (0x0C) and the
    // sequence number, taken from the frame itself. Only its low byte is compared, so the number
    // must stay below 256.
    EXPECT_EQ(claim, (Bytes{0xD7, 0, 0, 0, 0x0C, 0, 0, 0, uint8_t(FrameReader(claim, true).Sequence()), 0, 0, 0}));
    EXPECT_EQ(manager->GetBusyOverlay(), nullptr);
    // The bit of the in-game menu survives every state change.
    EXPECT_TRUE(Ad().HasFlag(_QNAdvertisement::kStateLeftComputerMatch));

    // A second finish finds the idle state: nothing more.
    Ad().FinishRewardedVideo();
    EXPECT_EQ(events[kEventAdRewarded].count, 1);
    EXPECT_TRUE(NoneOf(215));
}

TEST_F(RewardedVideo, RewardsThatAreNotClaimed)
{
    SignIn();
    struct Case
    {
        const char* name;
        bool shown;
        bool secondary;
        bool signedOut;
        int rewardEvents;
    };
    // The signed-out case must come last: it ends the session that a shown case needs, and the
    // check after the loop relies on being signed out.
    const std::vector<Case> cases = {
        {"the primary network's reward is verified by the network", true, false, false, 1},
        {"a reward before the ad was shown", false, true, false, 0},
        {"a finish after signing out", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on through the loop, so each case starts it from zero.
        events[kEventAdRewarded].count = 0;
        if (c.shown) {
            ASSERT_NE(client->_session, nullptr);
            Ad().ShowRewardedVideo();
        }
        Ad().SetRewarded(true, c.secondary);
        if (c.signedOut)
            client->Disconnect();
        Ad().FinishRewardedVideo();
        EXPECT_EQ(events[kEventAdRewarded].count, c.rewardEvents);
        EXPECT_EQ(State(), _QNAdvertisement::kStateIdle);
        EXPECT_TRUE(NoneOf(215));
    }
    // Signed out, no video starts at all.
    Ad().ShowRewardedVideo();
    EXPECT_EQ(State(), _QNAdvertisement::kStateIdle);
}

TEST_F(RewardedVideo, NoNetworksNoVideo)
{
    SignIn();
    AdvertisementController::SetNetworks(nullptr, nullptr);
    EXPECT_FALSE(Ad().IsAdAvailable());
    Ad().ShowRewardedVideo();
    EXPECT_EQ(State(), _QNAdvertisement::kStateIdle);
    EXPECT_EQ(manager->GetBusyOverlay(), nullptr);
    EXPECT_EQ(Ad().GetReservedHeight(), 0.0f);
}

}  // namespace
