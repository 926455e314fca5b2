/*
 * Tests TCPClient against real sockets on the loopback interface, with the test playing the server
 * by hand. Client and test share one thread, so socket events reach the client when the test lets
 * MainLoop take a turn. Most tests use a fixture that puts the loop on a virtual clock, replaces
 * the availability monitor and the status probe with scripted ones, and records what the delegate
 * hears. Waiting is limited by the real clock, while the client's own time limits are reached by
 * advancing the virtual one. The last two tests do without the fixture and let the client probe
 * over HTTP.
 */
#include "HTTPClient.h"
#include "MainLoop.h"
#include "TCPClient.h"
#include "UnalignedStream.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A listening socket on 127.0.0.1 that the test drives by hand.
class Listener {
public:
  // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
  // back. Tests therefore never compete for a fixed port number.
  Listener() {
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(_fd, 4);
    socklen_t size = sizeof address;
    getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &size);
    _port = ntohs(address.sin_port);
  }
  ~Listener() {
    if (_peer >= 0) close(_peer);
    if (_fd >= 0) close(_fd);
  }
  int Port() const { return _port; }
  int PeerFd() const { return _peer; }
  // Waits without turning the loop: the kernel finishes the handshake on its own, so the client
  // only has to have issued its connect before this call. A second call replaces the earlier peer
  // and closes it.
  bool Accept() {
    pollfd waiting{_fd, POLLIN, 0};
    if (poll(&waiting, 1, 20000) != 1) return false;
    if (_peer >= 0) close(_peer);
    _peer = accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return _peer >= 0;
  }
  // MSG_NOSIGNAL turns a write to a closed connection into a failed assertion; without it SIGPIPE
  // would end the whole test program.
  void Send(const Bytes& bytes) { ASSERT_EQ(send(_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // Whatever has arrived within the time limit; stops early once `want` bytes are there.
  Bytes Receive(size_t want, int milliseconds = 20000) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd waiting{_peer, POLLIN, 0};
      if (poll(&waiting, 1, 10) != 1) {
        // The client writes from this same thread, so its loop must turn while nothing has
        // arrived, or the awaited bytes might never be sent.
        MainLoop::sharedInstance()->RunOnce(0);
        continue;
      }
      uint8_t chunk[4096];
      const ssize_t n = recv(_peer, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      // A chunk is kept whole, so the result can be longer than `want`. Comparing it with the
      // expected bytes thus also catches surplus data that arrived together with them.
      got.insert(got.end(), chunk, chunk + n);
    }
    return got;
  }
  // Turns the loop so that the client can carry out its close, then looks for the end of the
  // stream, which recv reports as 0. Bytes still waiting ahead of it are read and dropped one at a
  // time.
  bool PeerClosed(int milliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      MainLoop::sharedInstance()->RunOnce(0);
      pollfd waiting{_peer, POLLIN, 0};
      if (poll(&waiting, 1, 10) == 1) {
        uint8_t byte;
        if (recv(_peer, &byte, 1, MSG_DONTWAIT) == 0) return true;
      }
    }
    return false;
  }
  void ClosePeer() {
    close(_peer);
    // Marks the descriptor as gone, so that neither the destructor nor a later Accept closes a
    // number the system may have given to another socket meanwhile.
    _peer = -1;
  }

private:
  int _fd = -1;
  int _peer = -1;
  int _port = 0;
};

// Counts the client's calls and supplies the answers it asks for. OnDisconnected is the client
// reporting a lost or failed connection; Disconnect is the client telling the engine to end, with
// SetDisconnectReason giving the cause. Tests set engineConnected and session to choose the
// engine's state.
struct Recorder : TCPClientDelegate {
  void OnConnected() override { ++connected; }
  void OnDisconnected() override { ++disconnected; }
  void OnData(const uint8_t* bytes, int length) override {
    ++delivered;
    lastLength = length;
    if (keepFrames) frames.emplace_back(bytes, bytes + length);
  }
  void Flush() override { ++flushes; }
  void SetDisconnectReason(int value) override { reason = value; }
  void Disconnect() override { ++disconnects; }
  bool IsConnected() const override { return engineConnected; }
  bool IsStopped() const override { return false; }
  bool HasSession() const override { return session; }

