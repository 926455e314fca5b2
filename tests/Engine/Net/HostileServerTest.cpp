// A game server that lies: forged counts, floods of new session ids, acknowledgements at the ends
// of the number range. The client must stay responsive, bounded in memory and free of undefined
// behaviour, and keep its session where the protocol lets it.

#include "NetworkFixture.h"

#include <climits>

namespace {

using Recorder = _QNPacketCallback<PacketRecorder>;

constexpr int32_t kProbeType = 500;

// The successful login answer cut into the pieces in front of each counted list.
RecordBody AccountHead(int32_t status = 1)
{
    return RecordBody().Int(status).Int(1700000000).Int(4242).String("Player").String("p").Byte(3).Byte(12);
}
RecordBody& UpToBlackList(RecordBody& body) { return body.Int(77).Int(1500).Int(900).Int(31).Bool(true); }
RecordBody& UpToFriends(RecordBody& body) { return UpToBlackList(body).Int(1).Int(11).Byte(1); }
RecordBody& UpToEmotes(RecordBody& body)
{
    return UpToFriends(body).Int(1).Int(55).String("Mate").String("p55").Byte(4).Int(56).Bool(false).Int(3001).Int(2002).Int(17);
}

Bytes Trailing(size_t count) { return Bytes(count, 0xAB); }

class HostileTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        _client->RegisterPacket(kProbeType, new Recorder(&_probe, &PacketRecorder::Take), kPacketSession | kPacketSequenced);
    }

    // A sequenced packet after the hostile input still reaches its handler: the session lives.
    void ExpectSessionAlive(int32_t value)
    {
        _server->SendFrame(kProbeType, ++_serverSequence, RecordBody().Int(value));
        Settle();
        ASSERT_FALSE(_probe.bodies.empty());
        EXPECT_EQ(_probe.bodies.back(), value);
        EXPECT_TRUE(_client->_connected);
        EXPECT_NE(_client->_session, nullptr);
        EXPECT_EQ(_client->_reason, kReasonNone);
    }

    // Sends `count` sequenced client packets of the probe type; returns their frames as written.
    std::vector<Bytes> SendProbes(int count)
    {
        std::vector<Bytes> frames;
        for (int i = 0; i < count; ++i) {
            auto* packet = new _QNNetworkPacket(64);
            packet->WriteInt(100 + i);
            _client->Send(kProbeType, packet);
            frames.push_back(Next());
        }
        return frames;
    }

    PacketRecorder _probe;
};

TEST_F(HostileTest, CountedListsOfTheLoginAnswerStopWhenAWholeEntryNoLongerFits)
{
    struct Case {
        const char* list;
        RecordBody head; // the record up to the forged count
        bool countIsByte;
        Bytes entry;     // one whole entry kept in front of the cut rest
        size_t trailing;
    };
    std::vector<Case> cases;
    for (size_t trailing : {0, 1, 2, 3}) {
        RecordBody blackList = AccountHead();
        RecordBody friends = AccountHead();
        RecordBody emotes = AccountHead();
        cases.push_back({"black list", UpToBlackList(blackList), false, RecordBody().Int(11).GetBytes(), trailing});
        cases.push_back({"friends", UpToFriends(friends), false,
                         RecordBody().Int(55).String("Mate").String("p55").Byte(4).Int(56).Bool(true).GetBytes(), trailing});
        cases.push_back({"emotes", UpToEmotes(emotes), true, RecordBody().Int(4001).GetBytes(), trailing});
    }
    // A friend needs 18 bytes at least: 17 left are a cut entry too.
    RecordBody friends = AccountHead();
    cases.push_back({"friends", UpToFriends(friends), false,
                     RecordBody().Int(55).String("Mate").String("p55").Byte(4).Int(56).Bool(true).GetBytes(), 17});

    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " with " + std::to_string(c.trailing) + " bytes after the count");
        _QNLog::Instance().Clear();
        RecordBody body = c.head;
        if (c.countIsByte)
            body.Byte(255);
        else
            body.Int(INT32_MAX);
        body.Raw(c.entry).Raw(Trailing(c.trailing));
        _server->SendFrame(2, ++_serverSequence, body);
        ASSERT_EQ(FrameReader(Next(), true).Type(), 10); // answered at once: the loop ended

        const _QNLoginAccount& account = _services.lastAccount;
        const std::string list = c.list;
        EXPECT_EQ(account.blackList.size(), 1u);
        EXPECT_EQ(account.friends.size(), list == "black list" ? 0u : 1u);
        if (c.trailing < 4) { // a longer rest is read by the fields after the list
            EXPECT_EQ(account.emotes.size(), list == "emotes" ? 1u : 0u);
        }
        EXPECT_TRUE(_QNLog::Instance().Contains("ends after 1")) << _QNLog::Instance().Dump();
        ExpectSessionAlive(int32_t(_serverSequence));
    }
}

