/*
 * Checks how the network client numbers, sends, parks, delivers and resends packets. Most tests
 * script a server: connect, send a hello, then read the client's frames one by one with Next, so
 * an expected frame has to be consumed before a later one can be compared. Some tests pass bytes
 * straight to OnData instead, and the last two drive a bare packet queue without a client. Client
 * and server number their packets independently, each from 1, and the expected numbers below
 * depend on every numbered frame sent before them.
 */
#include "NetworkFixture.h"

#include "QNPacketQueue.h"

namespace {

using Dispatch = NetworkTest;
using Recorder = _QNPacketCallback<PacketRecorder>;

// Holds the body alone; type and number are added when the packet is sent. The tests pass the
// pointer to Send and never delete it, even where the send is refused.
_QNNetworkPacket* IntBody(int32_t value)
{
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteInt(value);
    return packet;
}

// Takes the number from the caller, so a test can leave gaps, repeat a number or send out of
// order.
Bytes Deliver(int32_t type, int32_t sequence, int32_t value)
{
    return MakeFrame(type, sequence, RecordBody().Int(value).GetBytes());
}

TEST_F(Dispatch, SendingFollowsTheRegistrationFlags)
{
    // A null callback registers the type and its flags without a handler, which is enough for a
    // type the test just sends.
    _client->RegisterPacket(500, nullptr, kPacketAfterHello | kPacketSequenced);
    ConnectClient();
    _client->Send(500, IntBody(1)); // before the hello
    _client->Send(600, IntBody(2)); // unregistered, before a session
    EXPECT_TRUE(_server->StaysSilent(Pump(), 50));

    HelloWith("S1");
    EXPECT_EQ(FrameReader(Next(), true).Type(), 1023);
    _client->Send(500, IntBody(3)); // after the hello, without a session
    FrameReader afterHello(Next(), true);
    EXPECT_EQ(afterHello.Type(), 500);
    // Number 1 went to the 1023 frame. The two refused sends used up no number, otherwise this
    // would be 4.
    EXPECT_EQ(afterHello.Sequence(), 2);
    EXPECT_EQ(afterHello.Int(), 3);
    _client->Send(600, IntBody(4));
    EXPECT_TRUE(_server->StaysSilent(Pump(), 50));

    _server->SendFrame(1024, 1, RecordBody().String(kDeviceId).Bool(true));
    Next(); // login
    _server->SendFrame(2, 2, SuccessBody());
    Next(); // channel state
    _client->Send(600, IntBody(5)); // unregistered: numbered like any sequenced type
    FrameReader numbered(Next(), true);
    EXPECT_EQ(numbered.Type(), 600);
    // 1023, the first 500, the login and the channel state took 1 to 4; the 600 refused before the
    // session took none.
    EXPECT_EQ(numbered.Sequence(), 5);
    EXPECT_EQ(numbered.Int(), 5);
}

TEST_F(Dispatch, GapsAreParkedResyncedAndDeliveredInOrder)
{
    PacketRecorder recorder;
    _client->RegisterPacket(500, new Recorder(&recorder, &PacketRecorder::Take), kPacketAfterHello | kPacketSequenced);
    ConnectClient();
    HelloWith("S1");
    Next(); // 1023
    // Number 3 is left out: 1 and 2 are delivered at once, while 4 and 5 have to wait for it.
    for (int32_t n : {1, 2, 4, 5})
        _server->Send(Deliver(500, n, n * 10));
    Settle();
    EXPECT_EQ(recorder.bodies, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(_client->GetQueue().GetFirstParked(), 4);
    EXPECT_TRUE(_QNLog::Instance().Contains("Packet is not sequential. Sync"));

    // The two steps bracket the resync delay: nothing is sent after 0.95 seconds, but the request
    // is out by 1.05.
    Advance(0.95);
    EXPECT_TRUE(_server->StaysSilent(Pump(), 20));
    Advance(0.1);
    // Little-endian fields: type 1020, length 16 with the 8 header bytes included, then the range
    // 3 to 4. The end is exclusive, so this asks for packet 3 alone.
    EXPECT_EQ(Next(), (Bytes{0xFC, 0x03, 0, 0, 0x10, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

    // Filling the gap releases the parked 4 and 5 in the same pass, right after 3.
    _server->Send(Deliver(500, 3, 30));
    Settle();
    EXPECT_EQ(recorder.bodies, (std::vector<int32_t>{10, 20, 30, 40, 50}));
    EXPECT_EQ(_client->GetQueue().GetParkedCount(), 0u);

    // Number 2 was already delivered, so the value 99 must not reach the recorder.
    _server->Send(Deliver(500, 2, 99));
    Settle();
    EXPECT_EQ(recorder.bodies.size(), 5u);
    EXPECT_TRUE(_QNLog::Instance().Contains("Outdated packet (need 6). Ignore"));
}

TEST_F(Dispatch, ArrivalOfTheMissingPacketCancelsTheResync)
{
    PacketRecorder recorder;
    _client->RegisterPacket(500, new Recorder(&recorder, &PacketRecorder::Take), kPacketAfterHello | kPacketSequenced);
    ConnectClient();
    HelloWith("S1");
    Next();
    _server->Send(Deliver(500, 2, 20));
    Settle();
    _server->Send(Deliver(500, 1, 10));
    Settle();
    // Well past the one-second resync delay, so a request that was still pending would show up
    // here.
    Advance(1.5);
    EXPECT_TRUE(_server->StaysSilent(Pump(), 20));
    EXPECT_EQ(recorder.bodies, (std::vector<int32_t>{10, 20}));
}

TEST_F(Dispatch, ParkingIsCapped)
{
    _client->RegisterPacket(500, nullptr, kPacketAfterHello | kPacketSequenced);
    ConnectClient();
    HelloWith("S1");
    Next();
    Bytes flood;
    // Number 1 never arrives, so every frame has to be parked. The loop sends kMaxParkedPackets +
    // 1 of them, one more than the limit.
    for (int32_t n = 2; n <= int32_t(_QNNetworkClient::kMaxParkedPackets) + 2; ++n) {
        const Bytes frame = Deliver(500, n, n);
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    _server->Send(flood);
    EXPECT_TRUE(_server->WaitForClientClose(Pump()));
    EXPECT_TRUE(_client->_stopped);
    EXPECT_EQ(_client->_reason, kReasonConnectionBroken);
    // Ending the session also empties the parking area.
    EXPECT_EQ(_client->GetQueue().GetParkedCount(), 0u);
    EXPECT_TRUE(_QNLog::Instance().Contains("Too many packets out of order"));
}

TEST_F(Dispatch, ResendSendsKeptPacketsInOneWrite)
{
    _client->RegisterPacket(500, nullptr, kPacketAfterHello | kPacketSequenced);
    ConnectClient();
    HelloWith("S1");
    std::vector<Bytes> sent = {Next()}; // 1023 is number 1
    for (int32_t value : {2, 3, 4}) {
        _client->Send(500, IntBody(value));
        sent.push_back(Next());
    }
    // Asks for 2 up to but not including 5, which are the three probes at sent[1] to sent[3].
    _server->SendFrame(1021, 0, RecordBody().Int(2).Int(5));
    Settle();
    Bytes expected;
    for (int i = 1; i <= 3; ++i)
        expected.insert(expected.end(), sent[size_t(i)].begin(), sent[size_t(i)].end());
    // Collects frames until the expected size is reached; an empty frame means nothing more came
    // and ends the loop, leaving the comparison to fail.
    Bytes got;
    while (got.size() < expected.size()) {
        const Bytes frame = Next();
        if (frame.empty())
            break;
        got.insert(got.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(got, expected);
    // A request starting at 2 implies that everything below 2 arrived, so it also acknowledges 1.
    EXPECT_EQ(_client->GetQueue().GetLastAcknowledged(), 1);
    EXPECT_FALSE(_client->_stopped);
}

TEST_F(Dispatch, ResendOfAMissingPacketEndsTheSession)
{
    _client->RegisterPacket(500, nullptr, kPacketAfterHello | kPacketSequenced);
    ConnectClient();
    HelloWith("S1");
    Next();
    std::vector<Bytes> sent;
    for (int32_t value : {2, 3, 4}) {
        _client->Send(500, IntBody(value));
        sent.push_back(Next());
    }
    // Acknowledging 3 drops 3, 2 and 1; the request then starts at 4 and finds 5 missing.
    _server->SendFrame(1011, 0, RecordBody().Byte(0).Int(3).Int(0).Int(0));
    _server->SendFrame(1021, 0, RecordBody().Int(3).Int(6));
    // Packet 4 is still written before the missing 5 ends the session.
    EXPECT_EQ(Next(), sent[2]);
    EXPECT_TRUE(_server->WaitForClientClose(Pump()));
    EXPECT_EQ(_client->_reason, kReasonConnectionBroken);
    EXPECT_EQ(_services.serverErrors, std::vector<int>{4});
}

TEST_F(Dispatch, PacketsSentWhileDisconnectedWaitForAResendRequest)
{
    LogIn();
    _server->DropClient();
    // The client notices the drop while it is being pumped; the bound keeps a failure from hanging
    // the test.
    for (int i = 0; i < 500 && _client->_connected; ++i)
        Settle(1);
    _client->Send(600, IntBody(7)); // number 3, kept; a reconnect is already pending
    Advance(5.05);
    ASSERT_TRUE(_server->WaitForClient(Pump(), false));
    Settle();
    EXPECT_TRUE(_server->StaysSilent(Pump(), 30)); // the pending output was dropped on connecting
    _server->SendFrame(1000, 0, RecordBody().String("S2"));
    FrameReader reply(Next(), false);
    EXPECT_EQ(reply.Type(), 999);
    // The number survives the reconnect, so the kept packet is requested as 3 with the exclusive
    // end 4.
    _server->SendFrame(1021, 0, RecordBody().Int(3).Int(4));
    FrameReader resent(Next(), true);
    EXPECT_EQ(resent.Type(), 600);
    EXPECT_EQ(resent.Sequence(), 3);
    EXPECT_EQ(resent.Int(), 7);
}

TEST_F(Dispatch, HandlersRunNewestFirstAndDeclinedPacketsRewind)
{
    PacketRecorder older, newer;
    // Answering false declines the packet, which passes it on to the next handler.
    newer.answer = false;
    _client->RegisterPacket(500, nullptr, kPacketAfterHello | kPacketSequenced);
    _client->AddHandler(500, new Recorder(&older, &PacketRecorder::Take));
    _client->AddHandler(500, new Recorder(&newer, &PacketRecorder::Take));
    _client->AddHandler(500, new Recorder(&newer, &PacketRecorder::Take)); // same target: refused
    EXPECT_EQ(_client->FindDescriptor(500)->GetHandlerCount(), 2u);

    // Set by hand because no server is connected; type 500 is not accepted before the hello.
    _client->_helloReceived = true;
    const Bytes frame = Deliver(500, 1, 1234);
    _client->OnData(frame.data(), int(frame.size()));
    EXPECT_EQ(newer.bodies, std::vector<int32_t>{1234});
    EXPECT_EQ(older.bodies, std::vector<int32_t>{1234}); // read again from the body's start

    // Handlers are removed by their target object, not by the callback that wraps it.
    _client->RemoveHandler(500, &newer);
    const Bytes second = Deliver(500, 2, 5);
    _client->OnData(second.data(), int(second.size()));
    EXPECT_EQ(newer.bodies.size(), 1u);
    EXPECT_EQ(older.bodies.size(), 2u);
}

TEST_F(Dispatch, ReceivedPacketsNeedTheirConditions)
{
    PacketRecorder hello, session, always;
    _client->RegisterPacket(501, new Recorder(&hello, &PacketRecorder::Take), kPacketAfterHello);
    _client->RegisterPacket(502, new Recorder(&session, &PacketRecorder::Take), kPacketSession);
    _client->RegisterPacket(503, new Recorder(&always, &PacketRecorder::Take), kPacketAlways);
    auto deliver = [this](int32_t type) {
        // Number 0 builds a frame without a number field, as these types are registered without
        // kPacketSequenced.
        const Bytes frame = MakeFrame(type, 0, RecordBody().Int(type).GetBytes());
        _client->OnData(frame.data(), int(frame.size()));
    };
    for (int32_t type : {501, 502, 503, 777})
        deliver(type);
    EXPECT_TRUE(hello.bodies.empty());
    EXPECT_TRUE(session.bodies.empty());
    EXPECT_EQ(always.bodies, std::vector<int32_t>{503});

    _client->_helloReceived = true;
    deliver(501);
    // The hello alone does not satisfy kPacketSession, so 502 is still dropped.
    deliver(502);
    EXPECT_EQ(hello.bodies, std::vector<int32_t>{501});
    EXPECT_TRUE(session.bodies.empty());
}

TEST_F(Dispatch, TruncatedAndForeignFramesAreHarmless)
{
    LogIn();
    const std::vector<Bytes> frames = {
        MakeFrame(1000, 0, {}),                          // hello without its session name: declined
        MakeFrame(1011, 0, {}),                          // pong without a body
        MakeFrame(1021, 0, {}),                          // resend of nothing
        MakeFrame(4242, 0, Bytes(40, 0xEE)),             // a type nobody registered
        MakeFrame(1024, 0, RecordBody().Int(-5).GetBytes()), // sequenced type without a usable number
    };
    for (const Bytes& frame : frames)
        _server->Send(frame);
    Settle(40);
    EXPECT_TRUE(_client->_connected);
    EXPECT_NE(_client->_session, nullptr);
    EXPECT_EQ(_client->_reason, kReasonNone);
    EXPECT_EQ(_client->GetSessionStrings(), std::vector<std::string>{"S1"});
    // The login used server number 1, so 2 is expected next; the -5 is read as the packet's number
    // and lies below that.
    EXPECT_TRUE(_QNLog::Instance().Contains("Outdated packet (need 2). Ignore"));
}

TEST_F(Dispatch, UnregisteredHandlerTargetsAreContractViolations)
{
    PacketRecorder recorder;
    // EXPECT_DEATH runs the statement in a child process and matches the pattern against its error
    // output, so this process and its client carry on unchanged.
    EXPECT_DEATH(_client->AddHandler(4321, new Recorder(&recorder, &PacketRecorder::Take)), "_packets");
    EXPECT_DEATH(_client->RemoveHandler(4321, &recorder), "_packets");
}

TEST(PacketQueue, AcknowledgeDeletesDownwardUntilAGap)
{
    _QNPacketQueue queue;
    for (int i = 0; i < 5; ++i) {
        auto* packet = new _QNNetworkPacket(16);
        // AddSent stores the packet and returns its number, 1 to 5 here, which Build then writes
        // into the frame.
        packet->Build(500, queue.AddSent(packet));
    }
    queue.Acknowledge(0); // after a reset: stored, nothing deleted
    EXPECT_EQ(queue.GetLastAcknowledged(), 0);
    EXPECT_EQ(queue.GetKeptCount(), 5u);
    // Deletes 3, then 2 and 1, and stops at the missing 0; 4 and 5 stay available for a resend.
    queue.Acknowledge(3);
    EXPECT_EQ(queue.GetKeptCount(), 2u);
    EXPECT_EQ(queue.FindSent(3), nullptr);
    EXPECT_NE(queue.FindSent(4), nullptr);
    EXPECT_EQ(queue.FindSent(6), nullptr);
    queue.Acknowledge(2); // below the last acknowledged: nothing
    EXPECT_EQ(queue.GetLastAcknowledged(), 3);
    queue.Reset();
    EXPECT_EQ(queue.GetKeptCount(), 0u);
    EXPECT_EQ(queue.GetLastSent(), 0);
}

TEST(PacketQueue, CheckIncomingAndTakeParked)
{
    _QNPacketQueue queue;
    EXPECT_EQ(queue.CheckIncoming(1, nullptr), _QNPacketQueue::Deliver);
    // The first call moved the expected number on to 2, so the same number is now outdated.
    EXPECT_EQ(queue.CheckIncoming(1, nullptr), _QNPacketQueue::Outdated);
    auto* early = new _QNNetworkPacket(16);
    EXPECT_EQ(queue.CheckIncoming(3, early), _QNPacketQueue::Parked);
    EXPECT_EQ(queue.GetFirstParked(), 3);
    EXPECT_EQ(queue.TakeParked(), nullptr); // 2 is still missing
    EXPECT_EQ(queue.CheckIncoming(2, nullptr), _QNPacketQueue::Deliver);
    _QNNetworkPacket* taken = queue.TakeParked();
    EXPECT_EQ(taken, early);
    EXPECT_EQ(queue.GetFirstParked(), 0);
    // TakeParked hands the packet over, so the caller has to delete it.
    delete taken;
}

} // namespace
