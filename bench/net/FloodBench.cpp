// A hostile server floods the client with 100,000 frames of one kind; the benchmark reports the
// client's CPU per frame and how far the process's resident memory rose above where it stood
// before the flood (the frames are built beforehand and the server's reads are thrown away).

#include "FakeGameServer.h"
#include "MainLoop.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkHandlers.h"
#include "QNNetworkPacket.h"
#include "QNServerManager.h"
#include "QNServerServices.h"
#include "TCPClient.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr int kFrames = 100000;

class FloodServices : public _QNServerServices
{
public:
    explicit FloodServices(int port) : _port(port) {}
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

class SilentMonitor : public AvailabilityMonitor
{
public:
    void Start(std::function<void(bool)>) override {}
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
double StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtod(line.c_str() + prefix.size(), nullptr);
    return 0;
}

// Starts a new peak-RSS window.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

Bytes Flood(const std::function<Bytes(int)>& frame)
{
    Bytes all;
    for (int i = 0; i < kFrames; ++i) {
        const Bytes one = frame(i);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// The client, connected and past the hello (and logged in when asked), with the global packet
// handlers and the server manager on it when asked.
void RunFlood(benchmark::State& state, bool logIn, const std::function<Bytes(int)>& frame, bool handlers = false)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-flood-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("VELMORA_DATA_DIR", pattern.c_str(), 1);
    setenv("VELMORA_KEYCHAIN_DIR", (pattern + "/keychain").c_str(), 1);
    MainLoop* loop = MainLoop::sharedInstance();
    TCPClient::sharedInstance()->SetAvailabilityMonitor(std::make_unique<SilentMonitor>());
    {
        FakeGameServer server;
        FloodServices services(server.Port());
        _QNNetworkClient client(&services);
        std::unique_ptr<_QNNetworkHandlers> globalHandlers;
        std::unique_ptr<_QNServerManager> manager;
        if (handlers) {
            globalHandlers = std::make_unique<_QNNetworkHandlers>(&client, &services);
            manager = std::make_unique<_QNServerManager>(&client, &services);
            g_QNServerManager = manager.get();
            manager->Load();
        }
        const FakeGameServer::Pump pump = [loop] { loop->RunOnce(0); };
        client.Connect();
        server.WaitForClient(pump);
        for (int i = 0; i < 2000 && !client._connected; ++i)
            loop->RunOnce(0.001);
        server.SendFrame(1000, 0, RecordBody().String("flood"));
        server.NextFrame(pump); // 999
        server.NextFrame(pump); // 1023: no device id is stored
        if (logIn)
            server.SendFrame(2, 1, RecordBody().Int(1).Int(0).Int(7).String("P").String("p").Byte(1).Byte(1)
                                       .Int(0).Int(0).Int(0).Int(0).Bool(false).Int(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Byte(0));
        for (int i = 0; i < 50; ++i) {
            loop->RunOnce(0.001);
            server.Poll(1);
        }
        server.DiscardFrames();
        if (logIn && client._session == nullptr) {
            state.SkipWithError("the client did not log in");
            return;
        }
        const Bytes burst = Flood(frame);
        for (auto _ : state) {
            ResetPeak();
            const double before = StatusKiB("VmRSS");
            const double cpu = ThreadCpuSeconds();
            server.SendPumping(burst, pump, true);
            for (int i = 0; i < 200; ++i) {
                loop->RunOnce(0.001);
                server.Poll(0);
                server.DiscardFrames();
            }
            state.counters["client_cpu_us_per_frame"] = (ThreadCpuSeconds() - cpu) * 1e6 / kFrames;
            state.counters["peak_rss_rise_MiB"] = (StatusKiB("VmHWM") - before) / 1024.0;
            state.counters["session_ids"] = double(client.GetSessionStrings().size());
            state.counters["connected"] = client._connected ? 1 : 0;
            if (handlers && client._session != nullptr) // the last money frame's amount: every frame was handled
                state.counters["money"] = client._session->GetMoney();
        }
    }
    TCPClient::dispose();
    for (int i = 0; i < 5; ++i)
        loop->RunOnce(0);
    MainLoop::dispose();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

// Successful login answers whose black list claims 2^31 - 1 entries and ends after 3 bytes.
void LoginAnswerFlood(benchmark::State& state)
{
    RunFlood(state, false, [](int i) {
        return MakeFrame(2, i + 1, RecordBody().Int(1).Int(0).Int(7).String("P").String("p").Byte(1).Byte(1)
                                       .Int(0).Int(0).Int(0).Int(0).Bool(false).Int(INT32_MAX).Raw({1, 2, 3}).GetBytes());
    });
}

// Hellos, each with a session id not seen before.
void HelloFlood(benchmark::State& state)
{
    RunFlood(state, false, [](int i) { return MakeFrame(1000, 0, RecordBody().String("session-" + std::to_string(i)).GetBytes()); });
}

// Pongs acknowledging 2^31 - 1, each followed by a resend request from there.
void AcknowledgementFlood(benchmark::State& state)
{
    RunFlood(state, true, [](int i) {
        return i % 2 == 0 ? MakeFrame(1011, 0, RecordBody().Byte(0).Int(INT32_MAX).Int(1).Int(0).GetBytes())
                          : MakeFrame(1021, 0, RecordBody().Int(INT32_MAX).Int(INT32_MAX).GetBytes());
    });
}

// What a busy server sends: money, black list, friends, id lists, notices, settings, signals,
// ignored and unknown frames, in one write, through the global handlers and the server manager.
void MixedBurst(benchmark::State& state)
{
    int32_t sequence = 1; // the login answer
    RunFlood(
        state, true,
        [&sequence](int i) {
            const auto sequenced = [&](int32_t type, const RecordBody& body) { return MakeFrame(type, ++sequence, body.GetBytes()); };
            switch (i % 10) {
            case 0: return sequenced(92, RecordBody().Int(i));
            case 1: return sequenced(126, RecordBody().Int(i % 500));
            case 2: return sequenced(114, RecordBody().Bool(true).Int(i % 50).String("Mate").String("p").Byte(1).Int(i).Bool(true));
            case 3: return sequenced(114, RecordBody().Bool(false).Int((i + 20) % 50));
            case 4: return sequenced(68, RecordBody().Int(4).Int(1).Int(2).Int(3).Int(i));
            case 5: return sequenced(1007, RecordBody().String("NoticeKey"));
            case 6: return sequenced(9, RecordBody().Int(2).Byte(0).String("limit").Int(i).Byte(2).String("motd").String("hello"));
            case 7: return sequenced(132, RecordBody().Int(1).Nested(0, RecordBody().Int(1).Long(2000000000LL + i)));
            case 8: return sequenced(71, RecordBody().Int(i));
            default: return MakeFrame(777, 0, RecordBody().Int(i).GetBytes());
            }
        },
        true);
}

BENCHMARK(LoginAnswerFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(HelloFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(AcknowledgementFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MixedBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
