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

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

// Walk runs the steps in order while AfterFrame plays the server, and the two meet in the recorded
// vectors: a wait in Walk ends once AfterFrame has stored the packet it looks for. The test reads
// the same vectors after the run, so the bodies stay in them.
class ProfileRoad : public TrainingRoad
{
public:
    ProfileRoad(AppDelegate& app, std::string shots, FakeGameServer& server)
        : TrainingRoad(app, std::move(shots)), _server(server), _port(server.Port())
    {
    }

    std::vector<int32_t> typesSent;   // the client's frames, without the keep-alive
    std::vector<Bytes> keyReports;    // bodies of its packets 115
    std::vector<Bytes> profileAsks;   // bodies of its packets 21

private:
    bool Walk() override
    {
        const QNOwnedText downloads = g_QNFileManager->GetDownloadsPath();
        std::filesystem::create_directories(downloads.get());
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before LoadDocument reads it.
        std::ofstream(std::filesystem::path(downloads.get()) / "hosts.xml")
            << "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\"" << _port << "\"/></hosts>";
        g_QNSettings->LoadDocument(_QNSettings::kHosts, _QNFileManager::kLocationDownloads);
        StoreDeviceId(kDeviceId);

        Comment("signed in on the test's server, the link's key goes to it");
        // The waits are chained with ||, so the first that fails ends the walk and the later ones
        // are not tried. The client pointer is tested before its session because it may still be
        // null here.
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !WaitUntil([] { return !g_QNGUIManager->GetAuthorization(); }, "the panel to go") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu") ||
            !WaitUntil([this] { return !keyReports.empty(); }, "the invitation key"))
            return false;
        Frames(60);

        Comment("the profile panel's tab opens it; the name asks for the own profile");
        // The cast gives null for a missing panel as well as for one of another type. The pointer
        // is used until the end of the walk, so the panel must live that long.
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
    void AfterFrame() override
    {
        // Only type 1 gets an answer, so the walk waits for the profile request itself, not for a
        // profile. The first 12 bytes of a frame are skipped to keep the body alone, which needs
        // frames of at least that length.
        _server.Serve([this](const Bytes& frame, int32_t type) {
            typesSent.push_back(type);
            if (type == 1)
                _server.Send(2, LoginSuccessBody(1, 42, "Ann"));
            else if (type == 115)
                keyReports.emplace_back(frame.begin() + 12, frame.end());
            else if (type == 21)
                profileAsks.emplace_back(frame.begin() + 12, frame.end());
        });
    }

    RoadGameServer _server;
    int _port;
};

TEST(ProfileRoad, TheLinkKeyReachesTheServerAndThePanelLeadsToProfileAndStatistics)
{
    const std::string home = FreshHome("profile");
    // Declared before the road that refers to it, so it is destroyed after it.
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
    // EXPECT, not ASSERT: a failed run still goes on to take the handler away, which is static and
    // would outlast this test.
    EXPECT_EQ(RunInProcess(app, road, home, 1, options.link), 0) << road.Failure();
    AppDelegate::SetURLHandler(nullptr);
    ASSERT_TRUE(road.Failure().empty()) << road.Failure();

    // The second four bytes are the key's length, 8, lowest byte first; then come the letters A
    // (0x41) to H (0x48) and a closing zero.
    const Bytes key = {0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x41, 0x42,
                       0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x00};
    // Comparing whole vectors also checks the count: a key sent twice would fail.
    EXPECT_EQ(road.keyReports, std::vector<Bytes>{key});
    // 0x2A is 42, the id given at sign-in, lowest byte first. The extra parentheses keep the macro
    // from splitting its argument at the commas.
    EXPECT_EQ(road.profileAsks, (std::vector<Bytes>{{0x2A, 0x00, 0x00, 0x00}}));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

}  // namespace
