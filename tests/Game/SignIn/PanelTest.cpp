// The sign-in panel: the first connection and login, the reasons a connection or login ends with,
// the way past it without an account, and its life in the GUI manager.

#include "SignInFixture.h"

#include "QNConfig.h"
#include "QNFileManager.h"
#include "QNKeyCode.h"
#include "QNRegistration.h"
#include "QNSettings.h"

#include <fstream>

namespace {

using SignInPanel = SignInTest;

TEST_F(SignInPanel, AutoSignInWithAFreshDataFolderLogsInAndTheFadedPanelGoes)
{
    manager->ShowAuthorization();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(manager->IsAuthorizationShown());
    EXPECT_EQ(Status(), "ConnectToServer");
    EXPECT_TRUE(Busy());
    EXPECT_TRUE(client->_onlineWanted);
    ASSERT_TRUE(server->WaitForClient(Pump()));
    for (int i = 0; i < 2000 && !client->_connected; ++i)
        loop->RunOnce(0.001);
    Hello();

    // No identity yet: the device asks for one, keeps it and logs in with it.
    EXPECT_EQ(NextType(), 1023);
    server->SendFrame(1024, ++serverSequence, RecordBody().String(kDeviceId).Bool(false));
    const Bytes login = Next();
    FrameReader read(login, true);
    ASSERT_EQ(read.Type(), 1);
    read.Int();
    read.Int();
    EXPECT_EQ(read.String(), kDeviceId);
    EXPECT_EQ(LoadDeviceId().value_or(""), kDeviceId);

    SendLoginStatus(SuccessBody());
    for (int i = 0; i < 200 && events[kEventLoggedIn].count == 0; ++i)
        Settle(1);
    EXPECT_EQ(events[kEventLoggedIn].count, 1);
    ASSERT_NE(client->_session, nullptr);
    // Hiding: no longer shown, deleted when its 0.15 s fade ends.
    ASSERT_NE(Panel(), nullptr);
    EXPECT_FALSE(manager->IsAuthorizationShown());
    Advance(0.1);
    EXPECT_NE(Panel(), nullptr);
    Advance(0.1);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_TRUE(services.serverErrors.empty());
}

TEST_F(SignInPanel, ConstructionSendsNothingAndShowWithoutNetworkTriesNoConnection)
{
    auto panel = std::make_unique<_QNAuthorization>();
    EXPECT_FALSE(client->_connecting);
    EXPECT_EQ(server->Connections(), 0);
    panel.reset();

    // A lost connection keeps its text: Show connects no more.
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    EXPECT_EQ(Status(), "ServerConnectionBroken");
    EXPECT_EQ(client->_reason, kReasonConnectionBroken);
    EXPECT_FALSE(client->_connecting);
    EXPECT_FALSE(Busy());
}

TEST_F(SignInPanel, NoLoginWithinThirtySecondsDisconnects)
{
    ShowAndConnect();
    Advance(29.5);
    EXPECT_EQ(Status(), "ConnectToServer");
    EXPECT_TRUE(Panel()->IsConnectTimerActive());
    Advance(0.6);
    EXPECT_EQ(Status(), "ErrorWebText");
    EXPECT_FALSE(Panel()->IsConnectTimerActive());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(client->IsStopped());
    EXPECT_TRUE(server->WaitForClientClose(Pump()));
}

// Each server refusal ends in its text; the reason is consumed, so no server-error alert follows.
TEST_F(SignInPanel, EachReasonShowsItsText)
{
    struct Case
    {
        const char* name;
        std::function<void(SignInTest&)> refuse;
        const char* status;
        const char* caption;
    };
    const Case cases[] = {
        {"session time-out", [](SignInTest& t) { t.server->SendFrame(7, 0, RecordBody()); }, "SessionTimeout", "Connect"},
        {"status 6", [](SignInTest& t) { t.SendLoginStatus(RecordBody().Int(6)); }, "UpdateException", "Connect"},
        {"status 0", [](SignInTest& t) { t.SendLoginStatus(RecordBody().Int(0)); }, "RequiredNewVersion", "Update"},
        {"status 7", [](SignInTest& t) { t.SendLoginStatus(RecordBody().Int(7).Int(9)); }, "MustUpdate", "Update"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UpToLogin();
        c.refuse(*this);
        for (int i = 0; i < 200 && Status() == "ConnectToServer"; ++i)
            Settle(1);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Caption(Panel()->GetConnectButton()), c.caption);
        EXPECT_EQ(client->_reason, kReasonNone);
        EXPECT_TRUE(services.serverErrors.empty());
        EXPECT_FALSE(Busy());
        manager->DestroyAuthorization();
        client->Disconnect();
        client->_outdatedVersion = false;
        serverSequence = 0;
        server->WaitForClientClose(Pump(), 500);
    }
}

TEST_F(SignInPanel, UpdateButtonsOpenTheStorePageOrTheLaunchScreenAndALaterDropRestoresConnect)
{
    _QNGUIManager::SetStoreLinkSource([] { return "https://store.example/velmora"; });

    UpToLogin();
    SendLoginStatus(RecordBody().Int(0));
    for (int i = 0; i < 200 && Status() != "RequiredNewVersion"; ++i)
        Settle(1);
    Tap(Panel()->GetConnectButton());
    EXPECT_EQ(links, std::vector<std::string>{"https://store.example/velmora"});
    EXPECT_FALSE(client->_connecting);

    // A later drop binds the button back to connecting, and its caption with it.
    client->_reason = kReasonConnectionBroken;
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_EQ(Caption(Panel()->GetConnectButton()), "Connect");
    EXPECT_EQ(Status(), "ServerConnectionBroken");
    client->_outdatedVersion = false;
    Advance(0.6);  // past the button's tap guard
    Tap(Panel()->GetConnectButton());
    EXPECT_TRUE(client->_connecting || client->_connected);
    EXPECT_EQ(Status(), "ConnectToServer");
    EXPECT_EQ(links.size(), 1u);

    // The pack list: "Update" goes to the launch screen.
    client->_reason = kReasonPackListRequired;
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    Advance(0.6);
    Tap(Panel()->GetConnectButton());
    EXPECT_EQ(manager->_pendingKind == kScreenLaunch || manager->_currentKind == kScreenLaunch, true);

    _QNGUIManager::SetStoreLinkSource(nullptr);
}

TEST_F(SignInPanel, ClosedPortShowsServerErrorOnlyWhenTheTestAddressAnswers)
{
    for (bool answers : {true, false})
    {
        SCOPED_TRACE(answers ? "test address answers" : "test address silent");
        webAnswers = answers;
        {
            FakeGameServer closed;
            services.serverPort = closed.Port();
        }
        manager->ShowAuthorization();
        for (int i = 0; i < 3000 && Status() == "ConnectToServer"; ++i)
            Advance(0.01);
        EXPECT_EQ(Status(), answers ? "ServerError" : "ErrorWebText");
        EXPECT_EQ(client->_reason, kReasonNone);
        EXPECT_TRUE(services.serverErrors.empty());
        manager->DestroyAuthorization();
    }
}

TEST_F(SignInPanel, SkipPostsOfflineOnceAndClearsOnlineWanted)
{
    // The options in the fixture's data folder, as the game keeps them.
    _QNFileManager files;
    _QNConfig config;
    g_QNFileManager = &files;
    g_QNConfig = &config;
    struct Forget
    {
        ~Forget()
        {
            g_QNConfig = nullptr;
            g_QNFileManager = nullptr;
        }
    } forget;
    ASSERT_TRUE(config._autoLogin);
    ShowAndConnect();
    Tap(Panel()->GetSkipButton());
    EXPECT_EQ(events[kEventPlayOffline].count, 1);
    EXPECT_FALSE(client->_onlineWanted);
    // The choice is kept for the next start: no automatic sign-in there.
    EXPECT_FALSE(config._autoLogin);
    _QNConfig next;
    next.Load();
    EXPECT_FALSE(next._autoLogin);
    // A later drop posts no bus event 39 any more.
    const int drops = events[kEventDisconnected].count;
    client->_reason = kReasonConnectionBroken;
    client->Disconnect();
    EXPECT_EQ(events[kEventDisconnected].count, drops);
}

TEST_F(SignInPanel, ReturnTapsConnectAndEveryOtherKeyIsSwallowed)
{
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    client->_reason = kReasonNone;
    EXPECT_EQ(Status(), "ServerConnectionBroken");
    for (int key : {int(kKeyKeyboardShown), int(kKeyKeyboardHidden), int(kKeyShake), int(kKeyClose), 77})
    {
        EXPECT_TRUE(gui->HandleKey(key)) << key;
        EXPECT_EQ(Status(), "ServerConnectionBroken");
    }
    EXPECT_TRUE(gui->HandleKey(kKeyReturn));
    EXPECT_EQ(Status(), "ConnectToServer");
    EXPECT_TRUE(server->WaitForClient(Pump()));
}

TEST_F(SignInPanel, DisconnectWithReasonZeroOrEightChangesNoTextButStopsTheTimer)
{
    ShowAndConnect();
    for (int reason : {int(kReasonNone), int(kReasonSessionOut)})
    {
        client->_reason = reason;
        g_QNEventBus->Post(kEventDisconnected, nullptr);
        EXPECT_EQ(Status(), "ConnectToServer");
        EXPECT_FALSE(Panel()->IsConnectTimerActive());
        EXPECT_EQ(client->_reason, kReasonNone);
    }
}

TEST_F(SignInPanel, ShowWhileConnectedLogsInAtOnceAndAPendingAttemptOnlyRestartsTheTimer)
{
    StoreDeviceId(kDeviceId);
    client->Connect();
    ASSERT_TRUE(server->WaitForClient(Pump()));
    for (int i = 0; i < 2000 && !client->_connected; ++i)
        loop->RunOnce(0.001);
    Hello();
    // The client's own login after the hello, answered with "registration needed": the
    // connection stays.
    ASSERT_EQ(NextType(), 1);
    SendLoginStatus(RecordBody().Int(4));
    Settle();
    ASSERT_TRUE(client->_connected);
    manager->ShowAuthorization();
    EXPECT_EQ(NextType(), 1);
    EXPECT_EQ(server->Connections(), 1);

    // A second Show while the login is pending sends nothing more and restarts the 30 s wait.
    Advance(20);
    TypesWithin(10);
    manager->ShowAuthorization();
    for (int32_t type : TypesWithin(50))
        EXPECT_NE(type, 1);
    Advance(20);
    EXPECT_EQ(Status(), "ConnectToServer");
}

TEST_F(SignInPanel, SecondHideIsIgnoredAndDestroyDeletesAtOnce)
{
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    manager->HideAuthorization();
    manager->HideAuthorization();
    EXPECT_FALSE(manager->IsAuthorizationShown());
    Advance(0.2);
    EXPECT_EQ(Panel(), nullptr);

    manager->ShowAuthorization();
    ASSERT_NE(Panel(), nullptr);
    manager->DestroyAuthorization();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_FALSE(manager->IsAuthorizationShown());
    // Bus events reach no deleted panel.
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    g_QNEventBus->Post(kEventAccountFlowContinues, nullptr);
}

}  // namespace

namespace {

// A refusal that arrives while the welcome window is still fading out for the registration
// window must bring it back, not leave the panel without either.
TEST_F(SignInTest, StatusDuringTheWelcomeFadeOutShowsTheWelcome)
{
    UpToLogin();
    SendLoginStatus(RecordBody().Int(4));
    for (int i = 0; i < 200 && !Panel()->GetRegistration(); ++i)
        Settle(1);
    ASSERT_NE(Panel()->GetRegistration(), nullptr);
    Advance(0.05);  // the fade-out runs
    SendLoginStatus(RecordBody().Int(6));
    for (int i = 0; i < 200 && Status() != "UpdateException"; ++i)
        Settle(1);
    Advance(0.5);
    EXPECT_TRUE(Panel()->GetBackground()->_visible);
    EXPECT_EQ(Panel()->GetBackground()->GetAlpha(), 255.0f);
    EXPECT_FALSE(Panel()->GetRegistration()->_visible);
    EXPECT_EQ(Status(), "UpdateException");
}

}  // namespace
