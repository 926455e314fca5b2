// The microblog sign-in of the whole program in this process: its hosts on a loopback TLS server
// (the test's settings and certificate authority), its game server the test's. A microblog button
// prints the authenticate address (a headless run opens no browser); a second start of the real
// program with the callback link hands it to this game, which signs in to the network. From the
// account tab of a signed-in Ann the network is linked; from the sign-in panel of fresh folders the
// game signs in with the network's account. Either way the menu shows again.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "LoopbackHttpsServer.h"
#include "QNAuthorization.h"
#include "QNEmailSignIn.h"
#include "QNGUIManager.h"
#include "QNGUIScroll.h"
#include "QNLoading.h"
#include "QNLinkAccount.h"
#include "QNMenuButtonSet.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNOptions.h"
#include "QNRegistration.h"
#include "QNSocialNetworkManager.h"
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
    // Where the road finds the microblog button.
    enum class From
    {
        kAccountTab,
        kSignInPanel,
    };

    SocialRoad(AppDelegate& app, std::string home, FakeGameServer& server, std::string runtime, From from)
        : TrainingRoad(app, home), _home(std::move(home)), _runtime(std::move(runtime)), _from(from), _server(server)
    {
    }

    std::vector<Bytes> links;    // bodies of the client's packets 15
    std::vector<Bytes> signIns;  // bodies of the client's packets 13
    int secondStart = -1;
    std::string networkUser;  // the microblog's user "id name" and the game's player, once signed in
    std::string player;

