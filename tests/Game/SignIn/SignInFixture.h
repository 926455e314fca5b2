#pragma once
// The sign-in panel in a headless GUI beside a game-server client wired to the fake game server
// on loopback, every clock virtual: tests step time, tap, type and watch the exact bytes.

#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "KeychainWrapper.h"
#include "LinkOpener.h"
#include "MainLoop.h"
#include "QNAuthorization.h"
#include "QNBaseScreen.h"
#include "QNCallback.h"
#include "QNEngineServices.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNInputManager.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNNetworkHandlers.h"
#include "QNServerServices.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"
#include "QNFont.h"
#include "SceneHost.h"
#include "TiXml.h"
#include "TCPClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the client asks of the engine: the server address, the panel's presence through the real
// GUI manager, and the root's own answers for the signed-in account and the registration candidates.
class SignInServices : public _QNServerServices
{
public:
    bool GetGameServer(std::string& host, int& port) override
    {
        host = "127.0.0.1";
        port = serverPort;
        return serverPort != 0;
    }
    std::string GetTestUrl() override { return "http://127.0.0.1:1/test.cfg"; }
    bool IsAuthorizationShown() override { return g_QNGUIManager && g_QNGUIManager->IsAuthorizationShown(); }
    _QNMyPlayer* CreateSession(const _QNLoginAccount& account) override { return root.CreateSession(account); }
    void DeleteSession(_QNMyPlayer* session) override { root.DeleteSession(session); }
    void PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players) override
    {
        root.PostRegistrationCandidates(status, players);
    }
    void ShowServerError(int kind) override { serverErrors.push_back(kind); }
    void ShowMessageAlert(const _QNAlertRequest& alert) override { serverTexts.push_back(alert.text); }
    bool HasGUIManager() override { return true; }

    _QNEngineServices root;
    int serverPort = 0;
    std::vector<int> serverErrors;
    std::vector<std::string> serverTexts;  // texts of the global handlers' alerts
};

// Counts the posts of one bus event.
struct EventCounter
{
    void On(void*) { ++count; }
    int count = 0;
};

class TestScreen : public _QNBaseScreen
{
public:
    explicit TestScreen(int kind) : kind(kind) {}
    int kind;
};

class SignInTest : public ::testing::Test
{
public:
    static constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

