// A purchase and a rewarded video in the whole program, in this process, as a player meets them:
// the development configuration, signed in at the fake game server, a purchase the server accepts
// paid by pressing "Buy" on the simulated store's sheet until the server acknowledges its record,
// and a video of the simulated secondary network closed after its countdown, its reward claimed.
// The shop that starts both is not built yet: the steps it would take are taken here.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "KeychainWrapper.h"
#include "PlatformOverlay.h"
#include "PurchaseDesk.h"
#include "QNAdvertisement.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNFileManager.h"
#include "QNGUIManager.h"
#include "QNNetworkClient.h"
#include "QNServerManager.h"
#include "QNSettings.h"
#include "QNStoreProcessor.h"
#include "SimulatedAdNetwork.h"
#include "SimulatedStore.h"
#include "ScriptWriter.h"
#include "QNScreenFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int32_t kPack = 4;

// Walk() is the script, run as the app's driver. It stops at the first step that fails, and the
// test reads the outcome from Failure() and from the desk's book. The desk answers only inside
// Serving(), so a wait that depends on a purchase or a reward has to go through it.
class CommerceRoad : public ScriptWriter
{
public:
    CommerceRoad(AppDelegate& app, const std::string& folder, FakeGameServer& server)
        : ScriptWriter(app, folder), _folder(folder), _server(server), _desk(server)
    {
    }
    const PurchaseDesk::Book& Book() const { return _desk.book; }

private:
    bool Walk() override
    {
        Comment("the game server of this run");
        const std::string downloads = _folder + "/data/Downloads";
        std::filesystem::create_directories(downloads);
        // The port is known only once the fake server exists, so the hosts file is written at run
        // time. The temporary stream closes at the end of the statement, which puts the whole file
        // on disk before LoadDocument() is called.
        std::ofstream(downloads + "/hosts.xml") << "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\""
                                                 << _server.Port() << "\"/></hosts>";
        g_QNSettings->LoadDocument(_QNSettings::kHosts, 3);

        Comment("the stored identity signs in at the start");
        if (!WaitScreen(kScreenMenu) ||
            !Serving([] { return g_QNNetworkClient->HasSession(); }, "the sign-in") ||
            !Serving([] { return g_QNStoreProcessor->AreProductsLoaded(); }, "the store's prices"))
            return false;

        Comment("the shop's purchase of the pack: store data, the announcement, the server's acceptance");
        // Looked up only after AreProductsLoaded() held above. The later wait captures the pointer
        // by value and asks the same product until it becomes purchasable.
        _QNStoreProduct* pack = g_QNStoreProcessor->FindProductById(kPack);
        g_QNStoreProcessor->RequestStoreData();
        if (!Serving([pack] { return pack->IsPurchasable(); }, "the store data"))
            return false;
        g_QNStoreProcessor->AnnouncePurchase(pack);
        // With no overlay, or one of another type, the cast gives null, which counts as "not yet"
        // and keeps the wait going.
        if (!Serving([] { return dynamic_cast<SimulatedPurchaseSheet*>(PlatformOverlay::Top()) != nullptr; },
                     "the simulated purchase sheet"))
            return false;
        // TapSheetButton() looks for the button once and fails at once if it is missing, so the
        // sheet gets some frames first.
        Frames(10);
        if (!TapSheetButton(SimulatedPurchaseSheet::kBuy))
            return false;
        // Both sides must agree: the desk has booked one acknowledgement and the client's own
        // record is paid and done. Either may come first, so neither alone ends the wait.
        if (!Serving([this] { return _desk.book.acknowledged.size() == 1 && Done(); }, "the acknowledged record"))
            return false;

        Comment("a rewarded video, watched to its end and closed");
        g_QNAdvertisement->ShowRewardedVideo();
        if (!Serving([] { return dynamic_cast<SimulatedAdSheet*>(PlatformOverlay::Top()) != nullptr; }, "the ad"))
            return false;
        // Seeing the engine inactive here gives the last wait its meaning: IsActive() there then
        // shows a return from rest, not an engine that never paused.
        if (!Serving([] { return !g_QNCore->IsActive(); }, "the engine to rest under the ad"))
            return false;
        if (!Serving(
                [] {
                    // The top sheet is fetched anew at each poll rather than kept from the earlier
                    // wait. If it is gone, the countdown does not count as ended.
                    auto* sheet = dynamic_cast<SimulatedAdSheet*>(PlatformOverlay::Top());
                    return sheet != nullptr && sheet->GetSecondsLeft() == 0;
                },
                "the end of the countdown"))
            return false;
        Frames(2);
        if (!TapSheetButton(SimulatedAdSheet::kClose))
            return false;
        return Serving([this] { return _desk.book.rewardClaims == 1 && g_QNCore->IsActive(); }, "the claimed reward");
    }

