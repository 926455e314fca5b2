#pragma once
// A game-server client wired to the fake game server on loopback, with the engine services it
// needs faked and every clock virtual: tests step time and watch the exact bytes on the wire.

#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "KeychainWrapper.h"
#include "MainLoop.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNServerManager.h"
#include "QNServerServices.h"
#include "QNPlatformClock.h"
#include "QNTimerManager.h"
#include "TCPClient.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The player model and the GUI, chat, store and server manager as far as the client, the global
// handlers and the server manager use them: every call is recorded.
class FakeServices : public _QNServerServices
{
public:
    bool GetGameServer(std::string& host, int& port) override
    {
        // Port 0 means that no server is known: the answer is false and host and port keep the
        // caller's values.
        if (serverPort == 0)
            return false;
        host = "127.0.0.1";
        port = serverPort;
        return true;
    }
    int32_t GetPackListVersion() override { return 7; }
    void CheckPackListVersion(int32_t version) override { checkedVersions.push_back(version); }
    std::string GetLanguageCode() override { return "en"; }
    int32_t GetCurrentGameMode() override { return gameMode; }
    // The session is handed out as a raw pointer and has to come back through DeleteSession.
    // sessionsMade minus sessionsDeleted is therefore the number still out.
    _QNMyPlayer* CreateSession(const _QNLoginAccount& account) override
    {
        lastAccount = account;
        ++sessionsMade;
        return new _QNMyPlayer(account);
    }
    void DeleteSession(_QNMyPlayer* session) override
    {
        ++sessionsDeleted;
        // One side alone may release the session. With a chat set the release is left to it, since
        // deleting here as well would free the session twice.
        if (chat != nullptr)
            chat->DeleteSession(session);
        else
            delete session;
    }
    void PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players) override
    {
        candidateStatus = status;
        candidates = players;
    }
    // Answered by the real server manager once a test gives one, as the root does.
    void SetServerTime(double seconds) override
    {
        // The list keeps the full double, while the manager is given the value narrowed to float,
        // so exact comparisons belong on serverTimes.
        serverTimes.push_back(seconds);
        if (manager != nullptr)
            manager->SetServerTime(float(seconds));
    }
    void ResendTransactions() override
    {
        // Recorded before it is forwarded, so if the manager calls back into these services, its
        // entries follow this one.
        calls.push_back("ResendTransactions");
        if (manager != nullptr)
            manager->ResendTransactions();
    }
    void ClearSignals() override
    {
        calls.push_back("ClearSignals");
        if (manager != nullptr)
            manager->ClearSignals();
    }
    void ResetChannels() override
    {
        calls.push_back("ResetChannels");
        if (chat != nullptr)
            chat->ResetChannels();
    }
    std::vector<std::pair<int64_t, int32_t>> GetChannelsOfKind(int32_t mask) override
    {
        // The mask is kept even when no chat is set. In that case `channels` is returned whole,
        // not filtered by the mask, so a test fills it with just the answer it wants.
        channelMask = mask;
        return chat != nullptr ? chat->GetChannelsOfKind(mask) : channels;
    }
    void SendInvitationKeys() override { calls.push_back("SendInvitationKeys"); }
    void ResetStoreServerData() override { calls.push_back("ResetStoreServerData"); }
    void HideBusyOverlay() override { calls.push_back("HideBusyOverlay"); }
    void ShowNewVersionAlert(bool required) override
    {
        // Only required updates are counted here, while newVersionOffers keeps both kinds. Calls
        // with false, true, false leave a count of 1 and three offers.
        newVersionAlerts += required ? 1 : 0;
        newVersionOffers.push_back(required);
    }
    void SetConnectionState(int level) override { connectionStates.push_back(level); }
    bool IsAuthorizationShown() override { return authorizationShown; }
    void ShowServerError(int kind) override { serverErrors.push_back(kind); }
    void PostIntent(int32_t code) override { intents.push_back(code); }
    void CloseEverythingOnDisconnect() override { calls.push_back("CloseEverything"); }
    bool HasGUIManager() override { return true; }

    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    void ShowBusyOverlay(float seconds) override { busySeconds.push_back(seconds); }
    void ShowMessageAlert(const _QNAlertRequest& alert) override { alerts.push_back(alert); }
    void ShowNotEnoughMoneyAlert(const std::string& text, int screenKind) override
    {
        // Arguments are folded into the entry: text "Need 50" on screen 3 is recorded as
        // "NotEnoughMoney:Need 50:3". A test has to match the whole string.
        calls.push_back("NotEnoughMoney:" + text + ":" + std::to_string(screenKind));
    }
    void ShowUnconfirmedAccountAlert() override { calls.push_back("UnconfirmedAccount"); }
    void ShowToast(const std::string& text, const _QNColour& colour) override { toasts.emplace_back(text, colour); }
    void ShowNotification(const _QNNotificationRequest& banner) override { banners.push_back(banner); }
    void DestroyNotifications() override { calls.push_back("DestroyNotifications"); }
    void PostPayloadIntent(_QNIntentRequest intent) override { payloadIntents.push_back(std::move(intent)); }
    void ShowInvitationAlert(const _QNIntentRequest& invitation) override
    {
        calls.push_back("InvitationAlert:" + std::to_string(invitation.code));
    }
    void ShowTournamentStartedAlert(int32_t id) override { calls.push_back("TournamentAlert:" + std::to_string(id)); }
    int GetCurrentScreenKind() override { return screenKind; }
    // Only records the request. screenKind stays as the test set it, so GetCurrentScreenKind does
    // not follow a switch.
    void SwitchScreen(int kind) override { screenSwitches.push_back(kind); }
    bool IsBoardScreenCurrent() override { return boardScreen; }
    bool IsWindowOpen(int type) override { return openWindows.count(type) != 0; }
    // Takes over the packet and keeps it for the test to read. The type is not added to
    // openWindows, so IsWindowOpen goes on answering what the test put there.
    void OpenWindow(int type, std::unique_ptr<_QNNetworkPacket> packet) override
    {
        windows.emplace_back(type, std::move(packet));
    }
    void CloseWindow(int type) override { calls.push_back("CloseWindow:" + std::to_string(type)); }
    bool IsAwaitingMatchWindowOpen() override { return awaitingOpen; }
    void OnOpponentFound(int32_t rating) override { calls.push_back("OpponentFound:" + std::to_string(rating)); }
    void GiveAwaitingMatchData(std::unique_ptr<_QNNetworkPacket> packet) override { handed.push_back(std::move(packet)); }
    // Packets from here and from GiveAwaitingMatchData end up in the same `handed` list. The
    // "AwaitingWindow" entry in `calls` tells that the window was shown, and with which mode.
    void ShowAwaitingMatchWindow(int mode, std::unique_ptr<_QNNetworkPacket> packet) override
    {
        calls.push_back("AwaitingWindow:" + std::to_string(mode));
        handed.push_back(std::move(packet));
    }
    void CloseAwaitingMatchWindow() override { calls.push_back("CloseAwaiting"); }
    bool IsStatisticsWindowOpen() override { return statisticsOpen; }
    void ResetStatisticsWindow() override { calls.push_back("ResetStatisticsWindow"); }
    void LogOutOfSocialNetworks() override { calls.push_back("LogOutAll"); }
    // Keeps the latest record only; the move assignment frees the one before.
    void StoreLastOnlineMatch(std::unique_ptr<_QNNetworkPacket> record) override { lastOnlineMatch = std::move(record); }
    void BuyProduct(int32_t product) override { bought.push_back(product); }
    bool HasPersonalNotifications() override
    {
        // A chat, once set, overrides the personalNotifications field, which then has no effect.
        return chat != nullptr ? chat->HasPersonalNotifications() : personalNotifications;
    }
    void ApplyFriendRequest(const _QNFriendRequest& request) override
    {
        friendRequests.push_back(request);
        if (chat != nullptr)
            chat->ApplyFriendRequest(request);
    }
    void DeliverRoomEvent(std::unique_ptr<_QNNetworkPacket> packet) override { roomEvents.push_back(std::move(packet)); }
    void OpenReplay(int mode, const std::string& path) override { replays.emplace_back(mode, path); }

    // Not owned. While it is null, the calls that would be forwarded to it are only recorded; once
    // set, it must stay alive for as long as such calls can come.
    _QNServerManager* manager = nullptr;
    // The chat's answers (sessions, channels, friend requests) come from here once a test gives it,
    // as the root gives its own.
    _QNServerServices* chat = nullptr;
    int serverPort = 0;
    int32_t gameMode = -1;
    bool authorizationShown = false;
    int sessionsMade = 0;
    int sessionsDeleted = 0;
    int newVersionAlerts = 0;
    int32_t candidateStatus = -1;
    int32_t channelMask = 0;
    _QNLoginAccount lastAccount;
    std::vector<_QNLoginCandidate> candidates;
    std::vector<bool> newVersionOffers;
    std::vector<int32_t> checkedVersions;
    std::vector<double> serverTimes;
    // One log shared by many methods, in call order. Calls that have a list of their own, such as
    // toasts or alerts, leave no entry here, so their order relative to these cannot be read from
    // it.
    std::vector<std::string> calls;
    std::vector<int> connectionStates;
    std::vector<int> serverErrors;
    std::vector<int32_t> intents;
    std::vector<std::pair<int64_t, int32_t>> channels;

    int screenKind = 0;
    bool boardScreen = false;
    bool awaitingOpen = false;
    bool statisticsOpen = false;
    bool personalNotifications = false;
    // Filled by tests alone; opening or closing a window through the services does not change it.
    std::set<int> openWindows;
    std::vector<std::string> sounds;
    std::vector<float> busySeconds;
    std::vector<_QNAlertRequest> alerts;
    std::vector<std::pair<std::string, _QNColour>> toasts;
    std::vector<_QNNotificationRequest> banners;
    std::vector<_QNIntentRequest> payloadIntents;
    std::vector<int> screenSwitches;
    std::vector<std::pair<int, std::unique_ptr<_QNNetworkPacket>>> windows;
    std::vector<std::unique_ptr<_QNNetworkPacket>> handed;
    std::unique_ptr<_QNNetworkPacket> lastOnlineMatch;
    std::vector<int32_t> bought;
    std::vector<_QNFriendRequest> friendRequests;
    std::vector<std::unique_ptr<_QNNetworkPacket>> roomEvents;
    std::vector<std::pair<int, std::string>> replays;
};

