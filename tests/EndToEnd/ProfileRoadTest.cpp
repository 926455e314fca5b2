// The whole program in this process, signed in on the fake game server that the test runs beside
// it, started with an invitation link: the link's key reaches the server once signed in, and the
// menu's profile panel is opened by mouse, asks for the player's profile and opens the online
// statistics.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "RoadGameServer.h"
#include "QNFileManager.h"
#include "QNGUIManager.h"
#include "QNGreenButton.h"
#include "QNMenuProfile.h"
#include "QNMenuScreen.h"
#include "QNNetworkClient.h"
#include "QNSettings.h"
#include "QNSharingManager.h"
#include "TrainingRoad.h"
#include "TwoPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class ProfileRoad : public ServedRoad
{
public:
    using ServedRoad::ServedRoad;

    std::vector<int32_t> typesSent;   // the client's frames, without the keep-alive
    std::vector<Bytes> keyReports;    // bodies of its packets 115
    std::vector<Bytes> profileAsks;   // bodies of its packets 21

private:
    bool Walk() override
    {
        UseTheTestServer();

        Comment("signed in on the test's server, the link's key goes to it");
        if (!WaitSignedIn() ||
            !WaitUntil([this] { return !keyReports.empty(); }, "the invitation key"))
            return false;
        Frames(60);

        Comment("the profile panel's tab opens it; the name asks for the own profile");
        auto* panel = dynamic_cast<_QNMenuProfile*>(g_QNGUIManager->GetMenuProfile());
        if (!panel)
            return Fail("no profile panel on the menu");
        if (!Shot("profile_collapsed") || !Tap(panel->GetTab(), "the profile tab") ||
            !WaitUntil([panel] { return panel->GetState() == _QNMenuProfile::kExpanded; }, "the panel to open"))
            return false;
        Frames(30);
        if (!Tap(panel->GetNameButton(), "the name") ||
            !WaitUntil([this] { return !profileAsks.empty(); }, "the profile request"))
            return false;
        Frames(30);

        Comment("open again; Statistics opens the online statistics window");
        if (!Tap(panel->GetTab(), "the profile tab") ||
            !WaitUntil([panel] { return panel->GetState() == _QNMenuProfile::kExpanded; }, "the panel to open"))
            return false;
        Frames(30);
        if (!Tap(panel->GetStatisticsButton(), "Statistics") ||
            !WaitUntil([] { return g_QNGUIManager->GetStatistics() != nullptr; }, "the statistics window") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kStatisticsShown; }, "the menu to make room"))
            return false;
        Frames(30);
        return true;
    }

    // The test's game server: sign-in as 42 "Ann"; the rest is recorded.
    void Answer(const Bytes& frame, int32_t type) override
    {
        typesSent.push_back(type);
        if (type == 1)
            _server.Send(2, LoginSuccessBody(1, 42, "Ann"));
        else if (type == 115)
            keyReports.emplace_back(frame.begin() + 12, frame.end());
        else if (type == 21)
            profileAsks.emplace_back(frame.begin() + 12, frame.end());
    }
};

TEST(ProfileRoad, TheLinkKeyReachesTheServerAndThePanelLeadsToProfileAndStatistics)
{
    const std::string home = FreshHome("profile");
    FakeGameServer server;
    AppDelegate app;
    ProfileRoad road(app, home, server);
    // As the desktop hands the link over: the program's argument, kept until the engine starts.
    AppDelegate::SetURLHandler(&_QNSharingManager::OpenURL);
    AppDelegate::Options options;
    std::string error;
    const char* const argv[] = {"velmora", "velmora://addlink?key=ABCDEFGH"};
    ASSERT_TRUE(AppDelegate::ParseArguments(2, argv, options, error)) << error;
    ASSERT_EQ(options.link, "velmora://addlink?key=ABCDEFGH");
    EXPECT_EQ(RunInProcess(app, road, home, 1, options.link), 0) << road.Failure();
    AppDelegate::SetURLHandler(nullptr);
    ASSERT_TRUE(road.Failure().empty()) << road.Failure();

    const Bytes key = {0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x41, 0x42,
                       0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x00};
    EXPECT_EQ(road.keyReports, std::vector<Bytes>{key});
    EXPECT_EQ(road.profileAsks, (std::vector<Bytes>{{0x2A, 0x00, 0x00, 0x00}}));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

// The program itself, headless, started by the desktop with the link as its argument: the key
// reaches the server once the program has signed in.
TEST(ProfileRoad, TheProgramStartedWithALinkSendsItsKeyOnceSignedIn)
{
    FakeGameServer game;
    RoadWorld world("profile_link", game.Port());
    std::ofstream(world.home + "/link.script") << "# signed in, on the menu, then done\nscreen 0 within 300\n"
                                                  "until menu within 300\n60 quit\n";
    Child program;
    ASSERT_TRUE(program.Start({VELMORA_PROGRAM, "--headless", "--device", "phone", "--scale", "1", "--seed", "1",
                               "--script", world.home + "/link.script", "velmora://addlink?key=ABCDEFGH"},
                              {"HOME=" + world.home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "VELMORA_DATA_DIR=",
                               "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null"},
                              world.home, world.home + "/out.txt"));
    RoadGameServer served(game);
    std::vector<Bytes> keyReports;
    int status = -1;
    // A bound for a stuck run only.
    const auto started = std::chrono::steady_clock::now();
    while ((status = program.Poll()) < 0 && std::chrono::steady_clock::now() - started < std::chrono::minutes(10))
    {
        served.Serve([&](const Bytes& frame, int32_t type) {
            if (type == 1)
                served.Send(2, LoginSuccessBody(1, 42, "Ann"));
            else if (type == 115)
                keyReports.emplace_back(frame.begin() + 12, frame.end());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(status, 0) << Contents(world.home + "/out.txt");
    const Bytes key = {0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x41, 0x42,
                       0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x00};
    EXPECT_EQ(keyReports, std::vector<Bytes>{key});
}

}  // namespace
