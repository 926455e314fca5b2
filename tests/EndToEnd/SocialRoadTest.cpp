// The microblog sign-in of the whole program in this process: its hosts on a loopback TLS server
// (the test's settings and certificate authority), its game server the test's. Signed in as Ann,
// the account tab's microblog button prints the authenticate address (a headless run opens no
// browser); a second start of the real program with the callback link hands it to this game, which
// signs in to the network and links it; the menu shows again.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "LoopbackHttpsServer.h"
#include "QNGUIManager.h"
#include "QNGUIScroll.h"
#include "QNLoading.h"
#include "QNLinkAccount.h"
#include "QNMenuButtonSet.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNOptions.h"
#include "RoadGameServer.h"
#include "TrainingRoad.h"
#include "TwoPrograms.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";
constexpr const char* kCallback = "velmora://?oauth_token=RT42&oauth_verifier=V7";

class SocialRoad : public TrainingRoad
{
public:
    SocialRoad(AppDelegate& app, std::string home, FakeGameServer& server, std::string runtime)
        : TrainingRoad(app, home), _home(std::move(home)), _runtime(std::move(runtime)), _server(server)
    {
    }

    std::vector<Bytes> links;  // bodies of the client's packets 15
    int secondStart = -1;

private:
    bool Walk() override
    {
        Comment("signed in on the test's server as Ann; the settings' account tab");
        StoreDeviceId(kDeviceId);
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !WaitUntil([] { return !g_QNGUIManager->IsAuthorizationShown(); }, "the panel to go") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu"))
            return false;
        Frames(60);
        _QNMenuScreen* menu = GetMenuScreen();
        if (!Tap(menu->GetButtonSet()->GetSettingsButton(), "the settings button") ||
            !WaitUntil([] { return Options() != nullptr; }, "the options window"))
            return false;
        Frames(30);
        if (!Tap(Options()->GetTab(_QNOptions::kTabAccount), "the account tab"))
            return false;
        Frames(30);
        _QNLinkAccount* panel = Options()->GetLinkAccount();
        if (!panel || !ScrollTo(panel, panel->GetSocialButton(3)))
            return false;

        Comment("the microblog button: its authenticate address is printed (a headless run opens no browser)");
        if (!Tap(panel->GetSocialButton(3), "the microblog button") ||
            !WaitUntil([this] { return Printed().find("/oauth/authenticate?oauth_token=RT42") != std::string::npos; },
                       "the authenticate address"))
            return false;

        Comment("the browser's callback: the program started again with the link hands it over and ends");
        Child second;
        if (!second.Start({VELMORA_PROGRAM, kCallback},
                          {"HOME=" + _home, "XDG_RUNTIME_DIR=" + _runtime, "XDG_DATA_HOME=", "VELMORA_DATA_DIR=",
                           "ALSOFT_DRIVERS=null"},
                          _home, _home + "/second.txt"))
            return Fail("the second start did not start");
        if (!WaitUntil([&second] { return second.Poll() >= 0; }, "the second start to end"))
            return false;
        secondStart = second.Poll();

        Comment("signed in to the network: its user id goes to the server, which links it");
        if (!WaitUntil([this] { return !links.empty(); }, "the link request") ||
            !WaitUntil([] { const _QNMyPlayer* p = Player(); return p && p->GetLinkedAccount(3); }, "the linked account") ||
            !WaitUntil([] { return !g_QNGUIManager->GetBusyOverlay() || !g_QNGUIManager->GetBusyOverlay()->_visible; },
                       "the busy overlay to go"))
            return false;
        Frames(60);
        Key("escape");
        if (!WaitUntil([] { return Options() == nullptr; }, "the window to close") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu again"))
            return false;
        Frames(30);
        return true;
    }

    // Drags the account page up until the component is on screen.
    bool ScrollTo(_QNLinkAccount* panel, _QNGUIComponent* component)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            float x = 0, y = 0;
            Centre(component, x, y);
            if (component->TakesPartInInput() && y > 40.0f && y < _QNGUIComponent::ScreenHeight() - 40.0f)
                return true;
            const float* bounds = panel->GetScroll()->GetBounds();
            const float px = bounds[0] + 6.0f;
            const float from = bounds[1] + bounds[3] * 0.8f;
            Drag(px, from, px, from - bounds[3] * 0.5f, 12, 10);
            Frames(40);
        }
        return Fail("the microblog link stays out of sight");
    }

    static _QNOptions* Options() { return dynamic_cast<_QNOptions*>(g_QNGUIManager->FindWindow(kWindowOptions)); }
    static const _QNMyPlayer* Player() { return g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr; }
    // What the program printed so far (its standard output goes to a file of the home).
    std::string Printed() const
    {
        std::fflush(stdout);
        return Contents(_home + "/stdout.txt");
    }

    void AfterFrame() override
    {
        _server.Serve([this](const Bytes& frame, int32_t type) {
            switch (type)
            {
            case 1023:
                _server.Send(1024, RecordBody().String(kDeviceId).Bool(true));
                break;
            case 1:
                _server.Send(2, LoginBody());
                break;
            case 17:
                _server.Send(18, RecordBody().String("").String("").String("").String("").String("").Bool(false).Bool(false));
                break;
            case 15:
                links.emplace_back(frame.begin() + 12, frame.end());
                _server.Send(16, RecordBody().Byte(3).Byte(3));
                break;
            default:
                break;
            }
        });
    }

    static RecordBody LoginBody()
    {
        RecordBody body;
        body.Int(1).Int(1700000000).Int(42).String("Ann").String("photo1").Byte(3).Byte(12);
        body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        body.Int(0).Byte(1).Int(0).Int(3001).Int(2002).Int(17).Byte(0);
        return body;
    }

    std::string _home;
    std::string _runtime;
    RoadGameServer _server;
};

