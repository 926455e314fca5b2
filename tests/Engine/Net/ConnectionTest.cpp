/*
 * Checks the client's connection against a fake game server, frame by frame: hello, identity,
 * login, pings, loss, reconnection and the ways a session ends. The server greets with type 1000,
 * the client replies with 999 and then sends its login (1) or first asks for an identity (1023,
 * answered by 1024); type 2 answers the login, and 1010 and 1011 are the ping and its echo.
 * HelloWith also takes the 999 reply, so the following Next returns the packet after it. Time
 * moves through Advance, while Settle and the waits let the sockets work, so a test must do both
 * for a timed step to show at the server.
 */
#include "NetworkFixture.h"

#include "Fingerprint.h"

namespace {

using Connection = NetworkTest;

TEST_F(Connection, HelloReplyAndLoginWithAStoredIdentity)
{
    // Identity and token are stored before connecting, because the client builds its login as soon
    // as the hello arrives.
    StoreDeviceId(kDeviceId);
    StorePushToken("00aa11bb");
    ConnectClient();
    _server->SendFrame(1000, 0, RecordBody().String("S1"));

    const Bytes hello = Next();
    // Type 999 (E7 03), the full length 26 (1A), one session name with its length and text, then
    // two zero numbers: 4 + 4 + 4 + 4 + 2 + 4 + 4 = 26. This frame has no sequence number.
    EXPECT_EQ(hello, (Bytes{0xE7, 0x03, 0, 0, 0x1A, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'S', '1', 0, 0, 0, 0, 0, 0, 0, 0}));

    const Bytes login = Next();
    FrameReader read(login, true);
    EXPECT_EQ(read.Type(), 1);
    // The length field counts the whole frame, header included.
    EXPECT_EQ(read.Length(), int32_t(login.size()));
    EXPECT_EQ(read.Sequence(), 1);
    // The body starts after a header of 12 bytes: type, length and sequence number. Comparing raw
    // bytes fixes the little-endian order, which the reader alone would not show.
    EXPECT_EQ(Bytes(login.begin() + 12, login.begin() + 16), (Bytes{0x48, 0, 0, 0}));
    EXPECT_EQ(read.Int(), 72);
    EXPECT_EQ(read.Int(), 7); // pack-list version
    EXPECT_EQ(read.String(), kDeviceId);
    EXPECT_EQ(read.Int(), 1);
    EXPECT_EQ(read.String(), kDeviceId);
    EXPECT_EQ(read.String(), GetClientVersion());
    EXPECT_EQ(read.String(), "en");
    EXPECT_EQ(read.Int(), GetSecondsFromGMT());
    EXPECT_EQ(read.String(), "00aa11bb");
    EXPECT_EQ(read.String(), GetVendorId().value());
    EXPECT_EQ(read.String(), GetFingerprint());
    EXPECT_TRUE(read.AtEnd());
    EXPECT_TRUE(_client->_loginUnderWay);
}

// The login waits for the server's answer to the device-info request. The new identity is then
// stored, announced once on the event bus and used in the login, which takes sequence number 2
// because the request had 1.
TEST_F(Connection, LoginWithoutIdentityAsksForOneFirst)
{
    int newIdentityEvents = 0;
    struct Counter { int* count; void On(void*) { ++*count; } } counter{&newIdentityEvents};
    g_QNEventBus->Subscribe(kEventDeviceIdAssigned, new _QNDefaultCallback<Counter>(&counter, &Counter::On));

    ConnectClient();
    HelloWith("S1");
    const Bytes info = Next();
    FrameReader read(info, true);
    EXPECT_EQ(read.Type(), 1023);
    EXPECT_EQ(read.Sequence(), 1);
    EXPECT_EQ(read.String(), GetVendorId().value());
    EXPECT_EQ(read.String(), GetFingerprint());
    EXPECT_TRUE(read.AtEnd());

    _server->SendFrame(1024, 1, RecordBody().String(kDeviceId).Bool(false));
    const Bytes login = Next();
    FrameReader second(login, true);
    EXPECT_EQ(second.Type(), 1);
    EXPECT_EQ(second.Sequence(), 2);
    // Skips the two leading numbers of the login to reach the identity.
    second.Int();
    second.Int();
    EXPECT_EQ(second.String(), kDeviceId);
    EXPECT_EQ(LoadDeviceId().value_or(""), kDeviceId);
    EXPECT_EQ(newIdentityEvents, 1);
}

// A stored value is not enough: one of the wrong length leads to the device-info request, just
// like an empty store.
TEST_F(Connection, ShortStoredIdentityCountsAsNone)
{
    StoreDeviceId("too-short");
    ConnectClient();
    HelloWith("S1");
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1023);
}

