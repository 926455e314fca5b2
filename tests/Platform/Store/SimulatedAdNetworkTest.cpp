// The simulated ad networks: scripted loads, and a shown ad's sheet that counts down, rewards and
// closes; and the pictures of both simulated sheets, on a phone and on a tablet.

#include "HeadlessSurface.h"
#include "RenderHost.h"
#include "SimulatedAdNetwork.h"
#include "SimulatedStore.h"
#include "StoreFixture.h"

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Turns each notice into a short text in order of arrival, so a test can compare a whole sequence
// at once. The ad pointer is ignored, so ads that share a listener cannot be told apart here.
class Listener : public AdNetworkListener
{
public:
    void AdLoaded(AdNetworkAd*) override { notices.push_back("loaded"); }
    void AdFailedToLoad(AdNetworkAd*, const std::string& error) override { notices.push_back("load failed: " + error); }
    void AdPresented(AdNetworkAd*) override { notices.push_back("presented"); }
    void AdFailedToPresent(AdNetworkAd*, const std::string& error) override
    {
        notices.push_back("present failed: " + error);
    }
    void AdImpression(AdNetworkAd*) override { notices.push_back("impression"); }
    void AdClicked(AdNetworkAd*) override { notices.push_back("click"); }
    void AdRewarded(AdNetworkAd*, bool granted) override { notices.push_back(granted ? "reward" : "no reward"); }
    void AdDismissed(AdNetworkAd*) override { notices.push_back("dismissed"); }
    std::vector<std::string> notices;
};

using SimulatedAdTest = StoreFolderTest;

TEST_F(SimulatedAdTest, LoadsFollowTheScriptThenSucceed)
{
    // Each load uses up one entry. The first fails after 2 seconds; the second names no result and
    // therefore succeeds, after 0.1 seconds.
    SimulatedAdNetwork network(AdNetwork::kSecondary,
                               nlohmann::json::parse(R"([{"load": "failed", "error": "No fill", "delay": 2},
                                                         {"delay": 0.1}])"));
    Listener listener;
    auto first = network.CreateAd(AdNetworkAd::kRewarded, "unit", "4242", &listener);
    first->Load();
    // 1.9 seconds is just short of the scripted 2, so nothing may be reported yet; the next 0.2
    // pass the mark.
    Advance(1.9);
    EXPECT_TRUE(listener.notices.empty());
    Advance(0.2);
    EXPECT_EQ(listener.notices, std::vector<std::string>{"load failed: No fill"});
    auto second = network.CreateAd(AdNetworkAd::kRewarded, "unit", "4242", &listener);
    second->Load();
    Advance(0.2);
    EXPECT_EQ(listener.notices.back(), "loaded");
    EXPECT_TRUE(second->IsLoaded());
    // Past the script: loads succeed after the default delay; without an ad unit none does.
    auto third = network.CreateAd(AdNetworkAd::kInterstitial, "", "", &listener);
    third->Load();
    // The small extra carries the clock past the default delay instead of stopping right on it.
    Advance(SimulatedAdNetwork::kDefaultDelay + 0.05);
    EXPECT_EQ(listener.notices.back(), "load failed: No ad unit is configured");
    // Failed loads count as well, including the one without an ad unit.
    EXPECT_EQ(network.GetLoads(), 3);
}

TEST_F(SimulatedAdTest, AShownAdCountsDownRewardsAndClosesOnlyAtTheEnd)
{
    SimulatedAdNetwork network(AdNetwork::kPrimary, nlohmann::json::array());
    Listener listener;
    auto owned = network.CreateAd(AdNetworkAd::kRewarded, "unit", "4242", &listener);
    // CreateAd hands out the general ad type, but GetSheet is reached through SimulatedAd. The
    // cast only borrows; owned keeps the ad alive.
    auto* ad = static_cast<SimulatedAd*>(owned.get());
    std::string why;
    EXPECT_FALSE(ad->CanPresent(&why));
    EXPECT_EQ(why, "The ad is not loaded");
    ad->Load();
    Advance(1.0);
    // The reason is optional: a null pointer may be passed when only the answer matters.
    ASSERT_TRUE(ad->CanPresent(nullptr));
    ad->Present();
    // An ad that is already on show cannot be presented a second time.
    EXPECT_FALSE(ad->CanPresent(&why));
    const SimulatedAdSheet& sheet = ad->GetSheet();
    ASSERT_EQ(PlatformOverlay::Top(), &sheet);
    EXPECT_TRUE(sheet.IsOpaque());
    Advance(0.05);
    EXPECT_EQ(listener.notices, (std::vector<std::string>{"loaded", "presented", "impression"}));
    // The seconds are whole numbers: still 5 after 0.05 seconds, 2 after 3.05, and 0 after 5.05,
    // when the reward is due.
    EXPECT_EQ(sheet.GetSecondsLeft(), 5);

    // No close button while the countdown runs.
    PlatformOverlay::ComposeTop(1334, 750, 2.0f);
    EXPECT_TRUE(sheet.GetButtons().empty());
    Advance(3.0);
    EXPECT_EQ(sheet.GetSecondsLeft(), 2);
    Advance(2.0);
    EXPECT_EQ(sheet.GetSecondsLeft(), 0);
    EXPECT_EQ(listener.notices.back(), "reward");
    // Composed again before the buttons are read, because they belong to the painted sheet and the
    // last painting was made during the countdown.
    PlatformOverlay::ComposeTop(1334, 750, 2.0f);
    ASSERT_EQ(sheet.GetButtons().size(), 1u);
    // A copy, so the position stays usable for the release whatever the sheet does with its
    // buttons in between.
    const PlatformOverlay::Button close = sheet.GetButtons()[0];
    // Touch takes 0 for the press and 2 for the release, here both in the middle of the button.
    PlatformOverlay::Touch(0, close.x + close.width / 2, close.y + close.height / 2);
    PlatformOverlay::Touch(2, close.x + close.width / 2, close.y + close.height / 2);
    // The sheet is gone as soon as the button is released; the listener's notice is checked after
    // the loop has run.
    EXPECT_EQ(PlatformOverlay::Top(), nullptr);
    Advance(0.05);
    EXPECT_EQ(listener.notices.back(), "dismissed");
}