  int connected = 0, disconnected = 0, flushes = 0, disconnects = 0, reason = 0;
  bool engineConnected = false, session = false;
  std::vector<Bytes> frames;
  bool keepFrames = true;
  int delivered = 0, lastLength = 0;
};

// Keeps the client's callback instead of watching the network, so a test reports a change of
// availability by calling notify itself.
class ScriptedMonitor : public AvailabilityMonitor {
public:
  void Start(std::function<void(bool)> onChange) override { notify = std::move(onChange); }
  std::function<void(bool)> notify;
};

// Builds a type word and a length word, low byte first, followed by filler. The length word is
// independent of the real body size, which lets a test send a false one. Frame(3, 40, 32) yields
// 03 00 00 00 28 00 00 00 and 32 filler bytes, 40 in all, because the length includes the 8-byte
// header.
Bytes Frame(int32_t type, int32_t length, size_t bodyBytes) {
  Bytes frame;
  for (int32_t word : {type, length})
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(uint8_t(uint32_t(word) >> shift));
  frame.resize(frame.size() + bodyBytes, 0xAB);
  return frame;
}

class TCPClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    _loop = MainLoop::sharedInstance();
    _loop->SetVirtualClock(true, 100.0);
    _client = std::make_unique<TCPClient>();
    auto monitor = std::make_unique<ScriptedMonitor>();
    // The raw pointer is taken before ownership moves to the client; it is good only as long as
    // the client keeps this monitor.
    _monitor = monitor.get();
    _client->SetAvailabilityMonitor(std::move(monitor));
    // Answers within the call itself, so a test can check the probe count without waiting for a
    // network reply.
    _client->SetStatusProbe([this](std::function<void(bool)> done) {
      ++_probes;
      done(_probeAnswer);
    });
    _client->SetDelegate(&_recorder);
  }
  void TearDown() override {
    // The client goes first, while the loop and the recorder it points to still exist. The
    // following turns let work left in the loop run out before the loop itself is disposed.
    _client.reset();
    for (int i = 0; i < 5; ++i) _loop->RunOnce(0);
    MainLoop::dispose();
  }
  // Turns of the loop until the condition holds (real time limit, for a loaded machine).
  bool Spin(const std::function<bool()>& done, int milliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      _loop->RunOnce(0.01);
    }
    return true;
  }
  void ConnectTo(Listener& listener) {
    _client->Connect("127.0.0.1", listener.Port());
    ASSERT_TRUE(listener.Accept());
    ASSERT_TRUE(Spin([&] { return _client->IsConnected(); }));
  }

  MainLoop* _loop = nullptr;
  std::unique_ptr<TCPClient> _client;
  ScriptedMonitor* _monitor = nullptr;
  Recorder _recorder;
  int _probes = 0;
  bool _probeAnswer = true;
};

