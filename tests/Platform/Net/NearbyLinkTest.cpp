/*
 * Tests MultipeerConectivity over real loopback sockets, mostly against RawNearbyPeer, which
 * handles the wire bytes itself. A usual test starts a link, has the peer announce itself, invites
 * it, lets it answer and then exchanges records, while RecordingDelegate notes what the link
 * reports. Timers follow virtual clocks that stand still until Advance moves them, so a
 * thirty-second limit costs no real time. Socket traffic still needs the main loop to turn, which
 * Until does up to a condition and Settle for a short fixed time.
 */
#include "MainLoop.h"
#include "MultipeerConectivity.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "RawNearbyPeer.h"
#include "UnalignedStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = RawNearbyPeer::Bytes;

// What the link told the game and the search window.
struct RecordingDelegate : MultipeerConectivityDelegate
{
    // Calls are kept as plain texts such as "state Bob 1", in the order they came, so a test can
    // count an exact call with Count.
    void AddPeer(const std::string& name) override { calls.push_back("add " + name); }
    void RemovePeer(const std::string& name) override { calls.push_back("remove " + name); }
    void SetPeerState(const std::string& name, int state) override
    {
        calls.push_back("state " + name + " " + std::to_string(state));
    }
    void ShowInvitation() override { calls.push_back("invitation"); }
    // A null record means that this side hosts: the delegate fills in the variant and length that
    // the link then sends. Otherwise this side is the guest and gets the host's start record,
    // whose bytes are copied because the record is destroyed with the parameter.
    bool CreateNearbyGame(std::unique_ptr<_QNNetworkPacket> record, int& v, int& l) override
    {
        if (record == nullptr)
        {
            ++hosted;
            v = variant;
            l = length;
        }
        else
        {
            ++guested;
            const uint8_t* bytes = record->GetContentData();
            startRecords.emplace_back(bytes, bytes + record->GetContentSize());
        }
        return true;
    }
    void ReceiveRecord(_QNNetworkPacket& record) override
    {
        // Counted even when the bytes are not kept, so the long stream test can follow its
        // progress without storing the stream.
        ++received;
        const uint8_t* bytes = record.GetContentData();
        if (keepRecords)
            records.emplace_back(bytes, bytes + record.GetContentSize());
    }
    void OnPeerLeft() override { ++left; }

    int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    std::vector<Bytes> records;
    std::vector<Bytes> startRecords;
    bool keepRecords = true;
    int received = 0;
    int hosted = 0;
    int guested = 0;
    int left = 0;
    int variant = 1;
    int length = 3;
};

// A record is type, whole length and body. Type 1 carries one four-byte number of milliseconds, so
// it is 8 + 4 = 12 bytes long.
Bytes WaitRecord(int32_t ms)
{
    Bytes body;
    RawNearbyPeer::PutInt(body, ms);
    return RawNearbyPeer::Record(1, body);
}

// The body has 12 bytes, with the variant at offset 6 and the length at 7. Behind the eight header
// bytes these are bytes 14 and 15 of a 20-byte record.
Bytes StartRecord(int variant, int length)
{
    return RawNearbyPeer::Record(2, {0, 0, 0, 0, 0, 0, uint8_t(variant), uint8_t(length), 0, 0, 0, 0});
}

class NearbyLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main loop and the platform have separate clocks. Both must be virtual, or timers and
        // measured times would drift apart.
        MainLoop::sharedInstance()->SetVirtualClock(true);
        PlatformEnableVirtualClock(0);
    }
    void TearDown() override
    {
        // The links go first, while the loop and the clock they work with still exist.
        _links.clear();
        PlatformDisableVirtualClock();
        MainLoop::dispose();
    }

    // A started link on loopback whose beacons go to the peer's discovery port.
    MultipeerConectivity& Link(RecordingDelegate& delegate, const std::string& name, uint16_t beaconPort)
    {
        MultipeerConectivity::Config config;
        config.displayName = name;
        // Port 0 lets the system choose a free port, so tests cannot collide on a fixed one.
        // Callers ask GetDiscoveryPort for the result.
        config.discoveryPort = 0;
        config.bindAddress = "127.0.0.1";
        config.beaconTargets = {RawNearbyPeer::Loopback(beaconPort)};
        // Held by pointer, so the reference returned here stays valid when a second link makes the
        // vector grow.
        _links.push_back(std::make_unique<MultipeerConectivity>(config));
        MultipeerConectivity& link = *_links.back();
        link.SetDelegate(&delegate);
        link.start();
        return link;
    }

    static void Advance(double seconds)
    {
        // Moves both clocks by the same amount, then pumps so that what has fallen due can run and
        // its traffic can arrive. Real time hardly passes.
        MainLoop::sharedInstance()->AdvanceClock(seconds);
        PlatformAdvanceVirtualClock(seconds);
        RawNearbyPeer::Pump(3);
    }
    // Turns the loop until the condition holds (real time, bounded).
    template <class Condition>
    static bool Until(Condition done)
    {
        // 2000 turns of up to 5 ms give up after about ten seconds. The virtual clocks do not move
        // meanwhile, so waiting here cannot trigger a timeout of the link.
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            MainLoop::sharedInstance()->RunOnce(0.005);
        }
        return done();
    }

    // The link finds the peer and invites it; the invitation's token.
    static RawNearbyPeer::Id Invite(MultipeerConectivity& link, RecordingDelegate& delegate, RawNearbyPeer& peer,
                                    const std::string& name)
    {
        peer.Announce(link.GetDiscoveryPort());
        // EXPECT and not ASSERT, since ASSERT can leave only a function that returns void.
        EXPECT_TRUE(Until([&] { return delegate.Count("add " + name) > 0; }));
        link.invitePeer(name);
        RawNearbyPeer::Id inviter{}, token{};
        std::string inviterName;
        EXPECT_TRUE(peer.AcceptInvitation(inviter, token, inviterName));
        EXPECT_EQ(inviter, link.GetMyPeerId());
        EXPECT_EQ(inviterName, link.GetDisplayName());
        // The answer must repeat this token, so the caller needs it for peer.Answer.
        return token;
    }

    // Invited, and the peer answers yes: connected, the link's wait read.
    Bytes Connect(MultipeerConectivity& link, RecordingDelegate& delegate, RawNearbyPeer& peer, const char* name)
    {
        const RawNearbyPeer::Id token = Invite(link, delegate, peer, name);
        peer.Answer(true, token);
        Bytes wait;
        // Takes the link's wait record off the stream, so the next ReadFrame in a test gets
        // whatever the link sends after it.
        EXPECT_TRUE(peer.ReadFrame(wait));
        return wait;
    }

    // A few turns for what is under way on loopback to arrive.
    static void Settle()
    {
        // About 80 ms in all. Meant for checks that something did not happen, where there is no
        // condition to wait for.
        for (int i = 0; i < 40; ++i)
            MainLoop::sharedInstance()->RunOnce(0.002);
    }

    std::vector<std::unique_ptr<MultipeerConectivity>> _links;
};

TEST_F(NearbyLinkTest, TheWaitIsTheTimeFromInvitingToTheConnection)
{
    // The expected waits count the invitation in whole seconds, 10.5 as 10, but keep the fraction
    // of the connection time. Numbers travel low byte first: 3250 is 0x0CB2, sent as B2 0C, and
    // 1234 is 0x04D2, sent as D2 04.
    struct Case
    {
        double invitedAt, connectedAt;
        Bytes wait;
    } cases[] = {
        {10.5, 13.25, {0x01, 0, 0, 0, 0x0C, 0, 0, 0, 0xB2, 0x0C, 0, 0}},  // (13.25 - 10) x 1000 = 3250
        {10.0, 11.234, {0x01, 0, 0, 0, 0x0C, 0, 0, 0, 0xD2, 0x04, 0, 0}}, // 1234
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connectedAt);
        // Starts the platform clock from 0 again, so that advancing by invitedAt lands on the time
        // the table names.
        PlatformEnableVirtualClock(0);
        RecordingDelegate delegate;
        RawNearbyPeer peer("Bob");
        MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
        Advance(c.invitedAt);
        // Announced only after the jump of ten seconds or more, which would outlast the few
        // seconds a silent peer stays found.
        peer.Announce(link.GetDiscoveryPort());
        ASSERT_TRUE(Until([&] { return delegate.Count("add Bob") == 1; }));
        link.invitePeer("Bob");
        // No loop turn lies between the two statements, so invitePeer itself reports state 1.
        EXPECT_EQ(delegate.Count("state Bob 1"), 1);
        RawNearbyPeer::Id inviter{}, token{};
        std::string name;
        ASSERT_TRUE(peer.AcceptInvitation(inviter, token, name));
        EXPECT_EQ(name, "Ann");
        // The clock moves while the invitation is open, by 2.75 and 1.234 seconds, well inside its
        // thirty-second limit.
        Advance(c.connectedAt - c.invitedAt);
        peer.Answer(true, token);
        Bytes wait;
        ASSERT_TRUE(peer.ReadFrame(wait));
        EXPECT_EQ(wait, c.wait);
        // The game state is kPlaying as soon as the two are connected, before the peer has sent
        // its own wait.
        EXPECT_EQ(link.GetGameState(), MultipeerConectivity::kPlaying);
        // The link holds a pointer to this round's delegate, so it must go before the delegate
        // does and before the next round turns the loop.
        _links.clear();
    }
}