// Start only stores the callback, so no change of availability is reported until a test calls
// notify itself. Before Start has run, notify is empty and calling it throws
// std::bad_function_call.
class ScriptedAvailability : public AvailabilityMonitor
{
public:
    void Start(std::function<void(bool)> onChange) override { notify = std::move(onChange); }
    std::function<void(bool)> notify;
};

// Records the packets of one type that reach it, and answers as told.
struct PacketRecorder
{
    // The result says who owns the packet: true means it was taken and deleted here, false leaves
    // it with the caller. The integer is read first, so a declined packet is recorded too.
    bool Take(_QNNetworkPacket* packet)
    {
        bodies.push_back(packet->ReadInt());
        if (!answer) {
            return false;
        }
        delete packet;
        return true;
    }
    std::vector<int32_t> bodies;
    bool answer = true;
};

// A client's start: a data folder of its own (a fresh temporary folder named from `prefix`, in
// `folder`) with its keychain, an empty log, the platform's and the main loop's clocks virtual from
// one start, a timer manager and an event bus. The main loop, or null without a folder.
inline MainLoop* StartClientOnVirtualTime(const std::string& prefix, std::string& folder)
{
    // mkdtemp replaces the six X in place, which is why it gets the string's own writable buffer:
    // a path ending in velmora-client-XXXXXX comes back ending in something like
    // velmora-client-a1B2c3.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // Fails before the environment, the clocks or the globals are touched, and leaves `folder`
    // unchanged.
    if (mkdtemp(pattern.data()) == nullptr)
        return nullptr;
    folder = pattern;
    // The folders are named before the keychain is reset and before anything else is built, so
    // code that looks them up from here on finds the fresh ones.
    setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
    setenv("VELMORA_KEYCHAIN_DIR", (folder + "/keychain").c_str(), 1);
    KeychainWrapper::Reset();
    _QNLog::Instance().Clear();

    PlatformEnableVirtualClock(1700000000);
    // The platform clock and the main loop get the same 1000 seconds. Advance adds equal steps to
    // both, so a difference made here would last for the whole test.
    PlatformAdvanceVirtualClock(1000.0);
    MainLoop* loop = MainLoop::sharedInstance();
    loop->SetVirtualClock(true, 1000.0);
    // The caller owns both globals and has to delete them, as NetworkTest does in TearDown. A
    // second start without that would leak the first pair.
    g_QNTimerManager = new _QNTimerManager();
    g_QNEventBus = new _QNEventBus();
    return loop;
}

