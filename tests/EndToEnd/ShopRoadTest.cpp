// The shop's road in the whole program, as a player takes it by mouse: the development
// configuration signed in at the fake game server, the menu's shop button, the shop, the gold
// pack's button, "Buy" on the simulated store's sheet, and the purchase record done with one
// receipt at the server. Then the same road in a program killed (SIGKILL) right after "Buy" while
// its report is on the wire, and a second start on the same folders: the receipt is sent again and
// nothing is doubled. Last, the road written in this process is played again by the real program in
// a window of a virtual X server, by xdotool, against a fake server of its own.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "GLViewController.h"
#include "KeychainWrapper.h"
#include "LoopbackAssets.h"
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
#include "XdotoolRoad.h"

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
#include <thread>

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
        // The waits for the server are sync points of the script too, so a program in a window,
        // whose answers come at a pace of their own, plays it again.
        if (!WaitReady("menu"))
            return false;

        Comment("the menu's shop button; the shop shows once the server's store data came");
        Frames(30);
        if (!Tap(GetMenuScreen()->GetButtonSet()->GetShopButton(), "the shop button") ||
            !Serving([] { return g_QNGUIManager->_currentKind == kScreenShop && !g_QNGUIManager->_switching; },
                     "the shop") ||
            !WaitScreen(kScreenShop))
            return false;
        Frames(30);

        Comment("the pack's price button, then Buy on the store's sheet");
        auto* shop = dynamic_cast<_QNShopScreen*>(g_QNGUIManager->GetScreen());
        _QNGUIComponent* cell = shop != nullptr ? shop->FindCell(kPack) : nullptr;
        if (cell == nullptr)
            return Fail("the shop shows no cell of the pack");
        if (!Tap(cell->FindSubviewByTag(_QNShopScreen::kButtonTag), "the pack's button") ||
            !Serving([] { return dynamic_cast<SimulatedPurchaseSheet*>(PlatformOverlay::Top()) != nullptr; },
                     "the simulated purchase sheet") ||
            !WaitReady("sheet=Buy"))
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
        if (!Serving([] { return Done(); }, "the acknowledged record") || !WaitReady("purchased"))
            return false;
        Frames(10);
        return true;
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
        Furnish(home);
    }
    // The folders of a program at home in `folder`, named in this process's environment, with the
    // store's developer file and the stored device id.
    static void Furnish(const std::string& folder)
    {
        setenv("HOME", folder.c_str(), 1);
        setenv("VELMORA_DATA_DIR", (folder + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (folder + "/cache").c_str(), 1);
        setenv("VELMORA_KEYCHAIN_DIR", (folder + "/keychain").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        KeychainWrapper::Reset();
        std::filesystem::create_directories(folder + "/data");
        // No payment decided in advance: the sheet waits for the player's Buy.
        std::ofstream(folder + "/data/dev_commerce.json")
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
    int RunOn(int port, PurchaseDesk* desk, Leg leg, std::string& failure, std::string* script = nullptr)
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
        if (script != nullptr)
            *script = road.Script();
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

// The road to the paid pack written in this process, then played by the real program in a window:
// xdotool brings every press and release the program announces, the sheet's Buy among them.
TEST_F(ShopRoadTest, InAWindowByXdotoolTheShopButtonToAPaidPack)
{
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    std::string failure, script;
    ASSERT_EQ(RunOn(server.Port(), &desk, Leg::Buy, failure, &script), 0) << failure;
    ASSERT_TRUE(failure.empty()) << failure;

    // A fresh home and a server of its own, so the book counts only the window's purchase.
    const std::string window = home + "/window";
    const std::string work = window + "/run";
    std::filesystem::create_directories(work);
    Furnish(window);
    FakeGameServer windowServer;
    PurchaseDesk windowDesk{windowServer};
    // The hosts document the program reads at its start: the packaged one, moved to loopback.
    std::filesystem::create_directories(window + "/assets");
    const std::string assets = LoopbackAssets(window + "/assets", windowServer.Port());
    std::ofstream(work + "/shop.script")
        << "# Written by ShopRoadTest.InAWindowByXdotoolTheShopButtonToAPaidPack (seed 7)\n" << script;

    XvfbDisplay display;
    ASSERT_TRUE(display.Start(work)) << "Xvfb did not start: " << Contents(work + "/xvfb.txt");
    Child program;
    ASSERT_TRUE(program.Start({VELMORA_PROGRAM, "--dev", "--device", "phone", "--scale", "1", "--seed", "7", "--script",
                               work + "/shop.script"},
                              {"DISPLAY=" + display.Name(), "VELMORA_ASSET_DIR=" + assets, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                               "SDL_VIDEODRIVER=x11"},
                              work, work + "/out.txt"));
    AnnouncedStepsPlayer player(display.Name(), work + "/out.txt", script);
    // A bound for a stuck run only: the program goes at its own pace, every step waits for it.
    const auto started = std::chrono::steady_clock::now();
    int status = -1;
    while ((status = program.Poll()) < 0 && player() && std::chrono::steady_clock::now() - started < std::chrono::minutes(10))
    {
        windowDesk.Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(player.Failure().empty()) << player.Failure();
    // The script's last sync point is the record done, so a clean exit says the program saw it.
    EXPECT_EQ(status, 0) << "steps played: " << player.Played() << "\n" << Contents(work + "/out.txt");
    EXPECT_EQ(windowDesk.book.announcements, 1);
    ASSERT_EQ(windowDesk.book.paid.size(), 1u);
    EXPECT_EQ(windowDesk.book.acknowledged.size(), 1u);
    EXPECT_EQ(windowDesk.book.reportsWithReceipt, 1);
    EXPECT_FALSE(windowDesk.book.paid.begin()->second.receipt.empty());
}

}  // namespace
