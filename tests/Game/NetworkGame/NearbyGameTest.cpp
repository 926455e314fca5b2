#include "MatchFixture.h"
#include "RawNearbyPeer.h"

#include "MultipeerConectivity.h"
#include "QNBasePlayer.h"
#include "QNBluetoothGame.h"
#include "QNFinishEvent.h"
#include "QNFinishReason.h"
#include "QNGameEventKind.h"
#include "QNGameEventRecord.h"
#include "QNGameMode.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNRoundState.h"
#include "QNStartEvent.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = RawNearbyPeer::Bytes;

Bytes WaitRecord(int32_t ms)
{
    Bytes body;
    RawNearbyPeer::PutInt(body, ms);
    return RawNearbyPeer::Record(1, body);
}

Bytes EventRecord(const _QNBaseGameEvent& event)
{
    std::unique_ptr<_QNNetworkPacket> packet = EncodeGameEvent(0, event);
    packet->Build(50, 0);
    return Bytes(packet->GetContentData(), packet->GetContentData() + packet->GetContentSize());
}

// One device's game against a nearby device played by the test on raw loopback sockets.
class NearbyGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatformEnableVirtualClock(0);
        MainLoop::sharedInstance()->SetVirtualClock(true);
        g_QNTimerManager = new _QNTimerManager();
        g_QNEventBus = new _QNEventBus();
        g_QNConfig = new _QNConfig();
        g_QNConfig->SetVariant(1);
        g_QNConfig->SetMatchLength(3);
        g_QNRandom = new _QNRandom(5489u);
        InstallGameServices(&_services);
        setenv("VELMORA_NEARBY_NAME", "Ann", 1);
        setenv("VELMORA_NEARBY_PORT", "0", 1);
        setenv("VELMORA_NEARBY_BEACONS", ("127.0.0.1:" + std::to_string(_peer.UdpPort())).c_str(), 1);
        _QNBluetoothGame::StartSearch();
    }
    void TearDown() override
    {
        DestroyGame();
        MultipeerConectivity::dispose();
        MainLoop::dispose();
        InstallGameServices(nullptr);
        delete g_QNRandom;
        g_QNRandom = nullptr;
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        delete g_QNTimerManager;
        g_QNTimerManager = nullptr;
        PlatformDisableVirtualClock();
        for (const char* name : {"VELMORA_NEARBY_NAME", "VELMORA_NEARBY_PORT", "VELMORA_NEARBY_BEACONS"})
            unsetenv(name);
    }

    static MultipeerConectivity& Link() { return *MultipeerConectivity::sharedInstance(); }

    template <class Condition>
    static bool Until(Condition done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
            MainLoop::sharedInstance()->RunOnce(0.005);
        return done();
    }
    static void Settle()
    {
        for (int i = 0; i < 40; ++i)
            MainLoop::sharedInstance()->RunOnce(0.002);
    }
    // One frame of the game and its timers.
    void Frame(float dt = 1.0f / 60.0f)
    {
        PlatformAdvanceVirtualClock(dt);
        MainLoop::sharedInstance()->AdvanceClock(dt);
        if (g_QNGame != nullptr)
            g_QNGame->Update();
        g_QNTimerManager->Update(dt);
        MainLoop::sharedInstance()->RunOnce(0);
    }

    // The peer invites this device, which accepts: connected, and this device's wait read.
    void Connect()
    {
        ASSERT_TRUE(_peer.Connect(Link().GetSessionPort()));
        ASSERT_TRUE(Until([] { return Link().HasPendingInvitation(); }));
        _QNBluetoothGame::RespondToInvitation(true);
        Bytes answer, wait;
        ASSERT_TRUE(_peer.ReadFrame(answer));
        ASSERT_TRUE(_peer.ReadFrame(wait));
        ASSERT_EQ(RawNearbyPeer::GetInt(wait.data()), 1);
    }
    // Connected and host: the peer waited less.
    void Host()
    {
        Connect();
        _peer.Send(WaitRecord(-1));
        Bytes start;
        ASSERT_TRUE(_peer.ReadFrame(start));
        ASSERT_EQ(start, (Bytes{0x02, 0, 0, 0, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0, 0, 0, 0}));
    }
    // Connected and guest of a host playing variant 4, length 5.
    void Guest()
    {
        Connect();
        _peer.Send(WaitRecord(1000000));
        Settle();
        ASSERT_EQ(g_QNGame, nullptr);
        _peer.Send(RawNearbyPeer::Record(2, {0, 0, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0}));
        ASSERT_TRUE(Until([] { return g_QNGame != nullptr; }));
    }

    fixtures::FakeServices _services;
    RawNearbyPeer _peer{"Bob"};
};

