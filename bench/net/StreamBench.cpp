// The game-server client's receive buffer and the resident memory over a long stream whose reads
// rarely end on a frame's end (UnalignedStreamRun.h).

#include "MainLoop.h"
#include "TCPClient.h"
#include "UnalignedStreamRun.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Accepts the client under test on a loopback listener and hands both ends of the link to
// RunUnalignedStream, which writes to the accepted socket and turns the main loop so that the
// client reads. That function sees the client only through three callbacks: its buffered bytes,
// the frames counted by the delegate, and whether the delegate has noted a loss. The client has to
// be connected before the stream begins.
class Ignorer : public TCPClientDelegate
{
public:
    void OnConnected() override {}
    void OnDisconnected() override { lost = true; }
    void OnData(const uint8_t*, int) override { ++frames; }
    void Flush() override {}
    void SetDisconnectReason(int) override {}
    void Disconnect() override { lost = true; }
    bool IsConnected() const override { return true; }
    bool IsStopped() const override { return false; }
    bool HasSession() const override { return true; }

    long frames = 0;
    // Set by either callback that ends the link and not cleared again; a true value stops the
    // pacing loop from waiting out the time between pieces.
    bool lost = false;
};

class SilentMonitor : public AvailabilityMonitor
{
public:
    void Start(std::function<void(bool)>) override {}
};

void BM_UnalignedServerStream(benchmark::State& state)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // sin_port is still 0, so bind picks a free port and getsockname writes it back into address
    // for Connect.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        state.SkipWithError("no listening socket");
        return;
    }
    MainLoop* loop = MainLoop::sharedInstance();
    for (auto _ : state) {
        auto client = std::make_unique<TCPClient>();
        client->SetAvailabilityMonitor(std::make_unique<SilentMonitor>());
        Ignorer ignorer;
        client->SetDelegate(&ignorer);
        client->Connect("127.0.0.1", ntohs(address.sin_port));
        // Blocks without turning the loop, so Connect must already have issued the connection
        // request itself.
        const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        for (int i = 0; i < 1000 && !client->IsConnected(); ++i)
            loop->RunOnce(0.01);
        if (peer < 0 || !client->IsConnected()) {
            state.SkipWithError("not connected");
            return;
        }
        RunUnalignedStream(state, peer,
                           {[&] { return client->GetBufferedBytes(); }, [&] { return ignorer.frames; },
                            [&] { return !ignorer.lost; }});
        close(peer);
        // Destroyed here because ignorer, declared later, would otherwise go first and leave the
        // client with a dangling delegate.
        client.reset();
    }
    close(listener);
    for (int i = 0; i < 5; ++i)
        loop->RunOnce(0);
    MainLoop::dispose();
}
BENCHMARK(BM_UnalignedServerStream)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
