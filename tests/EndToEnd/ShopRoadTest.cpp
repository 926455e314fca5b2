// The shop's road in the whole program, as a player takes it by mouse: the development
// configuration signed in at the fake game server, the menu's shop button, the shop, the gold
// pack's button, "Buy" on the simulated store's sheet, and the purchase record done with one
// receipt at the server. Then the same road in a program killed (SIGKILL) right after "Buy" while
// its report is on the wire, and a second start on the same folders: the receipt is sent again and
// nothing is doubled.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "GLViewController.h"
#include "KeychainWrapper.h"
#include "CommerceSteps.h"
#include "PlatformOverlay.h"
#include "PurchaseDesk.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNGUIManager.h"
#include "QNGreenButton.h"
#include "QNMenuButtonSet.h"
#include "QNMenuScreen.h"
#include "QNNetworkClient.h"
#include "QNScreenFactory.h"
#include "QNServerManager.h"
#include "QNSettings.h"
#include "QNShopScreen.h"
#include "QNStoreProcessor.h"
#include "SimulatedStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {

constexpr int32_t kPack = 4;  // item 18, the pack the desk's store data offers

// How far a road goes, and who answers the server's side.
enum class Leg
{
    Buy,        // to the record done; the road serves the desk itself
    UpToBuy,    // to the press on "Buy"; another process serves the desk
    Reconnect,  // a fresh start on the same folders, to the record done; the road serves
};

class ShopRoad : public CommerceSteps
{
public:
    ShopRoad(AppDelegate& app, const std::string& folder, int port, PurchaseDesk* desk, Leg leg)
        : CommerceSteps(app, folder, desk), _folder(folder), _port(port), _leg(leg)
    {
    }

private:
    bool Walk() override
    {
        Comment("the game server of this run");
        const std::string downloads = _folder + "/data/Downloads";
        std::filesystem::create_directories(downloads);
        std::ofstream(downloads + "/hosts.xml") << "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\"" << _port
                                                 << "\"/></hosts>";
        g_QNSettings->LoadDocument(_QNSettings::kHosts, 3);

        Comment("a fresh data folder's sign-in panel signs in with the stored identity");
        if (!WaitScreen(kScreenMenu) || !Serving([] { return g_QNNetworkClient->HasSession(); }, "the sign-in") ||
            !Serving([] { return !g_QNGUIManager->GetAuthorization(); }, "the panel to go") ||
            !Serving([] { return g_QNStoreProcessor->AreProductsLoaded(); }, "the store's prices"))
            return false;
        if (_leg == Leg::Reconnect)
            return Serving([] { return Done(); }, "the record sent again and acknowledged");

        Comment("the menu's shop button; the shop shows once the server's store data came");
        Frames(30);
        if (!Tap(GetMenuScreen()->GetButtonSet()->GetShopButton(), "the shop button") ||
            !Serving([] { return g_QNGUIManager->_currentKind == kScreenShop && !g_QNGUIManager->_switching; },
                     "the shop"))
            return false;
        Frames(30);

        Comment("the pack's price button, then Buy on the store's sheet");
        auto* shop = dynamic_cast<_QNShopScreen*>(g_QNGUIManager->GetScreen());
        _QNGUIComponent* cell = shop != nullptr ? shop->FindCell(kPack) : nullptr;
        if (cell == nullptr)
            return Fail("the shop shows no cell of the pack");
        if (!Tap(cell->FindSubviewByTag(_QNShopScreen::kButtonTag), "the pack's button") ||
            !Serving([] { return dynamic_cast<SimulatedPurchaseSheet*>(PlatformOverlay::Top()) != nullptr; },
                     "the simulated purchase sheet"))
            return false;
        Frames(10);
        if (!TapSheetButton(SimulatedPurchaseSheet::kBuy))
            return false;
        if (_leg == Leg::UpToBuy)
        {
            // The other process kills this one once the paid record's report reaches it.
            Frames(60 * 60);
            return Fail("not killed");
        }
        return Serving([] { return Done(); }, "the acknowledged record");
    }

    std::string _folder;
    int _port;
    Leg _leg;
};

class ShopRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* parent = getenv("VELMORA_SHOP_ROAD_HOME"))
        {
            home = parent;  // the program started by the killed road's test, on its folders
            child = true;
        }
        else
        {
            std::string pattern = ::testing::TempDir() + "/velmora_shop_XXXXXX";
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            home = pattern;
        }
        setenv("HOME", home.c_str(), 1);
        setenv("VELMORA_DATA_DIR", (home + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (home + "/cache").c_str(), 1);
        setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        KeychainWrapper::Reset();
        std::filesystem::create_directories(home + "/data");
        // No payment decided in advance: the sheet waits for the player's Buy.
        std::ofstream(home + "/data/dev_commerce.json")
            << R"({"products": [{"identifier": "com.orvane.vlm.item_18", "price": 19.99, "currency": "EUR", "locale": "de_DE"}]})";
        StoreDeviceId("0123456789abcdef-0123-4567-89ab-cdef");
    }
    void TearDown() override
    {
        for (const char* name : {"VELMORA_DATA_DIR", "VELMORA_CACHE_DIR", "VELMORA_KEYCHAIN_DIR"})
            unsetenv(name);
        KeychainWrapper::Reset();
        std::error_code ignored;
        if (!child)
            std::filesystem::remove_all(home, ignored);
    }

    // The whole program, headless, driven by the road; its exit status.
    int Run(PurchaseDesk* desk, Leg leg, std::string& failure) { return RunOn(server.Port(), desk, leg, failure); }
    int RunOn(int port, PurchaseDesk* desk, Leg leg, std::string& failure)
    {
        RegisterGameScreens([] {
            if (g_QNCore)
                g_QNCore->ArmFinishInit();
        });
        AppDelegate app;
        ShopRoad road(app, home, port, desk, leg);
        AppDelegate::Options options;
        options.headless = true;
        options.seeded = true;
        options.seed = 7;
        options.dev = true;
        options.driver = &road;
        options.device = "phone";
        options.scale = 1;
        const int status = app.Run(options, &_QNCoreRoot::Create);
        failure = road.Failure();
        return status;
    }

    static bool IsPaidReport(const Bytes& frame)
    {
        FrameReader read(frame, true);
        if (read.Type() != 90 || read.Bool() || read.Int() < 1)
            return false;
        read.Int();
        return read.Byte() == 1;
    }

    std::string home;
    bool child = false;
    FakeGameServer server;
    PurchaseDesk desk{server};
};

TEST_F(ShopRoadTest, TheMenusShopButtonToAPaidPackByMouse)
{
    std::string failure;
    EXPECT_EQ(Run(&desk, Leg::Buy, failure), 0) << failure;
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(desk.book.announcements, 1);
    ASSERT_EQ(desk.book.paid.size(), 1u);
    EXPECT_EQ(desk.book.acknowledged.size(), 1u);
    EXPECT_EQ(desk.book.reportsWithReceipt, 1);
    EXPECT_FALSE(desk.book.paid.begin()->second.receipt.empty());
}

// The first program of the killed road, run by the test below in a process of its own (started
// from this program with the port and folder it gives); not a test by itself.
TEST_F(ShopRoadTest, DISABLED_ProgramUpToBuy)
{
    const char* port = getenv("VELMORA_SHOP_ROAD_PORT");
    ASSERT_NE(port, nullptr);
    std::string failure;
    RunOn(std::atoi(port), nullptr, Leg::UpToBuy, failure);
    FAIL() << failure;
}

TEST_F(ShopRoadTest, KilledAfterBuyTheNextStartSendsTheReceiptAgainAndNothingIsDoubled)
{
    // The first program in a process of its own, on this test's folders; this one plays the server
    // until the paid record's report arrives, leaves it unanswered and kills the program.
    setenv("VELMORA_SHOP_ROAD_PORT", std::to_string(server.Port()).c_str(), 1);
    setenv("VELMORA_SHOP_ROAD_HOME", home.c_str(), 1);
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=ShopRoadTest.DISABLED_ProgramUpToBuy",
                          "--gtest_also_run_disabled_tests", nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    unsetenv("VELMORA_SHOP_ROAD_PORT");
    unsetenv("VELMORA_SHOP_ROAD_HOME");
    bool killed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!killed && std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        killed = desk.Serve(IsPaidReport, 5);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << "the paid record's report never came";
    EXPECT_EQ(desk.book.acknowledged.size(), 0u);

    std::string failure;
    EXPECT_EQ(Run(&desk, Leg::Reconnect, failure), 0) << failure;
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(desk.book.announcements, 1);
    ASSERT_EQ(desk.book.paid.size(), 1u);
    EXPECT_EQ(desk.book.acknowledged.size(), 1u);
    EXPECT_GE(desk.book.reportsWithReceipt, 1);
    EXPECT_EQ(desk.book.doubledPayments, 0);
    EXPECT_EQ(desk.book.unknownRecords, 0);
}

}  // namespace