TEST_F(NearbyLinkTest, TheSideThatWaitedLongerHostsAndEqualWaitsChooseByPeerId)
{
    struct Case
    {
        const char* what;
        int32_t peerWait;  // the link's own wait is 0 on a standing clock
        uint8_t peerId;
        bool hosts;
    } cases[] = {
        {"smaller peer value", -5, 0x42, true},
        {"larger peer value", 700, 0x42, false},
        {"equal, the link's id sorts first", 0, 0xFF, true},
        {"equal, the peer's id sorts first", 0, 0x00, false},
    };
    // The larger wait hosts: against the link's 0, a peer with -5 loses and one with 700 wins.
    // With equal waits the smaller id hosts, so id byte 0xFF leaves hosting to the link and 0x00
    // takes it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingDelegate delegate;
        RawNearbyPeer peer("Bob", c.peerId);
        MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
        Connect(link, delegate, peer, "Bob");
        peer.Send(WaitRecord(c.peerWait));
        if (c.hosts)
        {
            Bytes start;
            ASSERT_TRUE(peer.ReadFrame(start));
            // Type 2, whole length 0x14 = 20, and at bytes 14 and 15 the variant 1 and length 3
            // that the delegate filled in.
            EXPECT_EQ(start, (Bytes{0x02, 0, 0, 0, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0, 0, 0, 0}));
            EXPECT_EQ(delegate.hosted, 1);
        }
        else
        {
            // The link waits for the peer's set-up, and takes it.
            Settle();
            // The smaller wait must not host, even though no set-up has come from the peer yet.
            EXPECT_EQ(delegate.hosted, 0);
            peer.Send(StartRecord(4, 5));
            ASSERT_TRUE(Until([&] { return delegate.guested == 1; }));
            EXPECT_EQ(delegate.startRecords[0], StartRecord(4, 5));
        }
        // A second wait on the same connection counts for nothing.
        peer.Send(WaitRecord(-100));
        Settle();
        // -100 is below the link's 0, so weighing it again would make the guest host as well. The
        // decision stands after the first wait.
        EXPECT_EQ(delegate.hosted, c.hosts ? 1 : 0);
        _links.clear();
    }
}

TEST_F(NearbyLinkTest, AStartRecordIsTakenOnceOnASideThatHasNotHostedAndOnlyWhenItCanBe)
{
    struct Case
    {
        const char* what;
        int32_t peerWait;  // -1: this side hosts first
        Bytes records;
        int guested;
    } cases[] = {
        {"valid", 5, StartRecord(6, 15), 1},
        {"after hosting", -1, StartRecord(1, 3), 0},
        {"variant 7", 5, StartRecord(7, 3), 0},
        {"length 0", 5, StartRecord(1, 0), 0},
        {"length 16", 5, StartRecord(1, 16), 0},
        {"cut short", 5, RawNearbyPeer::Record(2, {0, 0, 0}), 0},
    };
    // A peer wait of 5 makes the link the guest and -1 makes it the host. The valid record uses
    // the highest variant and length accepted, 6 and 15, and the refused 7 and 16 lie one above
    // them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingDelegate delegate;
        RawNearbyPeer peer("Bob");
        MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
        Connect(link, delegate, peer, "Bob");
        peer.Send(WaitRecord(c.peerWait));
        if (c.peerWait < 0)
        {
            Bytes start;
            // Having read the start record, the peer knows that the link has hosted, so its own
            // start record surely comes after that.
            ASSERT_TRUE(peer.ReadFrame(start));
        }
        peer.Send(c.records);
        if (c.guested == 1)
        {
            // The first set-up must be taken before the second is sent, so that the close below is
            // due to the second.
            ASSERT_TRUE(Until([&] { return delegate.guested == 1; }));
            // A second set-up would replace the match: the link stops instead.
            peer.Send(StartRecord(1, 3));
        }
        // Every case ends with the session closed, one OnPeerLeft and an idle link. They differ
        // only in whether a start record was taken before that.
        EXPECT_TRUE(peer.SessionClosed());
        EXPECT_EQ(delegate.guested, c.guested);
        EXPECT_EQ(delegate.left, 1);
        EXPECT_EQ(link.GetGameState(), MultipeerConectivity::kIdle);
        _links.clear();
    }
}

