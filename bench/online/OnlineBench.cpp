// Online play: the server's record of a whole 15-point match applied in one frame (a new login's
// catch-up), and game events relayed from one client through the fake game room to another on
// loopback, one at a time: the one-way time of each, and the clients' CPU per event.

#include "DeviceIdentity.h"
#include "FakeGameRoom.h"
#include "MainLoop.h"
#include "QNConfig.h"
#include "QNEmoteEvent.h"
#include "QNEventBus.h"
#include "QNEventQueue.h"
#include "QNGame.h"
#include "QNGameEventRecord.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNInternetGame.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"
#include "RoomTable.h"
#include "TCPClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kMe = 501;
constexpr int32_t kOther = 502;
constexpr int kEvents = 10000;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The game's questions: the signed-in account (set by each benchmark) and the server's clock.
class BenchGameServices : public _QNGameServices
{
public:
    const _QNMyPlayer* GetSignedInPlayer() override { return account; }
    // The server's clock stands at `now` (seconds).
    float GetServerTimeSince(float serverSeconds) override { return now - serverSeconds; }
    const _QNMyPlayer* account = nullptr;
    float now = 0.0f;
};

// The engine services a game uses, and a scratch folder for data and secrets.
struct Engine
{
    Engine()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            setenv("VELMORA_DATA_DIR", pattern.c_str(), 1);
            setenv("VELMORA_KEYCHAIN_DIR", (pattern + "/keychain").c_str(), 1);
        }
        g_QNEventBus = new _QNEventBus;
        g_QNTimerManager = new _QNTimerManager;
        g_QNRandom = new _QNRandom(5489u);
        g_QNConfig = new _QNConfig;
        InstallGameServices(&game);
    }
    ~Engine()
    {
        DestroyGame();
        InstallGameServices(nullptr);
        delete g_QNConfig;
        delete g_QNRandom;
        delete g_QNTimerManager;
        delete g_QNEventBus;
        g_QNConfig = nullptr;
        g_QNRandom = nullptr;
        g_QNTimerManager = nullptr;
        g_QNEventBus = nullptr;
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::string folder;
    BenchGameServices game;
};