    static bool Done()
    {
        for (const auto& record : g_QNServerManager->GetTransactions())
            if (record->state == _QNTransaction::kPaid && record->done)
                return true;
        return false;
    }

    // Frames until the condition holds, the fake server answering between them.
    bool Serving(const std::function<bool()>& condition, const std::string& what)
    {
        return WaitUntil(
            [&] {
                // Served before the condition is tested, so an answer booked in this poll is
                // already visible to it.
                _desk.Serve();
                return condition();
            },
            what);
    }

    // A press and release by mouse on the sheet's button, where the sheet painted it.
    bool TapSheetButton(const std::string& caption)
    {
        PlatformOverlay* sheet = PlatformOverlay::Top();
        if (sheet == nullptr)
            return Fail("no sheet for " + caption);
        for (const PlatformOverlay::Button& button : sheet->GetButtons()) {
            if (button.caption != caption)
                continue;
            // Frame pixels to the logical points the script's mouse takes.
            const float unit = float(MainViewController->PixelHeight()) / _QNGUIComponent::ScreenHeight();
            // Aims at the button's centre. With a frame 1334 pixels high and a screen height of
            // 667, unit is 2, so a button at x 100 and 200 wide is tapped at (100 + 100) / 2 = 100
            // points. The one unit, taken from the height, serves both axes.
            Tap((button.x + button.width / 2.0f) / unit, (button.y + button.height / 2.0f) / unit);
            return true;
        }
        return Fail("the sheet shows no " + caption);
    }

    std::string _folder;
    // Not owned: the server must outlive the road, so the test declares it first.
    FakeGameServer& _server;
    PurchaseDesk _desk;
};

std::string FreshHome()
{
    // mkdtemp() replaces the six X's in the string's own buffer, so the same string afterwards
    // holds the real path.
    std::string pattern = ::testing::TempDir() + "/velmora_commerce_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

TEST(CommerceRoad, APurchaseAndARewardedVideoByMouse)
{
    const std::string home = FreshHome();
    // The home, data, cache and keychain locations all move into the fresh folder before the app
    // is created, which keeps the run apart from the user's own files.
    setenv("HOME", home.c_str(), 1);
    setenv("VELMORA_DATA_DIR", (home + "/data").c_str(), 1);
    setenv("VELMORA_CACHE_DIR", (home + "/cache").c_str(), 1);
    setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
    // OpenAL Soft's null backend needs no sound device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    KeychainWrapper::Reset();
    // An ofstream does not create missing folders, and a failed open would pass silently here.
    std::filesystem::create_directories(home + "/data");
    std::ofstream(home + "/data/dev_commerce.json")
        << R"({"products": [{"identifier": "com.orvane.vlm.item_18", "price": 19.99, "currency": "EUR", "locale": "de_DE"}]})";
    std::ofstream(home + "/data/user_defaults.json") << R"({"ADSYSTEM": "YANDEX"})";
    StoreDeviceId("0123456789abcdef-0123-4567-89ab-cdef");

    FakeGameServer server;
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate app;
    CommerceRoad road(app, home, server);
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = 7;
    options.dev = true;
    options.driver = &road;
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << road.Failure();
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();

    const PurchaseDesk::Book& book = road.Book();
    EXPECT_EQ(book.announcements, 1);
    // ASSERT, since begin() is dereferenced below and an empty map has no first element.
    ASSERT_EQ(book.paid.size(), 1u);
    EXPECT_EQ(book.acknowledged.size(), 1u);
    EXPECT_FALSE(book.paid.begin()->second.receipt.empty());
    EXPECT_EQ(book.rewardClaims, 1);

    // Later tests in this process must not inherit paths into a folder that is about to be
    // deleted.
    for (const char* name : {"VELMORA_DATA_DIR", "VELMORA_CACHE_DIR", "VELMORA_KEYCHAIN_DIR"})
        unsetenv(name);
    KeychainWrapper::Reset();
    // With an error code remove_all() reports a failure instead of throwing, so leftover files do
    // not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

}  // namespace
