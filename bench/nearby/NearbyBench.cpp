// One-way delivery of a game event between two nearby links on loopback: one link sends a 23-byte
// type-50 record, the other's delegate receives it; the loop is turned until it arrives. Reports
// the median and the 99th percentile of the delivery times.
//
// A long stream from a peer on raw sockets whose reads rarely end on a record's end
// (UnalignedStreamRun.h): the session's buffer and the resident memory.

#include "MainLoop.h"
#include "MultipeerConectivity.h"
#include "QNNetworkPacket.h"
#include "RawNearbyPeer.h"
#include "UnalignedStreamRun.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Receiver : MultipeerConectivityDelegate
{
    void AddPeer(const std::string&) override { ++found; }
    void RemovePeer(const std::string&) override {}
    void SetPeerState(const std::string&, int) override {}
    void ShowInvitation() override { invited = true; }
    bool CreateNearbyGame(std::unique_ptr<_QNNetworkPacket>, int& variant, int& length) override
    {
        variant = 1;
        length = 1;
        return true;
    }
    void ReceiveRecord(_QNNetworkPacket&) override { ++received; }
    void OnPeerLeft() override {}
    int found = 0;
    bool invited = false;
    long received = 0;
};

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

template <class Condition>
bool Turn(Condition done)
{
    for (int i = 0; i < 100000 && !done(); ++i)
        MainLoop::sharedInstance()->RunOnce(0.001);
    return done();
}

MultipeerConectivity::Config LoopbackConfig(const char* name)
{
    MultipeerConectivity::Config config;
    config.bindAddress = "127.0.0.1";
    config.discoveryPort = 0;
    config.displayName = name;
    return config;
}

// Ann invites Bob, who accepts; false (with the state told why) when they do not connect.
bool Connect(benchmark::State& state, MultipeerConectivity& ann, Receiver& annSide, MultipeerConectivity& bob,
             Receiver& bobSide)
{
    ann.SetDelegate(&annSide);
    bob.SetDelegate(&bobSide);
    ann.start();
    bob.start();
    ann.SetBeaconTargets({Loopback(bob.GetDiscoveryPort())});
    bob.SetBeaconTargets({Loopback(ann.GetDiscoveryPort())});
    if (!Turn([&] { return annSide.found > 0; }))
    {
        state.SkipWithError("the links did not find each other");
        return false;
    }
    ann.invitePeer("Bob");
    if (!Turn([&] { return bobSide.invited; }))
    {
        state.SkipWithError("no invitation");
        return false;
    }
    bob.responseInvitation(true);
    if (!Turn([&] { return ann.IsConnected() && bob.IsConnected(); }))
    {
        state.SkipWithError("not connected");
        return false;
    }
    return true;
}

void BM_NearbyEventDelivery(benchmark::State& state)
{
    MultipeerConectivity ann(LoopbackConfig("Ann"));
    MultipeerConectivity bob(LoopbackConfig("Bob"));
    Receiver annSide, bobSide;
    if (!Connect(state, ann, annSide, bob, bobSide))
        return;
    std::vector<double> micros;
    for (auto _ : state)
    {
        auto* event = new _QNNetworkPacket(64);
        for (int i = 0; i < 15; ++i)
            event->WriteByte(i);
        event->Build(50, 0);
        const long before = bobSide.received;
        const auto start = std::chrono::steady_clock::now();
        ann.sendNetworkPacket(event);
        Turn([&] { return bobSide.received > before; });
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty())
    {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    ann.stop();
    bob.stop();
}
BENCHMARK(BM_NearbyEventDelivery)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_NearbyUnalignedStream(benchmark::State& state)
{
    // Ann's link invites Bob, a peer on raw sockets that writes the stream.
    RawNearbyPeer bob("Bob");
    MultipeerConectivity::Config config = LoopbackConfig("Ann");
    config.beaconTargets = {Loopback(bob.UdpPort())};
    MultipeerConectivity ann(config);
    Receiver annSide;
    ann.SetDelegate(&annSide);
    ann.start();
    bob.Announce(ann.GetDiscoveryPort());
    if (!Turn([&] { return annSide.found > 0; }))
    {
        state.SkipWithError("the link did not find the peer");
        return;
    }
    ann.invitePeer("Bob");
    RawNearbyPeer::Id inviter{}, token{};
    std::string name;
    RawNearbyPeer::Bytes wait;
    if (!bob.AcceptInvitation(inviter, token, name))
    {
        state.SkipWithError("no invitation");
        return;
    }
    bob.Answer(true, token);
    if (!bob.ReadFrame(wait) || !ann.IsConnected())
    {
        state.SkipWithError("not connected");
        return;
    }
    for (auto _ : state)
        RunUnalignedStream(state, bob.SessionFd(),
                           {[&] { return ann.GetSessionBufferedBytes(); }, [&] { return annSide.received; },
                            [&] { return ann.IsConnected(); }});
    ann.stop();
}
BENCHMARK(BM_NearbyUnalignedStream)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