TEST_F(TCPClientTest, FramesAreCutByTheirLengthWord) {
  struct Case {
    const char* name;
    std::vector<Bytes> reads;  // sent one after another, each consumed before the next
    std::vector<size_t> lengths;
  };
  // Type 1 with length 8, a bare header, then type 2 with length 12: its header and the four body
  // bytes AA to DD.
  const Bytes two = {1, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  const Bytes big = Frame(3, 40, 32);
  const std::vector<Case> cases = {
      {"two frames in one read", {two}, {8, 12}},
      {"a frame split across reads", {Bytes(big.begin(), big.begin() + 20), Bytes(big.begin() + 20, big.end())}, {40}},
      {"a read ending inside the header", {Bytes(big.begin(), big.begin() + 5), Bytes(big.begin() + 5, big.end())}, {40}},
      {"header only", {Frame(9, 8, 0)}, {8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listener listener;
    _recorder.frames.clear();
    // The previous case's listener has just closed its peer, but the loop has not turned since.
    // Connect replaces that socket before the client can notice the loss, which keeps the
    // disconnect count at zero across the cases.
    ConnectTo(listener);
    size_t sent = 0;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      listener.Send(c.reads[i]);
      sent += c.reads[i].size();
      if (i + 1 < c.reads.size()) {
        // Waiting until the piece sits in the buffer keeps the kernel from merging it with the
        // next one into a single read. For the split frame this means 20 bytes buffered and no
        // frame delivered yet.
        ASSERT_TRUE(Spin([&] { return _client->GetBufferedBytes() == sent; }));
        EXPECT_TRUE(_recorder.frames.empty());
      }
    }
    ASSERT_TRUE(Spin([&] { return _recorder.frames.size() == c.lengths.size(); }));
    for (size_t i = 0; i < c.lengths.size(); ++i) EXPECT_EQ(_recorder.frames[i].size(), c.lengths[i]);
    Bytes stream;
    for (const auto& read : c.reads) stream.insert(stream.end(), read.begin(), read.end());
    // Compares content as well as size: the last frame must equal the tail of the stream, in the
    // first case the last 12 of 20 bytes.
    EXPECT_EQ(_recorder.frames.back(), Bytes(stream.end() - long(c.lengths.back()), stream.end()));
    EXPECT_EQ(_client->GetBufferedBytes(), 0u);
    EXPECT_EQ(_client->GetBufferOffset(), 0u);
    EXPECT_EQ(_recorder.disconnected, 0);
  }
}

// Reads that rarely end where a frame does: the handled frames leave the buffer at once, so it never
// holds more than the unfinished frame and one read, however long the stream.
TEST_F(TCPClientTest, ALongUnalignedStreamKeepsTheBufferWithinAFrameAndARead) {
  constexpr int32_t kFrameBytes = 100003;
  constexpr int kFrames = 320;  // 32 MB
  Listener listener;
  ConnectTo(listener);
  _recorder.keepFrames = false;
  size_t most = 0;
  // The pieces are written without blocking and the callback turns the loop after each attempt, so
  // one thread can be both writer and reader even when the socket is full.
  const bool written = WriteUnaligned(listener.PeerFd(), 7777, kFrameBytes, kFrames, [&](uint64_t) {
    _loop->RunOnce(0);
    most = std::max(most, _client->GetBufferedBytes());
  });
  ASSERT_TRUE(written);
  ASSERT_TRUE(Spin([&] { return _recorder.delivered == kFrames; }));
  // An unfinished frame is at most 100002 bytes, so even with one full read on top the buffer
  // stays below this sum.
  EXPECT_LT(most, size_t(kFrameBytes) + TCPClient::kReadBytes);
  EXPECT_EQ(_recorder.lastLength, kFrameBytes);
  EXPECT_EQ(_client->GetBufferedBytes(), 0u);
  EXPECT_EQ(_recorder.disconnected, 0);
}

TEST_F(TCPClientTest, LengthOutOfRangeClosesTheConnection) {
  // 7 is one short of the header the length must include, -1 goes out as four FF bytes, and the
  // last value is one above the largest length allowed.
  for (int32_t length : {7, 0, -1, TCPClient::kMaxFrameLength + 1}) {
    SCOPED_TRACE(length);
    Listener listener;
    // Assigned in place, so the delegate pointer the client holds stays valid while the counts
    // return to zero.
    _recorder = Recorder();
    ConnectTo(listener);
    listener.Send(Frame(5, length, 8));
    ASSERT_TRUE(Spin([&] { return _recorder.disconnected == 1; }));
    EXPECT_TRUE(_recorder.frames.empty());
    EXPECT_FALSE(_client->IsConnected());
    EXPECT_TRUE(listener.PeerClosed());
  }
}

TEST_F(TCPClientTest, LargestFrameIsDelivered) {
  Listener listener;
  ConnectTo(listener);
  const Bytes frame = Frame(5, TCPClient::kMaxFrameLength, TCPClient::kMaxFrameLength - 8);
  // The send blocks once the socket buffers are full, and they drain only when this thread turns
  // the loop, hence a thread of its own.
  std::thread writer([&] { listener.Send(frame); });
  const bool delivered = Spin([&] { return !_recorder.frames.empty(); }, 20000);
  // Joined before the assertion, because a failed ASSERT returns at once and destroying a thread
  // that is still joinable ends the program.
  writer.join();
  ASSERT_TRUE(delivered);
  EXPECT_EQ(_recorder.frames[0].size(), size_t(TCPClient::kMaxFrameLength));
}

TEST_F(TCPClientTest, FourthFailureInARowGivesUp) {
  int closedPort;
  {
    // Leaving the block closes the listening socket, so its port is known but refuses connections.
    Listener gone;
    closedPort = gone.Port();
  }
  for (int attempt = 1; attempt <= 3; ++attempt) {
    _client->Connect("127.0.0.1", closedPort);
    ASSERT_TRUE(Spin([&] { return _recorder.disconnected == attempt; })) << attempt;
    EXPECT_EQ(_probes, 1);  // only the first failure asks whether the web answers
  }
  _client->Connect("127.0.0.1", closedPort);
  // The fourth failure takes another path: the engine is told to disconnect with reason 3,
  // OnDisconnected stays at 3 calls, and the count returns to 0.
  ASSERT_TRUE(Spin([&] { return _recorder.disconnects == 1; }));
  EXPECT_EQ(_recorder.reason, 3);
  EXPECT_EQ(_recorder.disconnected, 3);
  EXPECT_EQ(_client->GetConnectTryings(), 0);

  // A success in between starts the count again.
  Listener listener;
  _client->Connect("127.0.0.1", closedPort);
  ASSERT_TRUE(Spin([&] { return _recorder.disconnected == 4; }));
  ConnectTo(listener);
  EXPECT_EQ(_client->GetConnectTryings(), 0);
  EXPECT_TRUE(_client->IsPublicAccessReached());
}

TEST_F(TCPClientTest, UnusableAddressIsRefusedAtOnceAndNotCounted) {
  // Both checks follow without a turn of the loop: an empty host or a port above 65535 is reported
  // from within Connect, and costs neither a try nor a probe.
  _client->Connect("", 80);
  EXPECT_EQ(_recorder.disconnected, 1);
  EXPECT_FALSE(_client->IsConnecting());
  _client->Connect("127.0.0.1", 70000);
  EXPECT_EQ(_recorder.disconnected, 2);
  EXPECT_EQ(_client->GetConnectTryings(), 0);
  EXPECT_EQ(_probes, 0);
}

TEST_F(TCPClientTest, ConnectWhileConnectingChangesNothing) {
  Listener first, second;
  _client->Connect("127.0.0.1", first.Port());
  _client->Connect("127.0.0.1", second.Port());
  ASSERT_TRUE(first.Accept());
  ASSERT_TRUE(Spin([&] { return _client->IsConnected(); }));
  EXPECT_EQ(_recorder.connected, 1);
}

TEST_F(TCPClientTest, ConnectTimesOutAfterFiveSeconds) {
  Listener listener;
  _client->Connect("127.0.0.1", listener.Port());
  // The kernel may already have completed the handshake, since that needs no Accept. The expired
  // limit must win all the same.
  _loop->AdvanceClock(5.0);
  _loop->RunOnce(0);  // timers fire before the socket is looked at
  EXPECT_FALSE(_client->IsConnecting());
  EXPECT_FALSE(_client->IsConnected());
  EXPECT_EQ(_recorder.disconnected, 1);
  EXPECT_EQ(_recorder.connected, 0);
}

TEST_F(TCPClientTest, WritesKeepTheirOrderAndEachCompletionFlushes) {
  Listener listener;
  _client->Connect("127.0.0.1", listener.Port());
  // The temporary Bytes dies at the end of this statement while the write is still queued, so
  // SendBuffer has to take its own copy.
  _client->SendBuffer(Bytes{1, 2}.data(), 2);  // queued while connecting
  ASSERT_TRUE(listener.Accept());
  ASSERT_TRUE(Spin([&] { return _client->IsConnected(); }));
  _client->SendBuffer(Bytes{3}.data(), 1);
  _client->SendBuffer(Bytes{4, 5}.data(), 2);
  EXPECT_EQ(listener.Receive(5), (Bytes{1, 2, 3, 4, 5}));
  ASSERT_TRUE(Spin([&] { return _recorder.flushes == 3; }));

  // A write asked for before a disconnect in the same turn still goes out first.
  _client->SendBuffer(Bytes{6}.data(), 1);
  _client->Disconnect();
  EXPECT_FALSE(_client->IsConnected());
  EXPECT_EQ(listener.Receive(1), Bytes{6});
  EXPECT_TRUE(listener.PeerClosed());
  EXPECT_EQ(_recorder.disconnected, 0);  // a requested close tells nobody
}

TEST_F(TCPClientTest, WriteTimesOutAfterFiveSeconds) {
  Listener listener;
  ConnectTo(listener);
  // More than the socket buffers hold while the server reads nothing.
  const Bytes block(64 * 1024 * 1024, 0x55);
  _client->SendBuffer(block.data(), block.size());
  for (int i = 0; i < 10; ++i) _loop->RunOnce(0.001);
  // 4.9 seconds must leave the connection alone; the 0.2 added below make 5.1 and pass the limit.
  // Part of the block may have gone out by then, but no flush is counted for an incomplete write.
  _loop->AdvanceClock(4.9);
  _loop->RunOnce(0);
  EXPECT_EQ(_recorder.disconnected, 0);
  _loop->AdvanceClock(0.2);
  _loop->RunOnce(0);
  EXPECT_EQ(_recorder.flushes, 0);
  EXPECT_EQ(_recorder.disconnected, 1);
}

TEST_F(TCPClientTest, DisconnectWhileOnlyConnectingDoesNothing) {
  Listener listener;
  _client->Connect("127.0.0.1", listener.Port());
  _client->Disconnect();
  ASSERT_TRUE(listener.Accept());
  ASSERT_TRUE(Spin([&] { return _client->IsConnected(); }));
  EXPECT_EQ(_recorder.connected, 1);
}

TEST_F(TCPClientTest, ReplacedSocketIsSilent) {
  Listener first, second;
  ConnectTo(first);
  _client->Connect("127.0.0.1", second.Port());  // allowed: connected, not connecting
  ASSERT_TRUE(second.Accept());
  ASSERT_TRUE(Spin([&] { return _recorder.connected == 2; }));
  // The old peer sends a complete frame and then closes. Either would reach the recorder if the
  // client still listened to the replaced socket.
  first.Send(Frame(1, 8, 0));
  first.ClosePeer();
  for (int i = 0; i < 20; ++i) _loop->RunOnce(0.005);
  EXPECT_TRUE(_recorder.frames.empty());
  EXPECT_EQ(_recorder.disconnected, 0);
  EXPECT_TRUE(_client->IsConnected());
}

TEST_F(TCPClientTest, LostConnectionIsReportedOnce) {
  Listener listener;
  ConnectTo(listener);
  listener.ClosePeer();
  ASSERT_TRUE(Spin([&] { return _recorder.disconnected == 1; }));
  // Losing an established connection counts as a failure, just like a connect that did not
  // succeed.
  EXPECT_EQ(_client->GetConnectTryings(), 1);
  for (int i = 0; i < 5; ++i) _loop->RunOnce(0.005);
  EXPECT_EQ(_recorder.disconnected, 1);
}

TEST_F(TCPClientTest, UnreachableNetworkEndsTheSession) {
  struct Case {
    const char* host;
    bool engineConnected;
    bool session;
    int disconnects;
    int reason;
    bool available;
  };
  // With the engine connected, the reason is 2 if there is a session and 3 if not. With the engine
  // not connected, only the availability flag changes.
  const Case cases[] = {
      {"192.0.2.1", true, true, 1, 2, false},
      {"192.0.2.1", true, false, 1, 3, false},
      {"192.0.2.1", false, false, 0, 0, false},
      {"127.0.0.1", true, true, 0, 0, true},  // a loopback server is always reachable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    _recorder = Recorder();
    _recorder.engineConnected = c.engineConnected;
    _recorder.session = c.session;
    _client->Connect(c.host, 9);
    _monitor->notify(false);
    EXPECT_EQ(_recorder.disconnects, c.disconnects);
    EXPECT_EQ(_recorder.reason, c.reason);
    EXPECT_EQ(_client->IsInternetAvailable(), c.available);
    _monitor->notify(true);
    EXPECT_TRUE(_client->IsInternetAvailable());
    _loop->AdvanceClock(6.0);  // let the attempt end before the next case
    Spin([&] { return !_client->IsConnecting(); });
  }
}

TEST(TCPClientProbe, OnlyTwoBytesCountAsReached) {
  httplib::Server server;
  std::string body;
  std::mutex bodyMutex;
  server.Get("/test.cfg", [&](const httplib::Request&, httplib::Response& response) {
    // The handler runs on a server thread while the test thread changes the body, so both take the
    // mutex.
    std::lock_guard lock(bodyMutex);
    response.set_content(body, "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  MainLoop* loop = MainLoop::sharedInstance();
  TCPClient client;
  client.SetAvailabilityMonitor(std::make_unique<ScriptedMonitor>());
  client.SetTestUrlSource([port] { return "http://127.0.0.1:" + std::to_string(port) + "/test.cfg"; });
  Recorder recorder;
  client.SetDelegate(&recorder);
  int closedPort;
  {
    Listener gone;
    closedPort = gone.Port();
  }
  // Answers alternate between reached and not, so every probe has to change the flag.
  const std::vector<std::pair<std::string, bool>> answers = {{"ok", true}, {"", false}, {"ok", true},
                                                              {"o", false}, {"ok", true}, {"okk", false}};
  for (const auto& [answer, reached] : answers) {
    SCOPED_TRACE("answer '" + answer + "'");
    {
      std::lock_guard lock(bodyMutex);
      body = answer;
    }
    const int before = recorder.disconnected;
    client.Connect("127.0.0.1", closedPort);  // the first failure in a row probes
    bool settled = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!settled && std::chrono::steady_clock::now() < end) {
      loop->RunOnce(0.01);
      // The failure report and the probe's answer may come in different turns, so both are
      // awaited. The count is compared with its earlier value because the recorder is shared by
      // all answers.
      settled = recorder.disconnected > before && client.IsPublicAccessReached() == reached;
    }
    EXPECT_TRUE(settled);
    // Without this success the next failure would be the second in a row and would not probe. The
    // listener closes at the end of the pass, and the next Connect replaces the socket before the
    // loop can report that loss.
    Listener listener;  // a success starts the count again
    client.Connect("127.0.0.1", listener.Port());
    ASSERT_TRUE(listener.Accept());
    for (int i = 0; i < 300 && !client.IsConnected(); ++i) loop->RunOnce(0.01);
    ASSERT_TRUE(client.IsConnected());
  }
  server.stop();
  serving.join();
}

// Shutting down disposes the HTTP client first; a connection that had probed the network must not
// start a new one on its way out, bound to the loop that goes next.
TEST(TCPClientProbe, ADisposedHttpClientStaysDisposedWhenTheConnectionGoes) {
  MainLoop* loop = MainLoop::sharedInstance();
  int closedPort;
  {
    Listener gone;
    closedPort = gone.Port();
  }
  {
    TCPClient client;
    client.SetAvailabilityMonitor(std::make_unique<ScriptedMonitor>());
    client.SetTestUrlSource([closedPort] { return "http://127.0.0.1:" + std::to_string(closedPort) + "/test.cfg"; });
    Recorder recorder;
    client.SetDelegate(&recorder);
    client.Connect("127.0.0.1", closedPort);  // the first failure probes through the HTTP client
    for (int i = 0; i < 500 && recorder.disconnected == 0; ++i) loop->RunOnce(0.01);
    ASSERT_GT(recorder.disconnected, 0);
    // Makes sure an HTTP client exists at this point; otherwise the final check would pass without
    // proving anything.
    ASSERT_NE(HTTPClient::existingInstance(), nullptr);
    // Disposed while the connection is still alive, so the client's destructor at the end of this
    // block runs without an HTTP client.
    HTTPClient::dispose();
  }
  EXPECT_EQ(HTTPClient::existingInstance(), nullptr);
  MainLoop::dispose();
}

}  // namespace