// The packaged packs with a "hosts.xml" of the test's own.
std::string AssetsWithHosts(int gamePort, const std::string& folder, const std::string& moreHosts)
{
    const char* packaged = std::getenv("VELMORA_ASSET_DIR");
    if (packaged == nullptr)
        throw std::runtime_error("VELMORA_ASSET_DIR is not set");
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(packaged))
        if (entry.path().filename() != "hosts.xml")
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(folder) / entry.path().filename());
    std::ofstream(folder + "/hosts.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hosts>\n"
                                            "    <host name=\"GameServer\" host=\"127.0.0.1\" port=\""
                                         << gamePort << "\" />\n"
                                         << moreHosts << "</hosts>\n";
    return folder;
}

}  // namespace

TEST(SocialRoad, TheMicroblogButtonSignsInThroughASecondStartAndLinksTheNetwork)
{
    LoopbackHttpsServer hosts;
    ASSERT_TRUE(hosts.Ok());
    hosts.Serve("/oauth/request_token", "oauth_token=RT42&oauth_token_secret=S&oauth_callback_confirmed=true");
    hosts.Serve("/oauth/access_token", "oauth_token=AT&oauth_token_secret=ATS");
    hosts.Serve("/1.1/account/verify_credentials.json", R"({"screen_name":"","name":"Bob","id_str":"7"})");

    const std::string home = FreshHome("social");
    const std::string runtime = home + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    FakeGameServer server;
    // The packaged packs with the test's hosts: its game server and the microblog on loopback TLS.
    const std::string assets = AssetsWithHosts(server.Port(), home + "/assets",
                                         "    <host name=\"SocialMicroblog\" api=\"" + hosts.Host() +
                                             "\" key=\"CK123\" secret=\"CS456\" />\n");
    setenv("VELMORA_ASSET_DIR", assets.c_str(), 1);
    setenv("VELMORA_CA_FILE", hosts.CertificateFile().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    AppDelegate app;
    SocialRoad road(app, home, server, runtime);
    std::fflush(stdout);
    const int savedOut = dup(1);
    const int out = open((home + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    dup2(out, 1);
    const int status = RunInProcess(app, road, home, 1);
    std::fflush(stdout);
    dup2(savedOut, 1);
    close(out);
    close(savedOut);
    const std::string printed = Contents(home + "/stdout.txt");
    EXPECT_EQ(status, 0) << road.Failure();
    ASSERT_TRUE(road.Failure().empty()) << road.Failure() << "\n" << printed;
    EXPECT_EQ(road.secondStart, 0) << Contents(home + "/second.txt");
    // The link told the server the network and its user id only.
    EXPECT_EQ(road.links, (std::vector<Bytes>{{0x02, 0x03, 0x01, 0x00, 0x00, 0x00, '7'}}));
    // No secret of the sign-in reached the output.
    for (const char* secret : {"CS456", "ATS", "V7"})
        EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