class NetworkTest : public ::testing::Test
{
protected:
    static constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

    void SetUp() override
    {
        _loop = StartClientOnVirtualTime("velmora-client", _folder);
        ASSERT_NE(_loop, nullptr) << "no temporary folder";

        _tcp = TCPClient::sharedInstance();
        auto monitor = std::make_unique<ScriptedAvailability>();
        // The monitor itself moves into the TCP client on the next line, so this raw pointer is
        // taken first and is good only while the TCP client holds the monitor.
        _availability = monitor.get();
        _tcp->SetAvailabilityMonitor(std::move(monitor));
        // The probe answers before it returns, with whatever _webAnswers holds at that moment, so
        // a test can change the outcome between probes. It captures the fixture, which therefore
        // has to outlive the TCP client's use of it.
        _tcp->SetStatusProbe([this](std::function<void(bool)> done) {
            ++_probes;
            done(_webAnswers);
        });

        _server = std::make_unique<FakeGameServer>();
        // The port is known only once the server exists, and it has to be in the services before
        // the client connects.
        _services.serverPort = _server->Port();
        _client = new _QNNetworkClient(&_services);
    }

    void TearDown() override
    {
        // The client goes first, while the services, the TCP client, the timer manager and the
        // event bus are all still there for its destructor.
        delete _client;
        _server.reset();
        TCPClient::dispose();
        // A few turns without waiting let work left over from the closed connections run before
        // the loop itself goes.
        for (int i = 0; i < 5; ++i)
            _loop->RunOnce(0);
        MainLoop::dispose();
        delete g_QNTimerManager;
        g_QNTimerManager = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        PlatformDisableVirtualClock();
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_KEYCHAIN_DIR");
        // Reset again now that the folder variables are gone, before the next test names its own.
        KeychainWrapper::Reset();
        std::error_code ignored;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(_folder, ignored);
    }