TEST_F(HostileTest, RegistrationCandidatesStopWhenAWholeEntryNoLongerFits)
{
    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    ASSERT_EQ(FrameReader(Next(), true).Type(), 1);
    int32_t sequence = 0;
    for (size_t trailing : {0, 1, 2, 3, 12}) {
        SCOPED_TRACE(trailing);
        _services.candidates.clear();
        const RecordBody body = RecordBody().Int(8).Int(INT32_MAX).Int(9).String("a").Byte(1).String("p").Raw(Trailing(trailing));
        _server->SendFrame(2, ++sequence, body);
        Settle();
        EXPECT_EQ(_services.candidateStatus, 8);
        EXPECT_EQ(_services.candidates.size(), 1u);
        EXPECT_TRUE(_client->_connected);
    }
}

TEST_F(HostileTest, FloodOfNewSessionIdsKeepsTheListSmallAndEveryReplyWellFormed)
{
    ConnectClient();
    constexpr int kHellos = 100000;
    constexpr int kBatch = 500;
    int replies = 0;
    for (int sent = 0; sent < kHellos;) {
        Bytes batch;
        for (int i = 0; i < kBatch; ++i, ++sent) {
            const Bytes hello = MakeFrame(1000, 0, RecordBody().String("session-" + std::to_string(sent)).GetBytes());
            batch.insert(batch.end(), hello.begin(), hello.end());
        }
        _server->Send(batch);
        // Each hello is answered with 999 (the first also asks for a device id).
        for (int answered = 0; answered < kBatch;) {
            const Bytes frame = Next();
            ASSERT_FALSE(frame.empty()) << "no reply to hello " << replies;
            FrameReader read(frame, false);
            if (read.Type() == 1023)
                continue;
            ASSERT_EQ(read.Type(), 999);
            const int32_t count = read.Int();
            ASSERT_GE(count, 1);
            ASSERT_LE(count, int32_t(_QNNetworkClient::kMaxSessionStrings));
            std::string last;
            for (int32_t i = 0; i < count; ++i)
                last = read.String();
            EXPECT_EQ(last, "session-" + std::to_string(replies));
            read.Int();
            read.Int();
            ASSERT_TRUE(read.AtEnd());
            EXPECT_EQ(read.Length(), int32_t(frame.size()));
            ++replies;
            ++answered;
        }
        ASSERT_LE(_client->GetSessionStrings().size(), _QNNetworkClient::kMaxSessionStrings);
    }
    EXPECT_EQ(replies, kHellos);
    EXPECT_EQ(_client->GetSessionStrings().front(), "session-" + std::to_string(kHellos - 8));
    EXPECT_TRUE(_QNLog::Instance().Contains("the oldest is dropped"));
    EXPECT_TRUE(_client->_connected);
}