TEST_F(Connection, SuccessfulLoginMakesTheSessionAndSendsChannelState)
{
    _services.channels = {{31, 9}, {56, 4}};
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    Next();
    _server->SendFrame(2, 1, SuccessBody());
    // Waiting for the channel-state packet also gives the client time to handle the login answer,
    // so the session can be examined right after it.
    const Bytes state = Next();

    ASSERT_NE(_client->_session, nullptr);
    const _QNLoginAccount& account = _services.lastAccount;
    EXPECT_EQ(account.id, 4242);
    EXPECT_EQ(account.name, "Player");
    EXPECT_EQ(account.photo, "photo1");
    EXPECT_EQ(account.colour, 3);
    EXPECT_EQ(account.level, 12);
    EXPECT_EQ(account.valueA, 77);
    EXPECT_EQ(account.valueB, 1500.0f);
    EXPECT_EQ(account.money, 900);
    EXPECT_EQ(account.chatChannel, 31);
    EXPECT_TRUE(account.notifications);
    EXPECT_EQ(account.blackList, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(account.valueC, 1);
    ASSERT_EQ(account.friends.size(), 1u);
    EXPECT_EQ(account.friends[0].name, "Mate");
    EXPECT_EQ(account.friends[0].chatChannel, 56);
    EXPECT_EQ(account.diceItem, 3001);
    EXPECT_EQ(account.boardItem, 2002);
    EXPECT_EQ(account.checkersItem, 17);
    EXPECT_EQ(account.emotes, (std::vector<int32_t>{4001, 4002, 4003, 4004, 4005, 4006}));
    EXPECT_EQ(_services.serverTimes.back(), 1700000.0);
    // The order counts too: these calls are compared as a sequence.
    EXPECT_EQ(_services.calls, (std::vector<std::string>{"ResendTransactions", "SendInvitationKeys", "ResetChannels"}));
    EXPECT_EQ(_services.channelMask, 0x24);

    // Packet 10: one nested record of type 0 without a number holding the channel states.
    FrameReader read(state, true);
    EXPECT_EQ(read.Type(), 10);
    EXPECT_EQ(read.Sequence(), 2);
    // The size of the nested record comes first, then the record's own type 0, its length and the
    // pair count: 4 + 4 + 4 + 2 x 8 = 28.
    EXPECT_EQ(read.Int(), 28);
    EXPECT_EQ(read.Int(), 0);
    EXPECT_EQ(read.Int(), 28);
    EXPECT_EQ(read.Int(), 2);
    for (int32_t expected : {31, 9, 56, 4})
        EXPECT_EQ(read.Int(), expected);
    EXPECT_TRUE(read.AtEnd());
}

// The hello reply lists the session names the client still holds. The same name again is not
// listed twice, a loss adds the new name behind the old one, and Disconnect clears the list and
// the kept packets.
TEST_F(Connection, RepeatedHelloAndSessionStrings)
{
    ConnectClient();
    HelloWith("S1");
    Next(); // 1023
    _server->SendFrame(1000, 0, RecordBody().String("S1"));
    FrameReader same(Next(), false);
    EXPECT_EQ(same.Type(), 999);
    EXPECT_EQ(same.Int(), 1);
    EXPECT_EQ(same.String(), "S1");

    // A socket loss keeps the old session's name for the new hello.
    _server->DropClient();
    // The connection was attempted only moments ago, so the client waits 5 s before trying again.
    Advance(5.1);
    ASSERT_TRUE(_server->WaitForClient(Pump(), false));
    for (int i = 0; i < 500 && !_client->_connected; ++i)
        Settle(1);
    // Sent directly rather than with HelloWith, since the test has to read the reply itself.
    _server->SendFrame(1000, 0, RecordBody().String("S2"));
    FrameReader both(Next(), false);
    EXPECT_EQ(both.Type(), 999);
    EXPECT_EQ(both.Int(), 2);
    EXPECT_EQ(both.String(), "S1");
    EXPECT_EQ(both.String(), "S2");
    EXPECT_EQ(both.Int(), 0);
    EXPECT_EQ(both.Int(), 1); // the device-info request of the first connection is still kept
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1023); // the lost request goes out again

    // After a disconnect only the new name is sent, and the numbers start again.
    _client->Disconnect();
    ConnectClient();
    _server->SendFrame(1000, 0, RecordBody().String("S3"));
    FrameReader fresh(Next(), false);
    EXPECT_EQ(fresh.Int(), 1);
    EXPECT_EQ(fresh.String(), "S3");
    EXPECT_EQ(fresh.Int(), 0);
    EXPECT_EQ(fresh.Int(), 0);
}