    FakeGameServer::Pump Pump()
    {
        // Given to the server's waiting calls, which run it so that the client can progress in the
        // same thread. It neither advances a clock nor updates the timer manager.
        return [this] { _loop->RunOnce(0.001); };
    }

    // Moves every clock forward in frame-sized steps, serving the sockets in between.
    void Advance(double seconds)
    {
        const double step = 0.05;
        // Advance(0.12) takes steps of 0.05, 0.05 and 0.02. The small margin absorbs rounding in
        // the summed steps, which could otherwise cause one more turn with a step of almost
        // nothing.
        for (double done = 0; done < seconds - 1e-9;) {
            const double dt = std::min(step, seconds - done);
            // Both clocks move before the timers are updated, so a timer callback that reads the
            // time sees the end of the step.
            PlatformAdvanceVirtualClock(dt);
            _loop->AdvanceClock(dt);
            g_QNTimerManager->Update(float(dt));
            _loop->RunOnce(0);
            // A test may have dropped the server to leave nobody listening, and time must still be
            // able to pass.
            if (_server)
                _server->Poll(0);
            done += dt;
        }
    }

    void Settle(int turns = 20)
    {
        // For traffic with no particular frame to wait for. Virtual time stands still, and unlike
        // Advance this needs the server to exist.
        for (int i = 0; i < turns; ++i) {
            _loop->RunOnce(0.001);
            _server->Poll(0);
        }
    }