// Wall time of the frame that applies a whole 15-point match read from the server's record: the
// game made from the record, then the board's start, which catches up to the record's end at once.
void BM_MatchRecordOf15PointsInOneFrame(benchmark::State& state)
{
    Engine engine;
    PlatformEnableVirtualClock(1700000000);
    _QNMyPlayer account;
    account.SetId(kMe);
    engine.game.account = &account;
    const Bytes body = PlayedMatchRecord(1234, kMe, kOther, 0, 15, 3);
    const Bytes image = MakeFrame(38, 0, body);
    size_t events = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuSeconds();
        CreateGame(3, std::make_unique<_QNNetworkPacket>(image.data(), image.size()));
        if (g_QNGame == nullptr) {
            state.SkipWithError("the record was refused");
            break;
        }
        _QNMatch& match = *g_QNGame->GetMatch();
        match.Start();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ThreadCpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        if (!match._finished || !match.GetEventQueue().GetPending().empty()) {
            state.SkipWithError("the match was not caught up in one frame");
            break;
        }
        events = match.GetEventQueue().GetHistory().size();
        state.PauseTiming();
        DestroyGame();
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
    state.counters["thread_cpu_ms"] = state.iterations() ? cpu * 1e3 / double(state.iterations()) : 0.0;
    state.counters["record_bytes"] = double(body.size());
    PlatformDisableVirtualClock();
}
BENCHMARK(BM_MatchRecordOf15PointsInOneFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

class SilentMonitor : public AvailabilityMonitor
{
public:
    void Start(std::function<void(bool)>) override {}
};

// A client's services: the room's address and the player model of its session.
class ClientServices : public _QNNetworkServices
{
public:
    explicit ClientServices(int port) : _port(port) {}
    bool GetGameServer(std::string& host, int& port) override
    {
        host = "127.0.0.1";
        port = _port;
        return true;
    }
    _QNMyPlayer* CreateSession(const _QNLoginAccount& account) override { return new _QNMyPlayer(account); }
    void DeleteSession(_QNMyPlayer* session) override { delete session; }

private:
    int _port;
};

// The receiving client's packet 51: the event decoded as the game does, its arrival noted.
struct Arrivals
{
    bool Take(_QNNetworkPacket* packet)
    {
        std::unique_ptr<_QNNetworkPacket> owned(packet);
        if (ReceiveGameEvent(*packet, matchId) != nullptr) {
            ++count;
            last = Clock::now();
        }
        return true;
    }
    int32_t matchId = 0;
    int count = 0;
    Clock::time_point last;
};

struct Ignored
{
    bool Take(_QNNetworkPacket* packet)
    {
        delete packet;
        return true;
    }
};

// Ten thousand events from the sender's game (packet 50) through the room's relay to the other
// client (packet 51), one at a time: each is sent when the last has arrived.
void BM_EventRelayedClientToClient(benchmark::State& state)
{
    Engine engine;
    MainLoop* loop = MainLoop::sharedInstance();
    TCPClient::sharedInstance()->SetAvailabilityMonitor(std::make_unique<SilentMonitor>());
    {
        FakeGameRoom::Settings settings;
        settings.accounts = {{kMe, "Ann", 1, 3}, {kOther, "Bob", 2, 4}};
        FakeGameRoom room(settings);
        ClientServices services(room.Port());
        TCPClient otherTcp;
        otherTcp.SetAvailabilityMonitor(std::make_unique<SilentMonitor>());
        _QNNetworkClient sender(&services);
        _QNNetworkClient receiver(&services, &otherTcp);
        Arrivals arrivals;
        Ignored ignored;
        // A sequenced type nobody registered would stop the numbering: the match record and the
        // sender's own room events are taken and dropped.
        constexpr int32_t kFlags = kPacketSession | kPacketSequenced;
        receiver.RegisterPacket(51, new _QNPacketCallback<Arrivals>(&arrivals, &Arrivals::Take), kFlags);
        receiver.RegisterPacket(38, new _QNPacketCallback<Ignored>(&ignored, &Ignored::Take), kFlags);
        sender.RegisterPacket(51, new _QNPacketCallback<Ignored>(&ignored, &Ignored::Take), kFlags);
        sender.RegisterPacket(38, new _QNPacketCallback<Ignored>(&ignored, &Ignored::Take), kFlags);
        const auto pump = [&] {
            loop->RunOnce(0.0);
            room.Poll(0);
        };
        const auto signIn = [&](_QNNetworkClient& client) {
            client.Connect();
            return room.WaitFor([&] { return client._session != nullptr; }, pump, 10000);
        };
        // Each device gets an identity of its own from the room.
        const bool signedIn = signIn(sender) && (DeleteDeviceId(), signIn(receiver));
        const RoomTable* table = signedIn ? room.StartMatch(kMe, kOther, 1, 3) : nullptr;
        if (table == nullptr) {
            state.SkipWithError("the room did not sign both clients in");
        } else {
            engine.game.account = sender._session;
            const Bytes record = MakeFrame(38, 0, table->Record(room.ServerTime()));
            CreateGame(3, std::make_unique<_QNNetworkPacket>(record.data(), record.size()));
            arrivals.matchId = table->Id();
            std::vector<double> oneWay;
            oneWay.reserve(kEvents);
            double clientCpu = 0.0;
            for (auto _ : state) {
                oneWay.clear();
                clientCpu = 0.0;
                for (int i = 0; i < kEvents; ++i) {
                    const int before = arrivals.count;
                    _QNEmoteEvent emote;
                    emote._side = 0;
                    emote._emoteId = 4001 + i % 6;
                    const auto sent = Clock::now();
                    double cpu = ThreadCpuSeconds();
                    g_QNGame->SendEvent(emote);
                    clientCpu += ThreadCpuSeconds() - cpu;
                    while (arrivals.count == before) {
                        cpu = ThreadCpuSeconds();
                        loop->RunOnce(0.0);
                        clientCpu += ThreadCpuSeconds() - cpu;
                        room.Poll(0);
                    }
                    oneWay.push_back(std::chrono::duration<double, std::micro>(arrivals.last - sent).count());
                }
            }
            std::sort(oneWay.begin(), oneWay.end());
            state.counters["one_way_median_us"] = oneWay.empty() ? 0.0 : oneWay[oneWay.size() / 2];
            state.counters["one_way_p99_us"] = oneWay.empty() ? 0.0 : oneWay[oneWay.size() * 99 / 100];
            state.counters["client_cpu_us_per_event"] = clientCpu * 1e6 / kEvents;
        }
        DestroyGame();
    }
    TCPClient::dispose();
    for (int i = 0; i < 5; ++i)
        loop->RunOnce(0);
    MainLoop::dispose();
}
BENCHMARK(BM_EventRelayedClientToClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