// The old name stays beside the new one until the server sends something the client accepts on the
// new connection; after that only the current name is left.
TEST_F(Connection, FirstAcceptedPacketTrimsTheSessionStrings)
{
    ConnectClient();
    HelloWith("S1");
    Next(); // 1023
    _server->DropClient();
    Advance(5.1);
    ASSERT_TRUE(_server->WaitForClient(Pump(), false));
    Settle();
    HelloWith("S2");
    EXPECT_EQ(_client->GetSessionStrings().size(), 2u);
    _server->SendFrame(1011, 0, RecordBody().Byte(0).Int(0).Int(0).Int(0)); // flag 4
    Settle();
    EXPECT_EQ(_client->GetSessionStrings(), std::vector<std::string>{"S2"});
}

// The first ping comes 5 s after the login, so 4.9 s must stay silent and 5.05 s must not.
TEST_F(Connection, PingEveryFiveSecondsWithTheLatency)
{
    LogIn();
    Advance(4.9);
    EXPECT_TRUE(_server->StaysSilent(Pump(), 20));
    Advance(0.15);
    const Bytes ping = Next();
    // Type, length, one counter byte and three numbers: 4 + 4 + 1 + 3 x 4 = 21. A ping has no
    // sequence number and does not count as a sent packet.
    EXPECT_EQ(ping.size(), 21u);
    FrameReader read(ping, false);
    EXPECT_EQ(read.Type(), 1010);
    EXPECT_EQ(read.Byte(), 1);
    EXPECT_EQ(read.Int(), 2); // last sent: login, channel state
    EXPECT_EQ(read.Int(), 1); // last received: the login answer
    EXPECT_EQ(read.Int(), 0);

    // The echo of the current ping takes the latency from the stopwatch.
    Advance(0.3);
    // The first number after the counter acknowledges the client's packets up to 2, which empties
    // the queue of kept ones. The last is the server time in milliseconds: 1700000500 becomes
    // 1700000.5 s.
    _server->SendFrame(1011, 0, RecordBody().Byte(1).Int(2).Int(1).Int(1700000500));
    Settle();
    EXPECT_NEAR(_client->_latency, 0.3f, 0.06f);
    EXPECT_EQ(_services.serverTimes.back(), 1700000.5);
    EXPECT_EQ(_client->GetQueue().GetKeptCount(), 0u);
    EXPECT_EQ(_client->GetQueue().GetLastAcknowledged(), 2);
}

// The counter is one byte, so 255 is followed by 0, and the distance to an echo is taken modulo
// 256: from 250 to 3 is 6 + 3 = 9 pings of 5 s each.
TEST_F(Connection, PingCounterWrapsAndCountsOutstandingPings)
{
    LogIn();
    // Counter and echo are set alike so that no ping counts as outstanding before the wrap.
    _client->_pingCounter = 255;
    _client->_pingEcho = 255;
    Advance(5.05);
    FrameReader wrapped(Next(), false);
    EXPECT_EQ(wrapped.Type(), 1010);
    EXPECT_EQ(wrapped.Byte(), 0);

    // An echo of 250 against a counter of 3: nine pings outstanding, 45 s.
    _client->_pingCounter = 3;
    _services.connectionStates.clear();
    _server->SendFrame(1011, 0, RecordBody().Byte(250).Int(0).Int(1).Int(0));
    Settle();
    EXPECT_FLOAT_EQ(_client->_latency, 45.0f);
    EXPECT_EQ(_services.connectionStates, std::vector<int>{2});
}