    void ConnectClient()
    {
        _client->Connect();
        ASSERT_TRUE(_server->WaitForClient(Pump()));
        // The server can see the connection before the client has noticed it, hence the second
        // wait. It is bounded, so a client that never connects fails the assertion below and does
        // not hang the test.
        for (int i = 0; i < 2000 && !_client->_connected; ++i)
            _loop->RunOnce(0.001);
        ASSERT_TRUE(_client->_connected);
    }

    // With nobody listening: starts an attempt and lets each failure's reconnect come, until the
    // client gives up or `attempts` attempts were made.
    void FailConnecting(int attempts)
    {
        _client->Connect();
        for (int i = 0; i < attempts && !_client->_stopped; ++i) {
            // Turns the loop until this attempt has ended, at most 500 times; virtual time does
            // not move meanwhile.
            for (int turn = 0; turn < 500 && _client->_connecting; ++turn)
                _loop->RunOnce(0.001);
            // 5.05 seconds is 101 steps of 0.05, the time in which the next attempt is expected to
            // start. A client that has given up is not waited for.
            if (!_client->_stopped)
                Advance(5.05);
        }
    }

    // Takes the frame off the server, so frames have to be asked for in the order the client sends
    // them.
    Bytes Next() { return _server->NextFrame(Pump()); }

    // Connects, says hello and takes the hello reply.
    void HelloWith(const std::string& session)
    {
        _server->SendFrame(1000, 0, RecordBody().String(session));
        const Bytes reply = Next();
        // A failed ASSERT in a helper returns from that helper only; the calling test carries on
        // unless it checks for a fatal failure.
        ASSERT_FALSE(reply.empty());
        ASSERT_EQ(FrameReader(reply, false).Type(), 999);
    }

    static RecordBody SuccessBody(int32_t status = 1, int32_t playerId = 4242, const std::string& name = "Player")
    {
        return LoginSuccessBody(status, playerId, name);
    }

    // Hello, login with a stored identity, and a successful answer: a session exists afterwards,
    // and _channelState holds the packet 10 the login sent.
    void LogIn(const std::string& session = "S1", int32_t playerId = 4242, const std::string& name = "Player")
    {
        LogIn(session, SuccessBody(1, playerId, name));
    }
    void LogIn(const std::string& session, const RecordBody& answer)
    {
        // Stored before connecting, so that the identity is already there when the hello makes the
        // client log in.
        StoreDeviceId(kDeviceId);
        _serverSequence = 0; // a new session numbers from 1 again
        ConnectClient();
        HelloWith(session);
        const Bytes login = Next();
        ASSERT_EQ(FrameReader(login, true).Type(), 1);
        // Incremented before use: the login answer is number 1, and a test that sends more frames
        // continues with ++_serverSequence, giving 2, 3 and so on.
        _server->SendFrame(2, ++_serverSequence, answer);
        _channelState = Next();
        ASSERT_EQ(FrameReader(_channelState, true).Type(), 10);
        // The client sends packet 10 in response to the login answer, so once that packet is here
        // the session can be checked without further turns.
        ASSERT_NE(_client->_session, nullptr);
    }

    std::string _folder;
    MainLoop* _loop = nullptr;
    TCPClient* _tcp = nullptr;
    ScriptedAvailability* _availability = nullptr;
    std::unique_ptr<FakeGameServer> _server;
    FakeServices _services;
    _QNNetworkClient* _client = nullptr;
    int _probes = 0;
    bool _webAnswers = true;
    int32_t _serverSequence = 0;
    Bytes _channelState;
};