TEST_F(NearbyLinkTest, RecordsTravelOnlyWhileConnected)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    // Nothing is connected: the record is deleted unsent (the leak checker would see it otherwise).
    auto* early = new _QNNetworkPacket(64);
    early->WriteInt(7);
    early->Build(50, 0);
    link.sendNetworkPacket(early);

    Connect(link, delegate, peer, "Bob");
    auto* event = new _QNNetworkPacket(64);
    event->WriteInt(9);
    event->Build(50, 0);
    // sendNetworkPacket takes the packet over whether or not it can be sent, so the test deletes
    // neither of the two.
    link.sendNetworkPacket(event);
    Bytes got;
    ASSERT_TRUE(peer.ReadFrame(got));
    // 0x32 is type 50 and 0x0C the whole length, eight header bytes and the number 9. Had the
    // early record been queued, it would arrive first with a 7.
    EXPECT_EQ(got, (Bytes{0x32, 0, 0, 0, 0x0C, 0, 0, 0, 9, 0, 0, 0}));
    peer.Send(RawNearbyPeer::Record(50, {1, 2, 3}));
    ASSERT_TRUE(Until([&] { return delegate.records.size() == 1; }));
    EXPECT_EQ(delegate.records[0], RawNearbyPeer::Record(50, {1, 2, 3}));

    // The peer's session ends: it left, and the link stops.
    peer.CloseSession();
    ASSERT_TRUE(Until([&] { return delegate.left == 1; }));
    EXPECT_EQ(link.GetGameState(), MultipeerConectivity::kIdle);
    EXPECT_FALSE(link.IsConnected());
}