TEST_F(NearbyGameTest, TheHostMakesTheGameOfItsOptionsAndSendsItsOpening)
{
    Host();
    ASSERT_NE(dynamic_cast<_QNBluetoothGame*>(g_QNGame), nullptr);
    _QNMatch* match = g_QNGame->GetMatch();
    EXPECT_EQ(g_QNGame->GetMode(), _QNGameMode::Nearby);
    EXPECT_EQ(match->_localSide, 0);
    EXPECT_EQ(match->_variant, 1);
    EXPECT_EQ(match->_matchLength, 3);
    EXPECT_EQ(std::count(_services.usage.begin(), _services.usage.end(), 3), 1);
    match->Start();
    // The host's round rolls the opening and sends the start event.
    Bytes event;
    for (int i = 0; i < 600 && event.empty(); ++i)
    {
        Frame();
        _peer.ReadFrame(event, 1);
    }
    ASSERT_GE(event.size(), 8u + 6u);
    EXPECT_EQ(RawNearbyPeer::GetInt(event.data()), 50);
    EXPECT_EQ(event[12], _QNGameEventKind::Start);
}

TEST_F(NearbyGameTest, TheGuestTakesTheHostsRecordWithThePlayersSwapped)
{
    Guest();
    _QNMatch* match = g_QNGame->GetMatch();
    EXPECT_EQ(g_QNGame->GetMode(), _QNGameMode::Nearby);
    EXPECT_EQ(match->_localSide, 1);
    EXPECT_EQ(match->_variant, 4);
    EXPECT_EQ(match->_matchLength, 5);
    ASSERT_NE(match->_players[0]->GetName(), nullptr);
    EXPECT_STREQ(match->_players[0]->GetName(), "Opponent");
    EXPECT_STREQ(match->_players[1]->GetName(), "You");

    // The host's opening [2, 5] is queued with this device's die first.
    _QNStartEvent start;
    start._openingDice = {2, 5};
    start._side = 0;
    _peer.Send(EventRecord(start));
    ASSERT_TRUE(Until([&] { return !match->GetEventQueue().GetPending().empty(); }));
    const auto* queued = static_cast<const _QNStartEvent*>(match->GetEventQueue().GetPending().back());
    ASSERT_EQ(queued->_kind, _QNGameEventKind::Start);
    EXPECT_EQ(queued->_openingDice, (std::vector<int>{5, 2}));
}

