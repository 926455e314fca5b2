// Round trips of small sequenced packets through the scripted game server on loopback: the client
// sends, the server (on its own thread) echoes each one with its own numbering and acknowledges
// every thousand, and the client dispatches the echoes in order.

#include "FakeGameServer.h"
#include "MainLoop.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "TCPClient.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr int kPackets = 100000;
// Most packets that may be sent but not yet echoed. The send loop stops at this gap, so with 2500
// echoes back in a round it sends no further than 3500.
constexpr int kWindow = 1000;
constexpr int32_t kEchoType = 500;

class BenchServices : public _QNNetworkServices
{
public:
    explicit BenchServices(int port) : _port(port) {}
    bool GetGameServer(std::string& host, int& port) override
    {
        host = "127.0.0.1";
        port = _port;
        return true;
    }

private:
    int _port;
};

// Drops the callback it is given, so no availability change is ever reported through it during the
// run.
class SilentMonitor : public AvailabilityMonitor
{
public:
    void Start(std::function<void(bool)>) override {}
};

struct EchoCounter
{
    // Deletes the packet itself, so each echo is freed as soon as it is counted.
    bool Take(_QNNetworkPacket* packet)
    {
        ++received;
        delete packet;
        return true;
    }
    int received = 0;
};

// Counts only the calling thread's CPU time, which leaves the server's echo thread out of the
// client's figure.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void SequencedRoundTrip(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("VELMORA_DATA_DIR", pattern.c_str(), 1);
    setenv("VELMORA_KEYCHAIN_DIR", (pattern + "/keychain").c_str(), 1);

    MainLoop* loop = MainLoop::sharedInstance();
    TCPClient::sharedInstance()->SetAvailabilityMonitor(std::make_unique<SilentMonitor>());
    FakeGameServer server;
    BenchServices services(server.Port());
    // Declared outside the client's block because the registered callback keeps a pointer to it;
    // it must outlive the client.
    EchoCounter counter;
    {
        _QNNetworkClient client(&services);
        client.RegisterPacket(kEchoType, new _QNPacketCallback<EchoCounter>(&counter, &EchoCounter::Take),
                              kPacketAfterHello | kPacketSequenced);
        client.Connect();
        // One deadline of five seconds covers both waits, the connection and then the hello.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!client._connected && std::chrono::steady_clock::now() < limit) {
            loop->RunOnce(0.001);
            server.Poll(1);
        }
        server.SendFrame(1000, 0, RecordBody().String("bench"));
        while (!client._helloReceived && std::chrono::steady_clock::now() < limit) {
            loop->RunOnce(0.001);
            server.Poll(1);
        }
        if (!client._helloReceived) {
            state.SkipWithError("the fake server did not connect");
        } else {
            // Until this call the server is driven by Poll on this thread; the handshake has to be
            // over before its own thread takes over.
            server.StartEcho(kEchoType, 1000);
            double cpu = 0.0;
            int64_t packets = 0;
            for (auto _ : state) {
                // The counter is never reset between rounds, so progress is measured from here: in
                // the second round start is 100000.
                const int start = counter.received;
                int sent = 0;
                const double cpuStart = ThreadCpuSeconds();
                while (counter.received - start < kPackets) {
                    while (sent < kPackets && sent - (counter.received - start) < kWindow) {
                        auto* packet = new _QNNetworkPacket(64);
                        packet->WriteInt(sent++);
                        client.Send(kEchoType, packet);
                    }
                    loop->RunOnce(0.001);
                }
                cpu += ThreadCpuSeconds() - cpuStart;
                packets += kPackets;
            }
            server.StopEcho();
            state.counters["packets_per_s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
            // Total CPU seconds become microseconds per packet: 0.5 s over 100,000 packets gives
            // 5. With no packets it reports 0 rather than dividing by zero.
            state.counters["client_cpu_us_per_packet"] = packets ? cpu * 1e6 / double(packets) : 0.0;
        }
    }
    // The client's block has closed by now, so it is destroyed before the connection object, and
    // the loop gets five more turns before it goes too.
    TCPClient::dispose();
    for (int i = 0; i < 5; ++i)
        loop->RunOnce(0);
    MainLoop::dispose();
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing.
    std::filesystem::remove_all(pattern, ignored);
}

BENCHMARK(SequencedRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