// Reads that rarely end where a record does: the handled records leave the session's buffer at
// once, so it never holds more than the unfinished record and one read, however long the stream.
TEST_F(NearbyLinkTest, ALongUnalignedStreamKeepsTheBufferWithinARecordAndARead)
{
    constexpr int32_t kRecordBytes = 100003;
    constexpr int kRecords = 320;  // 32 MB
    RecordingDelegate delegate;
    // The records add up to 320 x 100003 = 32,000,960 bytes, so they are only counted.
    delegate.keepRecords = false;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    Connect(link, delegate, peer, "Bob");
    size_t most = 0;
    // Writer and link share one thread. Unless the loop turns between the writes, nobody reads and
    // the socket's buffers fill up. The buffered size is sampled after each turn to catch its
    // peak.
    const bool written = WriteUnaligned(peer.SessionFd(), 50, kRecordBytes, kRecords, [&](uint64_t) {
        MainLoop::sharedInstance()->RunOnce(0);
        most = std::max(most, link.GetSessionBufferedBytes());
    });
    ASSERT_TRUE(written);
    ASSERT_TRUE(Until([&] { return delegate.received == kRecords; }));
    EXPECT_LT(most, size_t(kRecordBytes) + MultipeerConectivity::kReadBytes);
    // The stream ends with a whole record, so nothing may be left over once all have been handled.
    EXPECT_EQ(link.GetSessionBufferedBytes(), 0u);
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(NearbyLinkTest, AnUnbuiltRecordIsAContractViolation)
{
    RecordingDelegate delegate;
    MultipeerConectivity::Config config;
    config.bindAddress = "127.0.0.1";
    config.discoveryPort = 0;
    MultipeerConectivity link(config);
    // The packet was never built, so it is not readable yet. The link is not even started, which
    // shows that this check comes before the one that drops packets while nothing is connected.
    // EXPECT_DEATH runs the call in a child process and matches the message.
    EXPECT_DEATH(link.sendNetworkPacket(new _QNNetworkPacket(64)), "_mode & Mode::Read");
}

TEST_F(NearbyLinkTest, EqualNamesInviteTheFirstFound)
{
    RecordingDelegate delegate;
    RawNearbyPeer first("Twin", 0x10);
    RawNearbyPeer second("Twin", 0x20);
    MultipeerConectivity& link = Link(delegate, "Ann", first.UdpPort());
    first.Announce(link.GetDiscoveryPort());
    // Waiting here fixes the order: the first Twin is in the list before the second one announces
    // itself.
    ASSERT_TRUE(Until([&] { return delegate.Count("add Twin") == 1; }));
    second.Announce(link.GetDiscoveryPort());
    ASSERT_TRUE(Until([&] { return delegate.Count("add Twin") == 2; }));
    link.invitePeer("Twin");
    RawNearbyPeer::Id inviter{}, token{};
    std::string name;
    // A name does not tell the two apart, so the earlier entry gets the invitation.
    EXPECT_TRUE(first.AcceptInvitation(inviter, token, name));
}

TEST_F(NearbyLinkTest, AnUnansweredInvitationEndsAfterThirtySeconds)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    // The token is not needed, because this peer never answers.
    Invite(link, delegate, peer, "Bob");
    // Still beaconing, so the peer stays found.
    for (int i = 0; i < 29; ++i)
    {
        // Steps of one second with a beacon after each keep the peer found. A single jump of 29
        // seconds would lose it for its silence, and the test would no longer show the
        // invitation's own limit.
        Advance(1.0);
        peer.Announce(link.GetDiscoveryPort());
    }
    EXPECT_EQ(delegate.Count("state Bob 0"), 0);
    // The clock now stands at 30.5 seconds after the invitation, just past the limit. At 29
    // nothing had been reported.
    Advance(1.5);
    EXPECT_EQ(delegate.Count("state Bob 0"), 1);
    EXPECT_TRUE(peer.SessionClosed());
    EXPECT_EQ(link.GetSessionState(), MultipeerConectivity::kNotConnected);
    // The window's "Connect" invites again.
    RawNearbyPeer::Id inviter{}, token{};
    std::string name;
    link.invitePeer("Bob");
    EXPECT_TRUE(peer.AcceptInvitation(inviter, token, name));
}

TEST_F(NearbyLinkTest, ASecondInvitationReplacesThePendingOne)
{
    RecordingDelegate delegate;
    RawNearbyPeer first("First", 0x10);
    RawNearbyPeer second("Second", 0x20);
    MultipeerConectivity& link = Link(delegate, "Ann", first.UdpPort());
    // Inviting needs only the session port: neither peer has sent a beacon, and the invitation is
    // shown all the same.
    ASSERT_TRUE(first.Connect(link.GetSessionPort()));
    ASSERT_TRUE(Until([&] { return delegate.Count("invitation") == 1; }));
    ASSERT_TRUE(second.Connect(link.GetSessionPort()));
    ASSERT_TRUE(Until([&] { return delegate.Count("invitation") == 2; }));
    // The answer goes to the invitation shown last, so Second is connected and First is not.
    link.responseInvitation(true);
    EXPECT_EQ(delegate.Count("state Second 1"), 1);
    Bytes answer;
    ASSERT_TRUE(second.ReadFrame(answer));
    EXPECT_EQ(RawNearbyPeer::GetInt(answer.data()), MultipeerConectivity::kAnswerType);
    // Byte 8, the first one behind the header, is the yes. The token starts at byte 25 and must be
    // the one Second sent with its invitation.
    EXPECT_EQ(answer[8], 1);
    EXPECT_TRUE(std::equal(second.Token().begin(), second.Token().end(), answer.begin() + 25));
    Bytes wait;
    ASSERT_TRUE(second.ReadFrame(wait));
    // The side that accepts sends its wait as well, right after the answer.
    EXPECT_EQ(RawNearbyPeer::GetInt(wait.data()), 1);
    // The first inviter is never answered; its connection goes when its time is up.
    Bytes none;
    EXPECT_FALSE(first.ReadFrame(none, 200));
    // An answer is given once.
    link.responseInvitation(false);
    // The late no finds no pending invitation, so it must not end the session with Second.
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(NearbyLinkTest, WhileConnectedOtherPeersChangeNothing)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob", 0x10);
    RawNearbyPeer third("Eve", 0x20);
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    Connect(link, delegate, peer, "Bob");
    // An invitation while connected is not shown, and not answered.
    ASSERT_TRUE(third.Connect(link.GetSessionPort()));
    Settle();
    EXPECT_EQ(delegate.Count("invitation"), 0);
    // Inviting or answering now changes nothing either.
    third.Announce(link.GetDiscoveryPort());
    // Discovery goes on during a session. Eve is found, so the invitation below has no effect
    // because of the session and not for want of a peer.
    ASSERT_TRUE(Until([&] { return delegate.Count("add Eve") == 1; }));
    link.invitePeer("Eve");
    link.responseInvitation(true);
    EXPECT_EQ(delegate.Count("state Eve 1"), 0);
    // The connected peer stays found without beacons; the silent one is lost.
    Advance(4.0);
    EXPECT_EQ(delegate.Count("remove Eve"), 1);
    EXPECT_EQ(delegate.Count("remove Bob"), 0);
    // A record that still arrives proves that the session works after all this, not merely that
    // its state was kept.
    peer.Send(RawNearbyPeer::Record(50, {7}));
    ASSERT_TRUE(Until([&] { return delegate.records.size() == 1; }));
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(delegate.left, 0);
}