// States are reported on crossing a threshold, not on every change. The cases place one threshold
// between 0.8 and 1.2 and the other between 4 and 6; moving within a band, or staying at 6,
// reports nothing.
TEST_F(Connection, LatencyIndicatorChangesOnlyAtItsThresholds)
{
    struct Case {
        float from;
        float to;
        std::vector<int> states;
    };
    const Case cases[] = {
        {0.4f, 0.8f, {}}, {1.2f, 0.8f, {0}}, {4.0f, 6.0f, {2}}, {0.2f, 1.5f, {1}}, {6.0f, 6.0f, {}},
    };
    for (const auto& c : cases) {
        // Written directly, because SetLatency would report a state for the starting value too.
        _client->_latency = c.from;
        _services.connectionStates.clear();
        _client->SetLatency(c.to);
        EXPECT_EQ(_services.connectionStates, c.states) << c.from << " -> " << c.to;
    }
}

TEST_F(Connection, SilentServerIsDroppedByThePingWatchdogAndReconnected)
{
    LogIn();
    Advance(15.05); // three pings without an answer: from the second one the watchdog runs
    // 10 s lies above the upper threshold, hence state 2.
    EXPECT_FLOAT_EQ(_client->_latency, 10.0f);
    EXPECT_EQ(_services.connectionStates.back(), 2);
    const int before = _server->Connections();
    Advance(10.0);
    EXPECT_TRUE(_server->WaitForClientClose(Pump()));
    EXPECT_FALSE(_client->_connected);
    EXPECT_TRUE(_client->IsReconnectPending());
    Advance(1.05); // the attempt is long past: one second
    EXPECT_TRUE(_server->WaitForClient(Pump(), false));
    // Exactly one more connection: the client must not open several while it waits.
    EXPECT_EQ(_server->Connections(), before + 1);
    EXPECT_NE(_client->_session, nullptr); // a loss keeps the session
}

// The wait depends on how long ago the last attempt began: 1 s ago gives 5 s, 6 s ago gives 1 s.
// Each wait is bracketed, with silence 0.1 s before its end and a connection 0.05 s after it.
TEST_F(Connection, ReconnectWaitsLongerAfterAFreshAttempt)
{
    struct Case {
        double aliveFor;
        double wait;
    };
    for (const Case c : {Case{1.0, 5.0}, Case{6.0, 1.0}}) {
        SCOPED_TRACE(c.aliveFor);
        ConnectClient();
        Advance(c.aliveFor);
        const int before = _server->Connections();
        _server->DropClient();
        for (int i = 0; i < 500 && _client->_connected; ++i)
            Settle(1);
        ASSERT_FALSE(_client->_connected);
        // A loss outside a login sets the latency to 10, so the indicator shows a bad connection
        // without waiting for pings.
        EXPECT_FLOAT_EQ(_client->_latency, 10.0f);
        Advance(c.wait - 0.1);
        EXPECT_EQ(_server->Connections(), before);
        Advance(0.15);
        EXPECT_TRUE(_server->WaitForClient(Pump(), false));
        EXPECT_EQ(_server->Connections(), before + 1);
        // Ends the connection so that the next case starts with a fresh attempt.
        _client->Disconnect();
        Settle();
    }
}

// While a login is under way a loss does not touch the latency, so no state is reported, unlike a
// loss on an idle connection. The login that got no answer is sent again after the new hello.
TEST_F(Connection, LossDuringALoginLeavesTheLatencyAndSendsTheLoginAgain)
{
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1);
    _services.connectionStates.clear();
    _server->DropClient();
    for (int i = 0; i < 500 && _client->_connected; ++i)
        Settle(1);
    EXPECT_FLOAT_EQ(_client->_latency, 0.0f);
    EXPECT_TRUE(_services.connectionStates.empty());
    Advance(5.05);
    ASSERT_TRUE(_server->WaitForClient(Pump(), false));
    Settle();
    HelloWith("S2");
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1);
}