TEST_F(SimulatedAdTest, AScriptedPresentationFailure)
{
    // The entry says nothing about loading, so the load succeeds and only the presentation fails.
    SimulatedAdNetwork network(AdNetwork::kPrimary,
                               nlohmann::json::parse(R"([{"present": "failed", "present_error": "busy", "reward": false}])"));
    Listener listener;
    auto ad = network.CreateAd(AdNetworkAd::kRewarded, "unit", "4242", &listener);
    ad->Load();
    Advance(1.0);
    ad->Present();
    Advance(0.05);
    // Neither "presented" nor "impression" may appear, and no sheet may be left on top.
    EXPECT_EQ(listener.notices, (std::vector<std::string>{"loaded", "present failed: busy"}));
    EXPECT_EQ(PlatformOverlay::Top(), nullptr);
}

// The sheets as the view draws them over the engine's frame (here a field of points), on the
// default phone (1334 x 750 at 2x) and a tablet at 1x.
class SheetPictures : public StoreFolderTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Paints a background, lets the drawer put the open sheet over it and returns the pixels. They
    // are read before the surface is destroyed.
    std::vector<uint8_t> Draw(int width, int height, float unit)
    {
        HeadlessSurface surface;
        // EXPECT and not ASSERT, because a googletest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(surface.Create(width, height)) << surface.Error();
        surface.MakeCurrent();
        surface.Bind();
        glViewport(0, 0, width, height);
        // The scissor box limits glClear too, so it has to be off for the background to cover the
        // whole surface.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0x1F / 255.0f, 0x4D / 255.0f, 0x3A / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Ivory and burgundy points, so that what shows through the dimmed part can be judged.
        glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < 12; ++i) {
            // Twelve bars with gaps about as wide as the bars. At 1334 x 750 the first starts at x
            // 27 and is 55 wide, the second starts at 138; all are 250 high from y 93.
            glScissor(i * width / 12 + width / 48, height / 8, width / 24, height / 3);
            const bool ivory = i % 2 == 0;
            glClearColor(ivory ? 0xE8 / 255.0f : 0x8C / 255.0f, ivory ? 0xDC / 255.0f : 0x2F / 255.0f,
                         ivory ? 0xC0 / 255.0f : 0x2F / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Switched off again so that the box of the last bar is not left clipping what the drawer
        // paints.
        glDisable(GL_SCISSOR_TEST);
        PlatformOverlayDrawer drawer;
        drawer.Draw(width, height, unit);
        std::vector<uint8_t> pixels = surface.ReadPixels();
        surface.Destroy();
        return pixels;
    }
};

TEST_P(SheetPictures, BothSheetsAsThePlayerSeesThem)
{
    const bool tablet = GetParam();
    const int width = tablet ? 1024 : 1334;
    const int height = tablet ? 768 : 750;
    // On the phone 750 / 320 gives 2.34375 pixels to a unit, which makes the screen 320 units
    // high; on the tablet a unit is one pixel.
    const float unit = tablet ? 1.0f : 750.0f / 320.0f;
    const std::string device = tablet ? "tablet" : "phone";

    // There is no payment script, so the payment brings up the sheet and waits there for an
    // answer.
    SimulatedStore store(nlohmann::json::parse(R"({"products": [{"identifier": "com.orvane.vlm.item_14",
        "price": 1.99, "currency": "EUR", "locale": "de_DE"}]})"),
                         Path(SimulatedStore::kStateFile));
    store.AddPayment("com.orvane.vlm.item_14");
    Advance(0.2);
    ASSERT_TRUE(store.GetSheet().IsShown());
    EXPECT_TRUE(MatchesReference(Draw(width, height, unit), width, height, "Platform/Store", "purchase_" + device, 3, 40));

    SimulatedAdNetwork network(AdNetwork::kSecondary, nlohmann::json::array());
    Listener listener;
    auto ad = network.CreateAd(AdNetworkAd::kRewarded, "unit", "4242", &listener);
    ad->Load();
    Advance(1.0);
    // The purchase sheet was never answered and is still open, so the ad is presented on top of
    // it.
    ad->Present();
    // 2.05 seconds into the countdown, well between two changes of the number, so that small
    // differences in timing do not alter the picture.
    Advance(2.05);
    EXPECT_TRUE(MatchesReference(Draw(width, height, unit), width, height, "Platform/Store", "ad_countdown_" + device, 3,
                                 40));
    // 5.05 seconds in all: the countdown has ended and the close button is there.
    Advance(3.0);
    EXPECT_TRUE(MatchesReference(Draw(width, height, unit), width, height, "Platform/Store", "ad_close_" + device, 3,
                                 40));
}

// false runs as the phone and true as the tablet. Inside the test the same flag picks the size and
// the ending of the reference names.
INSTANTIATE_TEST_SUITE_P(Devices, SheetPictures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