TEST_F(NearbyLinkTest, APeerIsLostAfterAboutThreeMissedBeacons)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    peer.Announce(link.GetDiscoveryPort());
    ASSERT_TRUE(Until([&] { return delegate.Count("add Bob") == 1; }));
    // Repeated beacons keep one entry.
    peer.Announce(link.GetDiscoveryPort());
    Settle();
    EXPECT_EQ(link.GetFoundPeerNames(), std::vector<std::string>{"Bob"});
    // The clock stood still since the last beacon, so this is exactly three seconds of silence,
    // which is still allowed. The fourth second exceeds the limit.
    Advance(3.0);
    EXPECT_EQ(delegate.Count("remove Bob"), 0);
    Advance(1.0);
    EXPECT_EQ(delegate.Count("remove Bob"), 1);
    EXPECT_TRUE(link.GetFoundPeerNames().empty());
}

TEST_F(NearbyLinkTest, OwnBeaconsAreIgnored)
{
    RecordingDelegate delegate;
    MultipeerConectivity::Config config;
    config.displayName = "Ann";
    config.discoveryPort = 0;
    config.bindAddress = "127.0.0.1";
    _links.push_back(std::make_unique<MultipeerConectivity>(config));
    MultipeerConectivity& link = *_links.back();
    link.SetDelegate(&delegate);
    link.start();
    // Set only after the start, because the link's own port is not known before. That is also why
    // this test does not use Link.
    link.SetBeaconTargets({RawNearbyPeer::Loopback(link.GetDiscoveryPort())});
    // One second makes a beacon due, and Settle gives it time to come back. Without both, the
    // empty list of calls would prove nothing.
    Advance(1.0);
    Settle();
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(NearbyLinkTest, NamesFromBeaconsAreCleanedAndBounded)
{
    // Control characters vanish, including C2 85, the two-byte form of U+0085. An invalid byte
    // becomes EF BF BD, the replacement character. In the last case 62 + 2 = 64 bytes are one too
    // many, and the two-byte character goes as a whole, not by half.
    struct Case
    {
        std::string sent;
        std::string kept;
    } cases[] = {
        {"Bob", "Bob"},
        {"Ann\x01\n\x7F\xC2\x85!", "Ann!"},
        {std::string("Zo\xC3\xAB", 4), "Zo\xC3\xAB"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {std::string(62, 'x') + "\xC3\xA9", std::string(62, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultipeerConectivity::CleanName(c.sent), c.kept);

    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    // A name longer than a beacon may carry, a beacon cut short, one of another service: dropped.
    RawNearbyPeer::Id id{};
    id.fill(1);
    // 64 bytes, one more than a name may have. A beacon like this is dropped, not shortened.
    Bytes tooLong = peer.Beacon(std::string(64, 'y'), id, peer.TcpPort());
    peer.SendDatagram(link.GetDiscoveryPort(), tooLong);
    Bytes cut = peer.Beacon("Cut", id, peer.TcpPort());
    // One byte short, so the datagram ends before the name it announces does.
    cut.pop_back();
    peer.SendDatagram(link.GetDiscoveryPort(), cut);
    Bytes other = peer.Beacon("Other", id, peer.TcpPort());
    // Changes the first byte, which belongs to the mark that tells this service's beacons from
    // others.
    other[0] = 'x';
    peer.SendDatagram(link.GetDiscoveryPort(), other);
    peer.SendDatagram(link.GetDiscoveryPort(), Bytes(2000, 0x41));
    // Sent last, so finding it shows that the link still listens after the bad datagrams. The tab
    // is removed as a control character, which makes the name "Tabbed".
    peer.SendDatagram(link.GetDiscoveryPort(), peer.Beacon("Tab\tbed", id, peer.TcpPort()));
    ASSERT_TRUE(Until([&] { return delegate.Count("add Tabbed") == 1; }));
    EXPECT_EQ(link.GetFoundPeerNames(), std::vector<std::string>{"Tabbed"});
}

TEST_F(NearbyLinkTest, TenThousandForgedPeersFillOnlyTheCap)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    for (int i = 0; i < 10000; ++i)
    {
        RawNearbyPeer::Id id{};
        // The low and high byte of i make 10,000 different ids, so no beacon merely refreshes an
        // entry made before.
        id[0] = uint8_t(i);
        id[1] = uint8_t(i >> 8);
        id[2] = 0xEE;
        peer.SendDatagram(link.GetDiscoveryPort(), peer.Beacon("Forged", id, 9));
        // Lets the link read after every 64 datagrams. Left to pile up, they would overflow the
        // socket's receive buffer and be lost before they could test the cap.
        if (i % 64 == 0)
            RawNearbyPeer::Pump();
    }
    Settle();
    EXPECT_EQ(link.GetFoundPeerNames().size(), MultipeerConectivity::kMaxFoundPeers);
    // Once they fall silent the room comes back.
    Advance(4.0);
    EXPECT_TRUE(link.GetFoundPeerNames().empty());
}

TEST_F(NearbyLinkTest, HostileConnectionsAreClosedAndTheSessionGoesOn)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob", 0x10);
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());

    // Before any session: garbage, a frame too large to be an invitation, a cut-short invitation,
    // an invitation with a name longer than it says, an answer nobody asked for.
    struct Attack
    {
        const char* what;
        Bytes bytes;
        bool closedAtOnce;
    };
    // Used only to build frames. Each round below opens its own connection.
    RawNearbyPeer probe("Eve", 0x30);
    Bytes cutInvite = probe.InviteFrame();
    // Three bytes short: the header promises more than will ever come.
    cutInvite.resize(cutInvite.size() - 3);
    Bytes lyingInvite = probe.InviteFrame();
    // Sets the name's length byte to 200, far more than the frame holds behind it.
    lyingInvite[41] = 200;
    Bytes unasked = RawNearbyPeer::Record(MultipeerConectivity::kAnswerType, Bytes(33, 1));
    const Attack attacks[] = {
        {"garbage", Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x07, 0, 0, 0, 1, 2, 3}, true},
        {"huge frame", RawNearbyPeer::Record(MultipeerConectivity::kInviteType, Bytes(300, 0)), true},
        {"lying name length", lyingInvite, true},
        {"unasked answer", unasked, true},
        {"cut-short invitation", cutInvite, false},
    };
    for (const Attack& attack : attacks)
    {
        SCOPED_TRACE(attack.what);
        RawNearbyPeer attacker("Eve", 0x30);
        // With false the peer connects without sending its usual invitation, so the planted bytes
        // are the first the link reads.
        ASSERT_TRUE(attacker.Connect(link.GetSessionPort(), false));
        attacker.Send(attack.bytes);
        Settle();
        // A frame cut short looks like one still on its way, so it is given up only when
        // kIntroductionTimeout has passed. The clock stands still without Advance, and the
        // connection would stay open.
        if (!attack.closedAtOnce)
            Advance(MultipeerConectivity::kIntroductionTimeout + 0.5);
        EXPECT_TRUE(attacker.SessionClosed());
    }
    EXPECT_EQ(delegate.Count("invitation"), 0);
    // The closed connections must also be gone from the link's own list, or each would go on
    // taking up room.
    EXPECT_EQ(link.GetIdleConnectionCount(), 0u);

    Connect(link, delegate, peer, "Bob");
    // A third process claiming the connected peer's id with a wrong token is ignored.
    RawNearbyPeer forger("Bob", 0x10);
    forger.SetToken(0x99);
    ASSERT_TRUE(forger.Connect(link.GetSessionPort()));
    forger.Send(RawNearbyPeer::Record(50, {6, 6, 6}));
    Settle();
    EXPECT_EQ(delegate.Count("invitation"), 0);
    EXPECT_TRUE(delegate.records.empty());
    // The real peer's record still arrives, and as the only one, so the forged connection neither
    // replaced the session nor fed it.
    peer.Send(RawNearbyPeer::Record(50, {1}));
    ASSERT_TRUE(Until([&] { return delegate.records.size() == 1; }));
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(NearbyLinkTest, AnAnswerMustCarryTheInvitationsToken)
{
    RecordingDelegate delegate;
    RawNearbyPeer peer("Bob");
    MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
    RawNearbyPeer::Id wrong = Invite(link, delegate, peer, "Bob");
    // Flips a single bit, so a token that is almost right has to fail as well.
    wrong[0] ^= 1;
    peer.Answer(true, wrong);
    EXPECT_TRUE(peer.SessionClosed());
    EXPECT_FALSE(link.IsConnected());
    // To the delegate this looks like any invitation that came to nothing: state 0, and no
    // session.
    EXPECT_EQ(delegate.Count("state Bob 0"), 1);
}

TEST_F(NearbyLinkTest, RecordsOutsideTheirBoundsCloseTheSession)
{
    struct Case
    {
        const char* what;
        int32_t length;
    } cases[] = {{"16 MiB + 1", MultipeerConectivity::kMaxRecordLength + 1}, {"7 bytes", 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingDelegate delegate;
        RawNearbyPeer peer("Bob");
        MultipeerConectivity& link = Link(delegate, "Ann", peer.UdpPort());
        Connect(link, delegate, peer, "Bob");
        Bytes header;
        RawNearbyPeer::PutInt(header, 50);
        RawNearbyPeer::PutInt(header, c.length);
        // Only the header is sent, so the link must judge the length from these eight bytes
        // without waiting for a body. The length counts the header itself, so 7 is as impossible
        // as one byte above the maximum.
        peer.Send(header);
        EXPECT_TRUE(peer.SessionClosed());
        EXPECT_EQ(delegate.left, 1);
        EXPECT_TRUE(delegate.records.empty());
        EXPECT_FALSE(link.IsConnected());
        _links.clear();
    }
}

TEST_F(NearbyLinkTest, TwoLinksFindEachOtherAndExactlyOneHosts)
{
    RecordingDelegate annDelegate, bobDelegate;
    // Only lends its port to Link. The real targets are set below, once both links have started
    // and their ports are known.
    RawNearbyPeer unused("-");
    MultipeerConectivity& ann = Link(annDelegate, "Ann", unused.UdpPort());
    MultipeerConectivity& bob = Link(bobDelegate, "Bob", unused.UdpPort());
    ann.SetBeaconTargets({RawNearbyPeer::Loopback(bob.GetDiscoveryPort())});
    bob.SetBeaconTargets({RawNearbyPeer::Loopback(ann.GetDiscoveryPort())});
    // Makes the first beacons due on both links, now that each is aimed at the other.
    Advance(1.0);
    ASSERT_TRUE(Until([&] { return annDelegate.Count("add Bob") == 1 && bobDelegate.Count("add Ann") == 1; }));
    ann.invitePeer("Bob");
    ASSERT_TRUE(Until([&] { return bobDelegate.Count("invitation") == 1; }));
    bob.responseInvitation(true);
    // A standing clock makes both waits 0: the peer id decides.
    ASSERT_TRUE(Until([&] { return annDelegate.hosted + bobDelegate.hosted == 1 &&
                                   annDelegate.guested + bobDelegate.guested == 1; }));
    EXPECT_TRUE(ann.IsConnected());
    EXPECT_TRUE(bob.IsConnected());
    // The same rule as against the raw peer: with equal waits, the smaller id hosts.
    const bool annHosts = ann.GetMyPeerId() < bob.GetMyPeerId();
    EXPECT_EQ(annDelegate.hosted, annHosts ? 1 : 0);
    // Stopping one ends the other's session.
    ann.stop();
    ASSERT_TRUE(Until([&] { return bobDelegate.left == 1; }));
    EXPECT_EQ(bob.GetGameState(), MultipeerConectivity::kIdle);
}

} // namespace