// The login may wait 24 x 5 = 120 s at most here. The sign-in panel holds the watchdog back for
// the first 60 s; once it is closed, the client must stop by itself, without a reason or an error
// message.
TEST_F(Connection, LoginWatchdogDisconnectsAnUnansweredLogin)
{
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    Next();
    _services.authorizationShown = true;
    // Pings are answered, so only the login watchdog can end the connection.
    for (int tick = 1; tick <= 24 && !_client->_stopped; ++tick) {
        Advance(5.0);
        if (tick == 12) {
            EXPECT_FALSE(_client->_stopped); // the sign-in panel is open: keep waiting
            _services.authorizationShown = false;
        }
        // A stopped client sends no more pings, so Next would wait in vain.
        if (_client->_stopped)
            break;
        FrameReader ping(Next(), false);
        ASSERT_EQ(ping.Type(), 1010);
        // The echo has to carry the counter of the ping it answers, or the pings would count as
        // outstanding and the ping watchdog would step in.
        _server->SendFrame(1011, 0, RecordBody().Byte(ping.Byte()).Int(0).Int(0).Int(0));
        Settle(2);
    }
    EXPECT_TRUE(_client->_stopped);
    EXPECT_EQ(_client->_reason, kReasonNone);
    EXPECT_TRUE(_services.serverErrors.empty());
    EXPECT_TRUE(_server->WaitForClientClose(Pump()));
}

TEST_F(Connection, LoginAnswers)
{
    // A candidateStatus of -1 means that no candidates were handed over. The disconnected flag
    // tells the answers that stop the client (6, 7 and 10) from those that leave the connection
    // open.
    struct Case {
        const char* name;
        RecordBody body;
        int32_t reason;
        bool disconnected;
        int32_t candidateStatus;
        size_t candidates;
    };
    // The forged count announces 0x7fffffff entries but holds one: reading ends with the data, and
    // the one complete entry is still delivered.
    const std::vector<Case> cases = {
        {"status 4", RecordBody().Int(4), kReasonLoginStatus4, false, -1, 0},
        {"status 5", RecordBody().Int(5).Int(9).Byte(2).String("ph"), kReasonLoginStatus5, false, 5, 1},
        {"status 6", RecordBody().Int(6), kReasonLoginStatus6, true, -1, 0},
        {"status 7", RecordBody().Int(7).Int(12), kReasonPackListRequired, true, -1, 0},
        {"status 8", RecordBody().Int(8).Int(2).Int(1).String("a").Byte(1).String("p").Int(2).String("b").Byte(2).String("q"),
         kReasonLoginStatus8, false, 8, 2},
        {"status 8 with a forged count", RecordBody().Int(8).Int(0x7fffffff).Int(1).String("a").Byte(1).String("p"),
         kReasonLoginStatus8, false, 8, 1},
        {"status 9", RecordBody().Int(9), kReasonLoginStatus9, false, -1, 0},
        {"status 10", RecordBody().Int(10).Int(30).String("Rude"), kReasonSuspended, true, -1, 0},
    };
    // Storing it once will do: none of these answers removes the identity, as the login at the
    // start of each case shows.
    StoreDeviceId(kDeviceId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _services.candidateStatus = -1;
        _services.candidates.clear();
        ConnectClient();
        HelloWith("S1");
        ASSERT_EQ(FrameReader(Next(), true).Type(), 1);
        _server->SendFrame(2, 1, c.body);
        Settle();
        EXPECT_EQ(_client->_reason, c.reason);
        EXPECT_EQ(_client->_stopped, c.disconnected);
        EXPECT_EQ(_client->_session, nullptr);
        EXPECT_EQ(_services.candidateStatus, c.candidateStatus);
        EXPECT_EQ(_services.candidates.size(), c.candidates);
        EXPECT_TRUE(_services.serverErrors.empty());
        // Cleared before the disconnect so that one case's reason does not reach the next.
        _client->_reason = 0;
        _client->Disconnect();
        Settle();
    }
    // Only status 7 asks for a version check, with the 12 from its body.
    EXPECT_EQ(_services.checkedVersions, std::vector<int32_t>{12});
    ASSERT_NE(_client->_suspensionNotice, nullptr);
    EXPECT_EQ(_client->_suspensionNotice->text, "Rude");
    // The body gives 30 and the notice holds seconds: 30 x 60 = 1800.
    EXPECT_EQ(_client->_suspensionNotice->seconds, 1800);
}