TEST_F(NearbyGameTest, OfThePeersFinishEventsOnlyItsGivingUpCounts)
{
    Host();
    _QNMatch* match = g_QNGame->GetMatch();
    struct Case
    {
        int reason;
        bool queued;
    } cases[] = {
        {_QNFinishReason::PlayedOut, false},   {_QNFinishReason::DoubleDeclined, false},
        {_QNFinishReason::TimeOut, false},     {_QNFinishReason::Draw, false},
        {_QNFinishReason::Surrendered, true},  {_QNFinishReason::MatchLeft, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        const size_t before = match->GetEventQueue().GetPending().size();
        _QNFinishEvent finish;
        finish._reason = c.reason;
        finish._side = 0;  // "I won", from the peer's side
        _peer.Send(EventRecord(finish));
        Settle();
        const auto& pending = match->GetEventQueue().GetPending();
        ASSERT_EQ(pending.size(), before + (c.queued ? 1 : 0));
        if (c.queued)
        {
            EXPECT_EQ(pending.back()->_side, 0);  // this device wins
        }
    }
}

TEST_F(NearbyGameTest, ThePeerLeavingAnUnfinishedMatchMakesThisDeviceTheWinner)
{
    Host();
    _QNMatch* match = g_QNGame->GetMatch();
    match->Start();
    for (int i = 0; i < 120; ++i)
        Frame();
    _peer.CloseSession();
    ASSERT_TRUE(Until([] { return Link().GetGameState() == MultipeerConectivity::kIdle; }));
    for (int i = 0; i < 120 && !match->_finished; ++i)
        Frame();
    EXPECT_TRUE(match->_finished);
    EXPECT_EQ(match->_finishReason, _QNFinishReason::MatchLeft);
    EXPECT_EQ(match->_winner, 0);
}

// Under load this device plays the peer's records late: the peer may end the match and leave
// before its last record has been applied here. That record decides, not the leaving.
TEST_F(NearbyGameTest, ThePeersRecordsFromBeforeItLeftApplyBeforeItsLeaving)
{
    Host();
    _QNMatch* match = g_QNGame->GetMatch();
    match->Start();
    for (int i = 0; i < 120; ++i)
        Frame();
    ASSERT_FALSE(match->_finished);
    _QNFinishEvent gaveUp;
    gaveUp._reason = _QNFinishReason::Surrendered;
    gaveUp._side = 0;
    gaveUp._time = g_QNGameTime->clock + 1.0f;
    _peer.Send(EventRecord(gaveUp));
    _peer.CloseSession();
    ASSERT_TRUE(Until([] { return Link().GetGameState() == MultipeerConectivity::kIdle; }));
    EXPECT_EQ(match->GetEventQueue().GetPending().size(), 1u);
    // The leaving finishes nothing while the peer's record waits.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_NE(match->GetRound()->GetState(), _QNRoundState::Over);
    EXPECT_FALSE(match->_finished);
    // The peer's giving up ends the round, a point of the three...
    for (int i = 0; i < 240 && match->GetRound()->GetState() != _QNRoundState::ResultSet; ++i)
        Frame();
    ASSERT_EQ(match->GetRound()->GetState(), _QNRoundState::ResultSet);
    EXPECT_EQ(match->GetRound()->GetFinishReason(), _QNFinishReason::Surrendered);
    EXPECT_EQ(match->GetRound()->GetWinner(), 0);
    // ...and its leaving then ends the match, which would go on: this device wins it.
    for (int i = 0; i < 1200 && !match->_finished; ++i)
        Frame();
    EXPECT_TRUE(match->_finished);
    EXPECT_EQ(match->_finishReason, _QNFinishReason::MatchLeft);
    EXPECT_EQ(match->_winner, 0);
}

// The peer floods this device with 600,000 small valid records (an all-zero body is a user event of
// the nearby match, whose id is 0), a frame of the game after each 64 KiB: every frame applies at
// most its budget; once more wait than the queue holds, the error is logged, the link stops and the
// match ends as when a peer leaves, this device the winner, with its own events kept.
TEST_F(NearbyGameTest, AFloodOfRecordsIsAppliedInBudgetsAndItsOverflowEndsTheMatch)
{
    Host();
    _QNMatch* match = g_QNGame->GetMatch();
    match->Start();
    Bytes opening;
    for (int i = 0; i < 600 && opening.empty(); ++i)
    {
        Frame();
        _peer.ReadFrame(opening, 1);
    }
    ASSERT_FALSE(opening.empty());
    const _QNEventQueue& queue = match->GetEventQueue();
    std::vector<const _QNBaseGameEvent*> own;
    for (const auto& event : queue.GetHistory())
        own.push_back(event.get());

    const Bytes record = RawNearbyPeer::Record(50, Bytes(20, 0));
    Bytes flood;
    flood.reserve(record.size() * 600000);
    for (int i = 0; i < 600000; ++i)
        flood.insert(flood.end(), record.begin(), record.end());
    _QNLog::Instance().Clear();
    fixtures::AppliedEvents applied(queue);
    const auto frame = [&] {
        Frame();
        applied.Note();
    };
    size_t sent = 0;
    while (sent < flood.size() && Link().GetGameState() != MultipeerConectivity::kIdle)
    {
        const ssize_t n = send(_peer.SessionFd(), flood.data() + sent, std::min<size_t>(65536, flood.size() - sent),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        frame();
    }
    EXPECT_LT(sent, flood.size()) << "the link stopped before the flood ended";
    EXPECT_TRUE(_QNLog::Instance().Contains("Too many game events from the other side"));
    EXPECT_EQ(Link().GetGameState(), MultipeerConectivity::kIdle);
    EXPECT_TRUE(_peer.SessionClosed());
    EXPECT_TRUE(match->IsFlooded());
    for (int i = 0; i < 3000 && !match->_finished; ++i)
        frame();
    EXPECT_LE(applied.Most(), _QNMatch::kMostEventsPerFrame);
    EXPECT_TRUE(match->_finished);
    EXPECT_EQ(match->_finishReason, _QNFinishReason::MatchLeft);
    EXPECT_EQ(match->_winner, 0);
    const auto& history = queue.GetHistory();
    ASSERT_GT(history.size(), own.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(history[i].get(), own[i]) << "event " << i;
    EXPECT_LE(history.size(), _QNEventQueue::kMostKept + own.size() + 1);
}

TEST_F(NearbyGameTest, RecordsWithoutANearbyGameAreDropped)
{
    Connect();
    _QNFinishEvent finish;
    finish._reason = _QNFinishReason::MatchLeft;
    _peer.Send(EventRecord(finish));
    _peer.Send(RawNearbyPeer::Record(50, {1, 2}));
    Settle();
    EXPECT_EQ(g_QNGame, nullptr);
    EXPECT_TRUE(Link().IsConnected());
}

TEST_F(NearbyGameTest, ClosingTheGameStopsTheLinkOfItsOwnSessionOnly)
{
    Host();
    const uint64_t firstSession = Link().GetSessionSerial();
    // Leaving the board: the game closes and the link stops.
    g_QNGame->Close();
    EXPECT_EQ(Link().GetGameState(), MultipeerConectivity::kIdle);
    EXPECT_TRUE(_peer.SessionClosed());

    // A new search and invitation connect again; the old game, replaced now, leaves them alone.
    _QNBluetoothGame::StartSearch();
    Host();
    // The closed game is deleted when replaced, so its address may come back: tell the games
    // apart by their sessions.
    EXPECT_NE(Link().GetSessionSerial(), firstSession);
    EXPECT_NE(dynamic_cast<_QNBluetoothGame*>(g_QNGame), nullptr);
    EXPECT_TRUE(Link().IsConnected());
    // A game of another mode replaces the nearby one: its close stops the link.
    CreateGame(_QNGameMode::Hotseat);
    EXPECT_EQ(Link().GetGameState(), MultipeerConectivity::kIdle);
}

} // namespace