    // A 1x phone of 569 x 320 units, or a 1x tablet of 1024 x 768.
    explicit SignInTest(bool tablet = false)
        : host(tablet ? 1024 : 569, tablet ? 768 : 320, tablet, 1), width(tablet ? 1024 : 569), height(tablet ? 768 : 320)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        // The sprite fonts as the GUI root loads them from the packaged pack.
        ASSERT_TRUE(host.LoadBakedFonts());
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-signin-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (folder + "/cache").c_str(), 1);
        setenv("VELMORA_KEYCHAIN_DIR", (folder + "/keychain").c_str(), 1);
        KeychainWrapper::Reset();
        _QNLog::Instance().Clear();

        PlatformEnableVirtualClock(1700000000);
        PlatformAdvanceVirtualClock(1000.0);
        loop = MainLoop::sharedInstance();
        loop->SetVirtualClock(true, 1000.0);
        g_QNTimerManager = &timers;
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        g_QNEventBus = new _QNEventBus();
        gui.emplace();
        g_QNGUI = &*gui;
        gui->Start(float(width), float(height), 1);

        tcp = TCPClient::sharedInstance();
        tcp->SetStatusProbe([this](std::function<void(bool)> done) { done(webAnswers); });
        server = std::make_unique<FakeGameServer>();
        services.serverPort = server->Port();
        client = new _QNNetworkClient(&services);
        handlers = std::make_unique<_QNNetworkHandlers>(client, &services);

        _QNGUIManager::SetAuthorizationFactory(&_QNAuthorization::Create);
        _QNGUIManager::SetScreenFactory(kScreenLaunch, [] { return static_cast<_QNBaseScreen*>(new TestScreen(kScreenLaunch)); });
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
        g_QNEventBus->Subscribe(kEventLoggedIn,
                                new _QNDefaultCallback<_QNGUIManager>(manager.get(), &_QNGUIManager::OnSignedIn));
        for (int id : {kEventPlayOffline, kEventLoggedIn, kEventDisconnected, kEventAccountFlowContinues})
            g_QNEventBus->Subscribe(id, new _QNDefaultCallback<EventCounter>(&events[id], &EventCounter::On));
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            links.push_back(arguments.back());
            return true;
        });
    }

    void TearDown() override
    {
        SetLinkLauncher({});
        manager.reset();
        g_QNGUIManager = nullptr;
        _QNGUIManager::SetAuthorizationFactory(nullptr);
        _QNGUIManager::SetScreenFactory(kScreenLaunch, nullptr);
        handlers.reset();
        delete client;
        server.reset();
        TCPClient::dispose();
        // A set-up that stopped early (no fonts, no folder) never made the loop.
        for (int i = 0; loop != nullptr && i < 5; ++i)
            loop->RunOnce(0);
        MainLoop::dispose();
        gui.reset();
        g_QNGUI = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        g_QNRandom = nullptr;
        PlatformDisableVirtualClock();
        for (const char* name : {"VELMORA_DATA_DIR", "VELMORA_CACHE_DIR", "VELMORA_KEYCHAIN_DIR"})
            unsetenv(name);
        KeychainWrapper::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    FakeGameServer::Pump Pump()
    {
        return [this] { loop->RunOnce(0.001); };
    }

    // Every clock forward in frame-sized steps: timers, animations, the GUI, the sockets.
    void Advance(double seconds)
    {
        const double step = 0.05;
        for (double done = 0; done < seconds - 1e-9;)
        {
            const double dt = std::min(step, seconds - done);
            PlatformAdvanceVirtualClock(dt);
            loop->AdvanceClock(dt);
            timers.Update(float(dt));
            animations.Update(float(dt));
            gui->Update(float(dt));
            loop->RunOnce(0);
            if (server)
                server->Poll(0);
            done += dt;
        }
    }

    // Turns of the main loop without time passing, until the client's state settles.
    void Settle(int turns = 40)
    {
        for (int i = 0; i < turns; ++i)
        {
            loop->RunOnce(0.001);
            if (server)
                server->Poll(0);
        }
    }

    Bytes Next() { return server->NextFrame(Pump()); }
    int32_t NextType(bool sequenced = true)
    {
        const Bytes frame = Next();
        return frame.empty() ? -1 : FrameReader(frame, sequenced).Type();
    }
    // The types of the frames that arrive within the time (pings included).
    std::vector<int32_t> TypesWithin(int milliseconds)
    {
        std::vector<int32_t> types;
        server->StaysSilent(Pump(), milliseconds);
        while (server->PendingFrames() > 0)
        {
            const Bytes frame = Next();
            types.push_back(FrameReader(frame, false).Type());
        }
        return types;
    }
    // The body of the first of the next ten frames that has the type; empty when none has.
    Bytes NextBody(int32_t type)
    {
        for (int i = 0; i < 10; ++i)
        {
            const Bytes frame = Next();
            if (frame.empty())
                return {};
            if (FrameReader(frame, false).Type() == type)
                return Body(frame);
        }
        return {};
    }
    bool NoneOf(int32_t type, int milliseconds = 30)
    {
        for (int32_t seen : TypesWithin(milliseconds))
            if (seen == type)
                return false;
        return true;
    }
    // The body of a frame after its header (and sequence number).
    static Bytes Body(const Bytes& frame, bool sequenced = true)
    {
        const size_t header = sequenced ? 12 : 8;
        return frame.size() < header ? Bytes() : Bytes(frame.begin() + long(header), frame.end());
    }

    _QNAuthorization* Panel() { return static_cast<_QNAuthorization*>(manager->GetAuthorization()); }
    std::string Status()
    {
        const char* text = Panel() ? Panel()->GetStatusText()->GetText() : nullptr;
        return text ? text : "";
    }
    std::string Caption(_QNGUIButton* button)
    {
        const char* text = button->GetCaptionLayer() ? button->GetCaptionLayer()->GetText() : nullptr;
        return text ? text : "";
    }
    // The busy indicator disables the button until it hides.
    bool Busy() { return !Panel()->GetConnectButton()->_enabled; }

    // Shows the panel and brings the connection to the server's hello.
    void ShowAndConnect()
    {
        manager->ShowAuthorization();
        ASSERT_NE(Panel(), nullptr);
        ASSERT_TRUE(server->WaitForClient(Pump()));
        for (int i = 0; i < 2000 && !client->_connected; ++i)
            loop->RunOnce(0.001);
        ASSERT_TRUE(client->_connected);
        server->DiscardFrames();  // the tail of an earlier connection; the new one says nothing before the hello
    }
    void Hello()
    {
        server->SendFrame(1000, 0, RecordBody().String("S1"));
        ASSERT_EQ(NextType(false), 999);
    }
    // Connected, hello said and the login with a stored identity taken.
    void UpToLogin()
    {
        StoreDeviceId(kDeviceId);
        ShowAndConnect();
        Hello();
        ASSERT_EQ(NextType(), 1) << "under way " << client->_loginUnderWay << " session " << (client->_session != nullptr)
                                 << " hello " << client->_helloReceived << " outdated " << client->_outdatedVersion;
    }
    void SendLoginStatus(const RecordBody& body) { server->SendFrame(2, ++serverSequence, body); }
    static RecordBody SuccessBody()
    {
        RecordBody body;
        body.Int(1).Int(1700000000).Int(4242).String("Ann").String("photo1").Byte(3).Byte(12);
        body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        body.Int(0).Byte(1).Int(0).Int(3001).Int(2002).Int(17).Byte(0);
        return body;
    }
    void Tap(_QNGUIComponent* button) { SimulateClick(button); }

    SceneHost host;
    int width, height;
    std::string folder;
    MainLoop* loop = nullptr;
    TCPClient* tcp = nullptr;
    _QNTimerManager timers;
    _QNRandom random{7};
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    std::optional<_QNGUI> gui;
    std::unique_ptr<FakeGameServer> server;
    SignInServices services;
    _QNNetworkClient* client = nullptr;
    std::unique_ptr<_QNNetworkHandlers> handlers;
    std::unique_ptr<_QNGUIManager> manager;
    std::map<int, EventCounter> events;
    std::vector<std::string> links;
    bool webAnswers = true;
    int32_t serverSequence = 0;
};