// Status 0 stops the client for good: a later hello, and even a direct SendLogin, raises the
// new-version alert each time and sends nothing.
TEST_F(Connection, OutdatedClientNeverLogsInAgain)
{
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    Next();
    _server->SendFrame(2, 1, RecordBody().Int(0));
    Settle();
    EXPECT_EQ(_client->_reason, kReasonOutdatedVersion);
    EXPECT_TRUE(_client->_stopped);
    EXPECT_TRUE(_services.serverErrors.empty());

    ConnectClient();
    HelloWith("S2");
    EXPECT_EQ(_services.newVersionAlerts, 1);
    _client->SendLogin();
    EXPECT_EQ(_services.newVersionAlerts, 2);
    EXPECT_TRUE(_server->StaysSilent(Pump(), 50));
}

// Status 3 makes the client forget its identity and ask for another on the same connection. The
// numbering runs on: login 1, request 2, new login 3.
TEST_F(Connection, StatusThreeAsksForANewIdentity)
{
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1);
    _server->SendFrame(2, 1, RecordBody().Int(3));
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1023);
    // Checked before the server answers, since the answer stores a new identity.
    EXPECT_FALSE(LoadDeviceId().has_value());
    const std::string fresh = "ffffffff-0123-4567-89ab-0123456789ab";
    _server->SendFrame(1024, 2, RecordBody().String(fresh).Bool(true));
    FrameReader login(Next(), true);
    EXPECT_EQ(login.Type(), 1);
    EXPECT_EQ(login.Sequence(), 3);
    login.Int();
    login.Int();
    EXPECT_EQ(login.String(), fresh);
}

// The game mode is set before the login, so the success finds an online game running. The client
// then ends the connection instead of making a session, and reports error 4.
TEST_F(Connection, SuccessDuringAnOnlineGameIsRefused)
{
    _services.gameMode = 3;
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    Next();
    _server->SendFrame(2, 1, SuccessBody());
    Settle();
    EXPECT_EQ(_client->_reason, kReasonConnectionBroken);
    EXPECT_TRUE(_client->_stopped);
    EXPECT_EQ(_services.sessionsMade, 0);
    EXPECT_EQ(_services.serverErrors, std::vector<int>{4});
}

// The body is a complete success body with only the status changed, so there is enough data to
// read it as one.
TEST_F(Connection, UnknownStatusIsLoggedAndReadAsSuccess)
{
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    Next();
    _server->SendFrame(2, 1, SuccessBody(42));
    EXPECT_EQ(FrameReader(Next(), true).Type(), 10);
    EXPECT_NE(_client->_session, nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("Unknown login status 42"));
}