private:
    bool Walk() override
    {
        StoreDeviceId(kDeviceId);
        _QNGUIButton* microblog = _from == From::kAccountTab ? AccountTabButton() : SignInPanelButton();
        if (!microblog)
            return false;

        Comment("the microblog button: its authenticate address is printed (a headless run opens no browser)");
        if (!Tap(microblog, "the microblog button") ||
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
        return _from == From::kAccountTab ? Linked() : SignedInWithTheNetwork();
    }

    _QNGUIButton* AccountTabButton()
    {
        Comment("signed in on the test's server as Ann; the settings' account tab");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !WaitUntil([] { return !g_QNGUIManager->IsAuthorizationShown(); }, "the panel to go") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu"))
            return nullptr;
        Frames(60);
        _QNMenuScreen* menu = GetMenuScreen();
        if (!Tap(menu->GetButtonSet()->GetSettingsButton(), "the settings button") ||
            !WaitUntil([] { return Options() != nullptr; }, "the options window"))
            return nullptr;
        Frames(30);
        if (!Tap(Options()->GetTab(_QNOptions::kTabAccount), "the account tab"))
            return nullptr;
        Frames(30);
        _QNLinkAccount* panel = Options()->GetLinkAccount();
        if (!panel || !ScrollTo(panel, panel->GetSocialButton(3)))
            return nullptr;
        return panel->GetSocialButton(3);
    }

    _QNGUIButton* SignInPanelButton()
    {
        Comment("fresh folders: the server knows no account of the device, the registration window shows");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return Registration() && Registration()->GetShownPage() == _QNRegistration::kForm; },
                       "the registration window"))
            return nullptr;
        Frames(60);
        if (!Tap(Registration()->GetLogInButton(), "Log in") ||
            !WaitUntil([] { return Registration() && Registration()->GetShownPage() == _QNRegistration::kLogIn; },
                       "the log-in page"))
            return nullptr;
        Frames(60);
        _QNGUIButton* microblog = Registration()->GetLogIn()->GetSocialButton(3);
        if (!microblog || !microblog->TakesPartInInput())
        {
            Fail("the log-in page shows no microblog button");
            return nullptr;
        }
        return microblog;
    }

    bool Linked()
    {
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

    bool SignedInWithTheNetwork()
    {
        Comment("signed in to the network: the game signs in with its user id, the panel goes, the menu shows");
        if (!WaitUntil([this] { return !signIns.empty(); }, "the sign-in request") ||
            !WaitUntil([] { return Player() != nullptr; }, "the session") ||
            !WaitUntil([] { return !g_QNGUIManager->GetAuthorization(); }, "the panel to go") ||
            !WaitUntil([] { return !g_QNGUIManager->GetBusyOverlay() || !g_QNGUIManager->GetBusyOverlay()->_visible; },
                       "the busy overlay to go") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu"))
            return false;
        Frames(30);
        const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(3) : nullptr;
        const char* name = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserName(3) : nullptr;
        networkUser = std::string(id ? id : "") + " " + (name ? name : "");
        player = Player()->GetName() ? Player()->GetName() : "";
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

    static _QNRegistration* Registration()
    {
        const auto* panel = dynamic_cast<_QNAuthorization*>(g_QNGUIManager->GetAuthorization());
        return panel ? panel->GetRegistration() : nullptr;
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
                // Fresh folders: an unknown device until the network's account has signed in.
                if (_from == From::kSignInPanel)
                    _server.Send(2, signIns.empty() ? RecordBody().Int(4) : BobsLogin());
                else
                    _server.Send(2, LoginBody());
                break;
            case 13:
                signIns.emplace_back(frame.begin() + 12, frame.end());
                _server.Send(2, BobsLogin());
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

    // The game account the server keeps for the network's user 7.
    static RecordBody BobsLogin() { return LoginSuccessBody(1, 8080, "Bob"); }

    std::string _home;
    std::string _runtime;
    From _from;
    RoadGameServer _server;
};

// The packaged packs with a "hosts.xml" of the test's own.
std::string AssetsWithHosts(int gamePort, const std::string& folder, const std::string& moreHosts)
{
    return PackagedAssets(folder, GameServerHost(gamePort) + moreHosts);
}

}  // namespace

// The loopback hosts, a fresh home and the packaged packs with the test's hosts; a road runs the
// whole program in this process with its output in a file of the home.
class SocialRoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hosts.Ok());
        hosts.Serve("/oauth/request_token", "oauth_token=RT42&oauth_token_secret=S&oauth_callback_confirmed=true");
        hosts.Serve("/oauth/access_token", "oauth_token=AT&oauth_token_secret=ATS");
        hosts.Serve("/1.1/account/verify_credentials.json", R"({"screen_name":"","name":"Bob","id_str":"7"})");

        home = FreshHome("social");
        runtime = home + "/run";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        // The packaged packs with the test's hosts: its game server and the microblog on loopback TLS.
        const std::string assets = AssetsWithHosts(server.Port(), home + "/assets",
                                                   "    <host name=\"SocialMicroblog\" api=\"" + hosts.Host() +
                                                       "\" key=\"CK123\" secret=\"CS456\" />\n");
        setenv("VELMORA_ASSET_DIR", assets.c_str(), 1);
        setenv("VELMORA_CA_FILE", hosts.CertificateFile().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // Walks the road; its findings stay in the fixture.
    void Walk(SocialRoad::From from)
    {
        AppDelegate app;
        SocialRoad road(app, home, server, runtime, from);
        std::fflush(stdout);
        const int savedOut = dup(1);
        const int out = open((home + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out, 0);
        dup2(out, 1);
        status = RunInProcess(app, road, home, 1);
        std::fflush(stdout);
        dup2(savedOut, 1);
        close(out);
        close(savedOut);
        printed = Contents(home + "/stdout.txt");
        failure = road.Failure();
        secondStart = road.secondStart;
        links = road.links;
        signIns = road.signIns;
        networkUser = road.networkUser;
        player = road.player;
    }

    // The whole road walked, the second start ended well, and no secret of the sign-in printed.
    void ExpectAWholeRoad()
    {
        EXPECT_EQ(status, 0) << failure;
        EXPECT_TRUE(failure.empty()) << failure << "\n" << printed;
        EXPECT_EQ(secondStart, 0) << Contents(home + "/second.txt");
        for (const char* secret : {"CS456", "ATS", "V7"})
            EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
    }

    LoopbackHttpsServer hosts;
    FakeGameServer server;
    std::string home;
    std::string runtime;
    int status = -1;
    std::string printed;
    std::string failure;
    int secondStart = -1;
    std::vector<Bytes> links;
    std::vector<Bytes> signIns;
    std::string networkUser;
    std::string player;
};

TEST_F(SocialRoads, TheAccountTabsMicroblogButtonSignsInThroughASecondStartAndLinksTheNetwork)
{
    Walk(SocialRoad::From::kAccountTab);
    ExpectAWholeRoad();
    // The link told the server the network and its user id only.
    EXPECT_EQ(links, (std::vector<Bytes>{{0x02, 0x03, 0x01, 0x00, 0x00, 0x00, '7'}}));
}

TEST_F(SocialRoads, TheSignInPanelsMicroblogButtonSignsInWithTheNetworksAccount)
{
    Walk(SocialRoad::From::kSignInPanel);
    ExpectAWholeRoad();
    // The sign-in told the server the network and its user id; the game holds the network's account.
    EXPECT_EQ(signIns, (std::vector<Bytes>{{0x02, 0x03, 0x01, 0x00, 0x00, 0x00, '7'}}));
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(networkUser, "7 Bob");
    EXPECT_EQ(player, "Bob");
}