TEST_F(HostileTest, AcknowledgementsAtTheEndsOfTheNumberRange)
{
    struct Case {
        const char* name;
        std::vector<RecordBody> pongs;   // acknowledged numbers, in order
        std::vector<std::pair<int32_t, int32_t>> resends;
        int32_t lastAcknowledged;
        size_t kept;                      // of the three probes (numbers 3 to 5)
        std::vector<size_t> resent;       // indexes of the probes written again
        bool ends;                        // the protocol gives the session up (reason 2)
        bool refusalLogged;
    };
    auto pong = [](int32_t acknowledged) { return RecordBody().Byte(0).Int(acknowledged).Int(1).Int(0); };
    const std::vector<Case> cases = {
        {"pong beyond the sent, then a resend", {pong(INT32_MAX)}, {{3, 5}}, 2, 3, {0, 1}, false, true},
        {"resend from the top of the range", {}, {{INT32_MAX, INT32_MAX}}, 2, 3, {}, false, true},
        {"resend from the top, then a real acknowledgement", {pong(4)}, {{INT32_MAX, 6}}, 4, 1, {}, false, true},
        {"resend from the bottom of the range", {}, {{INT32_MIN, 6}}, 2, 3, {0, 1, 2}, false, false},
        {"lowest acknowledgement, then a resend", {pong(INT32_MIN)}, {{INT32_MIN, 4}}, INT32_MIN, 3, {}, true, false},
        {"resend past what was sent", {}, {{3, INT32_MAX}}, 2, 3, {0, 1, 2}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _QNLog::Instance().Clear();
        LogIn(); // numbers 1 and 2: login and channel state
        _server->SendFrame(1011, 0, pong(2));
        const std::vector<Bytes> probes = SendProbes(3);
        Settle();
        for (const RecordBody& body : c.pongs)
            _server->SendFrame(1011, 0, body);
        for (const auto& [from, to] : c.resends)
            _server->SendFrame(1021, 0, RecordBody().Int(from).Int(to));
        Settle();
        for (size_t index : c.resent)
            EXPECT_EQ(Next(), probes[index]) << "probe " << index;
        if (c.ends) {
            EXPECT_TRUE(_server->WaitForClientClose(Pump()));
            EXPECT_EQ(_client->_reason, kReasonConnectionBroken);
            EXPECT_TRUE(_client->_stopped);
        } else {
            EXPECT_TRUE(_server->StaysSilent(Pump(), 30));
            EXPECT_EQ(_client->GetQueue().GetLastAcknowledged(), c.lastAcknowledged);
            EXPECT_EQ(_client->GetQueue().GetKeptCount(), c.kept);
            ExpectSessionAlive(7);
            // Acknowledgements still free what they name.
            _server->SendFrame(1011, 0, pong(5));
            Settle();
            EXPECT_EQ(_client->GetQueue().GetKeptCount(), 0u);
        }
        EXPECT_EQ(_QNLog::Instance().Contains("beyond the last sent"), c.refusalLogged);
        _client->_reason = 0;
        _client->Disconnect();
        Settle();
    }
}

TEST_F(HostileTest, AfterEachFloodASocketLossReconnectsAndResumes)
{
    LogIn("S1");
    // A forged login answer, a burst of new session ids and an acknowledgement past the end.
    RecordBody forged = AccountHead();
    UpToBlackList(forged).Int(INT32_MAX).Raw(Trailing(3));
    _server->SendFrame(2, ++_serverSequence, forged);
    ASSERT_EQ(FrameReader(Next(), true).Type(), 10);
    for (int i = 0; i < 20; ++i) {
        _server->SendFrame(1000, 0, RecordBody().String("flood-" + std::to_string(i)));
        ASSERT_EQ(FrameReader(Next(), false).Type(), 999);
    }
    _server->SendFrame(1011, 0, RecordBody().Byte(0).Int(INT32_MAX).Int(_serverSequence).Int(0));
    _server->SendFrame(1021, 0, RecordBody().Int(INT32_MAX).Int(INT32_MAX));
    ExpectSessionAlive(1);

    // The socket drops: the client comes back after the delay the protocol gives, names the kept
    // sessions and continues the numbering, and the server's resend request is answered.
    const int32_t lastSent = _client->GetQueue().GetLastSent();
    const int connections = _server->Connections();
    _server->DropClient();
    for (int i = 0; i < 500 && _client->_connected; ++i)
        Settle(1);
    ASSERT_FALSE(_client->_connected);
    Advance(4.9); // the attempt began moments ago: five seconds
    EXPECT_EQ(_server->Connections(), connections);
    Advance(0.15);
    ASSERT_TRUE(_server->WaitForClient(Pump(), false));
    EXPECT_EQ(_server->Connections(), connections + 1);
    Settle();
    _server->SendFrame(1000, 0, RecordBody().String("S2"));
    FrameReader reply(Next(), false);
    ASSERT_EQ(reply.Type(), 999);
    const int32_t named = reply.Int();
    EXPECT_LE(named, int32_t(_QNNetworkClient::kMaxSessionStrings));
    std::string last;
    for (int32_t i = 0; i < named; ++i)
        last = reply.String();
    EXPECT_EQ(last, "S2");
    EXPECT_EQ(reply.Int(), _serverSequence);
    EXPECT_EQ(reply.Int(), lastSent);
    _server->SendFrame(1021, 0, RecordBody().Int(lastSent).Int(lastSent + 1));
    FrameReader resent(Next(), true);
    EXPECT_EQ(resent.Sequence(), lastSent);
    ExpectSessionAlive(2);
}

} // namespace