// Types 7 and 8 both end the session, and the flag in type 8 selects the reason. A broken
// connection raises no error but sends intent 0x4002, except in an offline game (mode 0), which
// may go on.
TEST_F(Connection, ServerEndsTheSession)
{
    struct Case {
        const char* name;
        int32_t type;
        RecordBody body;
        int32_t gameMode;
        int32_t reason;
        std::vector<int> errors;
        std::vector<int32_t> intents;
    };
    const std::vector<Case> cases = {
        {"timed out", 7, RecordBody(), -1, kReasonSessionTimeout, {1}, {}},
        {"session out", 8, RecordBody().Bool(true), -1, kReasonSessionOut, {2}, {}},
        {"broken without a game", 8, RecordBody().Bool(false), -1, kReasonConnectionBroken, {}, {0x4002}},
        {"broken in an online game", 8, RecordBody().Bool(false), 7, kReasonConnectionBroken, {}, {0x4002}},
        {"broken in an offline game", 8, RecordBody().Bool(false), 0, kReasonConnectionBroken, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _services.serverErrors.clear();
        _services.intents.clear();
        // The login has to happen without a game, because a success during an online game is
        // refused; the case's own mode is set afterwards.
        _services.gameMode = -1;
        LogIn();
        _services.gameMode = c.gameMode;
        _server->SendFrame(c.type, 0, c.body);
        EXPECT_TRUE(_server->WaitForClientClose(Pump()));
        EXPECT_EQ(_client->_reason, c.reason);
        EXPECT_TRUE(_client->_stopped);
        EXPECT_EQ(_client->_session, nullptr);
        EXPECT_EQ(_services.serverErrors, c.errors);
        EXPECT_EQ(_services.intents, c.intents);
        _client->_reason = 0;
    }
}

// The session, the queue and the server data are cleared in any case, but without the wish to be
// online there is no event and no error, even though the reason is a session timeout, which would
// otherwise report error 1.
TEST_F(Connection, DisconnectWithoutOnlineWantedKeepsTheScreen)
{
    LogIn();
    _client->_onlineWanted = false;
    _services.calls.clear();
    int events = 0;
    struct Counter { int* count; void On(void*) { ++*count; } } counter{&events};
    g_QNEventBus->Subscribe(kEventDisconnected, new _QNDefaultCallback<Counter>(&counter, &Counter::On));
    _client->_reason = kReasonSessionTimeout;
    _client->Disconnect();
    EXPECT_EQ(_client->_session, nullptr);
    EXPECT_EQ(_client->GetQueue().GetLastSent(), 0);
    EXPECT_EQ(_services.calls, (std::vector<std::string>{"ResetChannels", "ClearSignals", "ResetStoreServerData"}));
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(_services.serverErrors.empty());
}

// The reason is the same in both passes, but the message depends on whether the web can be
// reached: error 3 if it answers, error 0 if it does not.
TEST_F(Connection, FourFailedAttemptsEndWithReasonThree)
{
    for (bool web : {true, false}) {
        SCOPED_TRACE(web ? "the web answers" : "no web");
        _webAnswers = web;
        _services.serverErrors.clear();
        // Set again for each pass, since errors are shown only while the client is meant to be
        // online.
        _client->_onlineWanted = true;
        const int port = _server->Port();
        _server.reset(); // nobody listens any more
        FailConnecting(4);
        EXPECT_TRUE(_client->_stopped);
        EXPECT_EQ(_client->_reason, kReasonSocketFailed);
        EXPECT_EQ(_services.serverErrors, std::vector<int>{web ? 3 : 0});
        // The next pass starts by asking the server for its port, so a new one has to exist, and
        // the client must know its port.
        _server = std::make_unique<FakeGameServer>();
        _services.serverPort = _server->Port();
        (void)port;
    }
}

// Without a server every attempt fails alike: the first attempt and the first loss are warnings,
// their repeats go to the debug log only, until a connection is made; a new failure after it is
// news again.
TEST_F(Connection, RepeatedFailuresAreLoggedOnceUntilTheStateChanges)
{
    char* echoed = nullptr;
    size_t echoedSize = 0;
    // The memory stream writes through both variables, so they must outlive it; their values are
    // valid only after a flush or a close.
    FILE* echo = open_memstream(&echoed, &echoedSize);
    ASSERT_NE(echo, nullptr);
    // Runs on early returns from failed assertions too. The log lets go of the stream before it is
    // closed, and the buffer is freed last; text is a reference because closing may still move the
    // buffer.
    struct Quiet
    {
        FILE* echo;
        char*& text;
        ~Quiet()
        {
            _QNLog::Instance().SetDebug(false);
            _QNLog::Instance().SetEcho(nullptr);
            std::fclose(echo);
            std::free(text);
        }
    } quiet{echo, echoed};
    _QNLog::Instance().SetEcho(echo);
    _QNLog::Instance().SetDebug(true);
    auto count = [](const std::string& text, const char* part) {
        int found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    };
    // Fails until the client gives up, then once more when asked again.
    auto failWithoutServer = [this] {
        _client->_onlineWanted = true;
        FailConnecting(8);
    };
    // With the server gone, two runs of four attempts make eight failures: one warning is kept and
    // seven repeats appear as debug lines.
    _server.reset();
    failWithoutServer();
    ASSERT_TRUE(_client->_stopped);
    failWithoutServer();
    // Brings the buffer and its size up to date; the copy below is then independent of later
    // writes.
    std::fflush(echo);
    std::string debug(echoed, echoedSize);
    const std::string kept = _QNLog::Instance().Dump();
    EXPECT_EQ(count(kept, "!!! Connecting to server"), 1) << kept;
    EXPECT_EQ(count(kept, "[TCPClient] Connection lost: "), 1) << kept;
    // Debug lines are echoed only, never kept.
    EXPECT_EQ(count(debug, "!!! Connecting to server (attempt "), 7) << debug;
    EXPECT_EQ(count(debug, "[TCPClient] Connection lost again: "), 7) << debug;

    // A connection made, then lost for good: the first failure after it is a warning again.
    _server = std::make_unique<FakeGameServer>();
    _services.serverPort = _server->Port();
    ConnectClient();
    _client->Disconnect();
    Settle();
    _server.reset();
    failWithoutServer();
    EXPECT_EQ(count(_QNLog::Instance().Dump(), "!!! Connecting to server"), 2);
    EXPECT_EQ(count(_QNLog::Instance().Dump(), "[TCPClient] Connection lost: "), 2);
}

// A notice that the network is gone does not end the session by itself: the client still finds its
// server reachable and carries on.
TEST_F(Connection, UnreachableNetworkWhileLoggedIn)
{
    LogIn();
    _services.serverPort = 0; // no further attempt
    _availability->notify(false); // the server is on loopback: it stays reachable
    EXPECT_FALSE(_client->_stopped);
    EXPECT_TRUE(_tcp->IsInternetAvailable());
}

// Port 0 stands for a missing entry: the client stops at once, with no retries, and the log names
// what is missing.
TEST_F(Connection, MissingServerEntryIsReported)
{
    _services.serverPort = 0;
    _client->Connect();
    EXPECT_TRUE(_client->_stopped);
    EXPECT_EQ(_client->_reason, kReasonSocketFailed);
    EXPECT_TRUE(_QNLog::Instance().Contains("GameServer"));
}

TEST_F(Connection, OversizedFrameClosesAndTheClientReconnects)
{
    LogIn();
    const int before = _server->Connections();
    // Only the header is sent, with a length one above 16 MiB (16777217). The client must refuse
    // it from the length alone, without waiting for the body.
    _server->Send(RecordBody().Int(1011).Int(16 * 1024 * 1024 + 1).GetBytes());
    EXPECT_TRUE(_server->WaitForClientClose(Pump()));
    for (int i = 0; i < 500 && _client->_connected; ++i)
        Settle(1);
    EXPECT_FALSE(_client->_connected);
    EXPECT_TRUE(_QNLog::Instance().Contains("Frame length 16777217 is out of range"));
    Advance(5.05); // the attempt began moments ago
    EXPECT_TRUE(_server->WaitForClient(Pump(), false));
    EXPECT_EQ(_server->Connections(), before + 1);
}

TEST_F(Connection, SecretsStayOutOfTheLog)
{
    // Stored before the login so that the token travels in the login packet as well as in the
    // separate push-token packet.
    StorePushToken("5ec2e7700ce2");
    LogIn();
    _client->SendPushToken("5ec2e7700ce2");
    Next();
    _server->SendFrame(1000, 0, RecordBody().String("S9"));
    Next();
    _client->Disconnect();
    const std::string log = _QNLog::Instance().Dump();
    // Proves that the log was written at all; on an empty log the searches below would succeed
    // without showing anything.
    EXPECT_NE(log.find("Connecting to server"), std::string::npos);
    for (const std::string& secret : {std::string(kDeviceId), std::string("5ec2e7700ce2"), GetVendorId().value(),
                                      GetFingerprint()})
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
}

} // namespace
