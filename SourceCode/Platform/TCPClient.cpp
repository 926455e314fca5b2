/*
 * Keeps one TCP connection on the main loop and cuts the incoming bytes into length-prefixed
 * frames for a delegate. Connect opens a non-blocking socket; loop events then reach
 * OnSocketEvents, which leads to WriteSome, or to ReadSome and SplitFrames, and failures meet in
 * OnSocketLost. Each attempt has a generation number that its callbacks carry, so late ones for an
 * older socket do nothing. Delegate calls may close or replace the socket, so the generation is
 * checked again before it is used further. Members are not locked: name resolution runs on a
 * worker, but its result is posted back to the loop.
 */
#include "TCPClient.h"

#include "HTTPClient.h"
#include "QNLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>


namespace {

// The format attribute lets the compiler check the arguments; text past 255 characters is cut off.
__attribute__((format(printf, 1, 2))) void Log(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  _QNLog::Instance().WriteFormat(_QNLog::Warning, "[TCPClient] %s", line);
}

// Watches the routing table: the network counts as reachable while a default route exists.
class RouteAvailabilityMonitor final : public AvailabilityMonitor {
public:
  ~RouteAvailabilityMonitor() override {
    // The watch goes before the descriptor is closed, as the number may be reused at once by
    // another file. The loop itself may already be gone.
    if (_watch != 0 && MainLoop::sharedInstance()) MainLoop::sharedInstance()->UnwatchFd(_watch);
    if (_fd >= 0) close(_fd);
  }

  void Start(std::function<void(bool)> onChange) override {
    _onChange = std::move(onChange);
    // Non-blocking, because OnChange reads until nothing is left and would otherwise hang the main
    // loop.
    _fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (_fd < 0) return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_LINK;
    // When the socket cannot be made or bound, nothing is watched and onChange is never called, so
    // the owner keeps its own assumption.
    if (bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(_fd);
      _fd = -1;
      return;
    }
    _watch = MainLoop::sharedInstance()->WatchFd(_fd, MainLoop::kReadable, [this](int, unsigned) { OnChange(); });
    // Asked after the subscription is in place: a change that happens in between is queued on the
    // socket instead of being missed.
    _reachable = HasDefaultRoute();
    if (!_reachable) _onChange(false);
  }

private:
  void OnChange() {
    char drain[8192];
    // The messages serve just as a wake-up; their content is dropped and the routing table is read
    // afresh.
    while (recv(_fd, drain, sizeof drain, 0) > 0) {
    }
    const bool reachable = HasDefaultRoute();
    // Many route and link changes leave the answer as it was; just the transitions are passed on.
    if (reachable == _reachable) return;
    _reachable = reachable;
    _onChange(reachable);
  }

  static bool HasDefaultRoute() {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return true;  // cannot tell: do not claim the network is gone
    // This query blocks the calling thread, so each receive is limited to one second.
    timeval limit{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
      nlmsghdr header;
      rtmsg route;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_UNSPEC;
    bool found = false;
    bool answered = send(fd, &request, request.header.nlmsg_len, 0) >= 0;
    // A dump can span several datagrams, each with several messages, and ends with NLMSG_DONE. A
    // timeout or read error ends it as unanswered.
    for (bool done = !answered; !done;) {
      alignas(nlmsghdr) char reply[16384];
      const ssize_t got = recv(fd, reply, sizeof reply, 0);
      if (got <= 0) {
        answered = false;
        break;
      }
      for (size_t at = 0; at + sizeof(nlmsghdr) <= size_t(got);) {
        auto* message = reinterpret_cast<nlmsghdr*>(reply + at);
        if (message->nlmsg_len < sizeof(nlmsghdr) || at + message->nlmsg_len > size_t(got)) break;
        // Advanced before the type checks, so that the continue below cannot loop on the same
        // message.
        at += NLMSG_ALIGN(message->nlmsg_len);
        if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        if (message->nlmsg_type != RTM_NEWROUTE) continue;
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
        // A destination prefix of length 0 matches every address, which makes it a default route.
        // Requiring unicast leaves out entries that reject or discard traffic.
        if (route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN && route->rtm_type == RTN_UNICAST)
          found = true;
      }
    }
    close(fd);
    return found || !answered;
  }

  int _fd = -1;
  MainLoop::Id _watch = 0;
  bool _reachable = true;
  std::function<void(bool)> _onChange;
};

}  // namespace

// The state of one connection attempt and the connection it becomes; OnConnect makes a new one
// each time. An id of 0 means there is no such watch or timer.
struct TCPClient::Socket {
  uint64_t generation = 0;
  int fd = -1;
  MainLoop::Id watch = 0;
  MainLoop::Id connectTimer = 0;
  MainLoop::Id writeTimer = 0;
  bool connected = false;
  // Gates reading: cleared after each successful read and set again once the frames are split or a
  // block has been written.
  bool readRequested = false;
  std::deque<std::vector<uint8_t>> writes;
  // Bytes of the front block already sent; the blocks behind it are untouched.
  size_t writeOffset = 0;
};

// Little-endian whatever the machine: 10 01 00 00 in hex gives 272. The bytes are widened to
// unsigned first, since shifting into the sign bit of an int is best avoided. The caller makes
// sure four bytes are there.
int32_t NetUtil::IntFromData(const uint8_t* data, size_t offset) {
  const uint8_t* p = data + offset;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A view into the caller's buffer, not a copy; it is good until that buffer changes.
const uint8_t* NetUtil::BytesFromData(const uint8_t* data, size_t offset, size_t) { return data + offset; }

namespace {
TCPClient* g_sharedTCPClient = nullptr;
}

TCPClient* TCPClient::sharedInstance() {
  if (g_sharedTCPClient == nullptr) g_sharedTCPClient = new TCPClient();
  return g_sharedTCPClient;
}

// Does not create the client, unlike sharedInstance.
TCPClient* TCPClient::sharedInstanceIfAny() { return g_sharedTCPClient; }

void TCPClient::dispose() {
  delete g_sharedTCPClient;
  g_sharedTCPClient = nullptr;
}

// Receives the answer of the test address from the HTTP client.
class TCPClient::StatusDelegate final : public HTTPResponseDelegate {
public:
  void ResponseAccepted(const std::string&, const std::string* data, const std::string* error) override {
    // The test passes on a body of exactly two bytes and no error; what the bytes are is not
    // looked at.
    if (done) done(data != nullptr && error == nullptr && data->size() == 2);
  }
  std::function<void(bool)> done;
  // Set once the HTTP client has been given this object's address, so that the destructor knows it
  // must be withdrawn.
  bool asked = false;
};

TCPClient::TCPClient() : _statusDelegate(std::make_unique<StatusDelegate>()), _alive(std::make_shared<int>(0)) {
  _probe = [this](std::function<void(bool)> done) {
    std::string url = _testUrlSource ? _testUrlSource() : std::string();
    if (url.empty()) url = HTTPProxyConfig::FromEnvironment().defaultTestUrl;
    // There is one slot for the callback: a new probe replaces that of an earlier one.
    _statusDelegate->done = std::move(done);
    _statusDelegate->asked = true;
    HTTPClient::sharedInstance()->GetPolicy(url, {}, "", _statusDelegate.get(), false);
  };
  SetAvailabilityMonitor(std::make_unique<RouteAvailabilityMonitor>());
}

TCPClient::~TCPClient() {
  // A client disposed before this one stays disposed: a new one would post to a loop that is going.
  if (HTTPClient* http = HTTPClient::existingInstance(); http && _statusDelegate->asked)
    http->ForgetDelegate(_statusDelegate.get());
  // Expires the weak pointers held by posted tasks and by the resolver's answer, so they return
  // without touching the deleted client. The monitor and the socket's timers and watch hold a
  // plain this and are therefore taken down here too.
  _alive.reset();
  _internetReachable.reset();
  if (_socket) CloseSocket(*_socket);
}

void TCPClient::SetAvailabilityMonitor(std::unique_ptr<AvailabilityMonitor> monitor) {
  _internetReachable = std::move(monitor);
  // Has to come before Start, which may report false before it returns, as the route monitor does
  // without a default route; set afterwards, the flag would overwrite that answer.
  _internetAvailable = true;  // until the new monitor says otherwise
  if (_internetReachable) _internetReachable->Start([this](bool reachable) { OnReachability(reachable); });
}

// Runs the task on a later loop turn, and not at all if the client has been destroyed by then.
void TCPClient::Post(std::function<void()> task) {
  std::weak_ptr<int> alive = _alive;
  MainLoop::sharedInstance()->PostToMain([alive, task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void TCPClient::Connect(const std::string& host, int port) {
  // While an attempt is under way a further call is ignored, even for another host.
  if (_connecting) return;
  _serverHost = host;
  _serverPort = port;
  _connecting = true;
  // A partial frame of the previous connection would put the new stream's frame boundaries out of
  // step.
  _buffer.clear();
  _bufferOffset = 0;
  OnConnect();
}

void TCPClient::OnConnect() {
  if (_socket) CloseSocket(*_socket);  // late notices of the old socket are ignored by generation
  _socket.reset();
  auto socket = std::make_unique<Socket>();
  socket->generation = _nextGeneration++;
  const uint64_t generation = socket->generation;

  // Reported within the call itself and not counted by ConnectFails, unlike an attempt that
  // reaches the network.
  if (_serverHost.empty() || _serverPort <= 0 || _serverPort > 65535) {
    _connecting = false;
    _connected = false;
    if (_delegate) _delegate->OnDisconnected();
    return;
  }
  _socket = std::move(socket);
  // Started before the name is resolved, so the limit covers the lookup and the connection
  // together.
  _socket->connectTimer = MainLoop::sharedInstance()->AddTimer(kConnectTimeout, false, [this, generation] {
    // The timer has fired, so its id is forgotten and CloseSocket will not cancel it.
    if (_socket && _socket->generation == generation) _socket->connectTimer = 0;
    OnSocketLost(generation, "connection timed out");
  });

  // Numeric addresses connect at once; names are resolved on a worker and come back to the loop.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // With AI_NUMERICHOST a host name fails right away instead of starting a lookup that would block
  // the loop.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(_serverPort);
  if (getaddrinfo(_serverHost.c_str(), port.c_str(), &hints, &found) == 0 && found) {
    std::vector<uint8_t> address(reinterpret_cast<uint8_t*>(found->ai_addr),
                                 reinterpret_cast<uint8_t*>(found->ai_addr) + found->ai_addrlen);
    freeaddrinfo(found);
    StartSocket(*_socket, address);
    return;
  }
  std::weak_ptr<int> alive = _alive;
  // Detached because a lookup cannot be interrupted. The thread works on its own copies; this is
  // used in the posted task, and there only after alive has been tested.
  std::thread([this, alive, generation, host = _serverHost, port] {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::vector<uint8_t> address;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0 && found) {
      address.assign(reinterpret_cast<uint8_t*>(found->ai_addr),
                     reinterpret_cast<uint8_t*>(found->ai_addr) + found->ai_addrlen);
      freeaddrinfo(found);
    }
    MainLoop* loop = MainLoop::sharedInstance();
    loop->PostToMain([this, alive, generation, address] {
      if (alive.expired() || !_socket || _socket->generation != generation) return;
      // An empty address is how the worker reports a failed lookup.
      if (address.empty()) {
        OnSocketLost(generation, "host name not resolved");
        return;
      }
      StartSocket(*_socket, address);
    });
  }).detach();
}

void TCPClient::StartSocket(Socket& socket, const std::vector<uint8_t>& address) {
  const auto* addr = reinterpret_cast<const sockaddr*>(address.data());
  socket.fd = ::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket.fd < 0) {
    OnSocketLost(socket.generation, "no socket");
    return;
  }
  const int one = 1;
  // Turns off the delay that gathers small writes, so short frames leave at once.
  setsockopt(socket.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(socket.fd, addr, socklen_t(address.size())) != 0 && errno != EINPROGRESS) {
    // Reported like any failed attempt, on a later turn.
    const uint64_t generation = socket.generation;
    Post([this, generation] { OnSocketLost(generation, "connection refused"); });
    return;
  }
  const uint64_t generation = socket.generation;
  // A pending connect shows its outcome by the socket turning writable; OnSocketEvents then asks
  // for the error.
  socket.watch = MainLoop::sharedInstance()->WatchFd(
      socket.fd, MainLoop::kWritable, [this, generation](int, unsigned events) { OnSocketEvents(generation, events); });
}

void TCPClient::UpdateWatch(Socket& socket) {
  // There is no watch while the name is being resolved; blocks queued meanwhile wait in writes.
  if (socket.watch == 0) return;
  unsigned events = 0;
  // An idle connection is nearly always writable, so asking for that with an empty queue would
  // wake the loop over and over.
  if (!socket.connected || !socket.writes.empty()) events |= MainLoop::kWritable;
  if (socket.connected && socket.readRequested) events |= MainLoop::kReadable;
  MainLoop::sharedInstance()->SetFdEvents(socket.watch, events);
}

void TCPClient::OnSocketEvents(uint64_t generation, unsigned events) {
  if (!_socket || _socket->generation != generation) return;
  Socket& socket = *_socket;
  if (!socket.connected) {
    // Writable alone does not mean connected: SO_ERROR tells a finished connect from a refused
    // one.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      OnSocketLost(generation, "connection failed");
      return;
    }
    if (events & (MainLoop::kWritable | MainLoop::kHangUp)) OnSocketConnected(socket);
    return;
  }
  if (events & MainLoop::kWritable) {
    WriteSome(socket);
    // WriteSome may have destroyed the object that socket refers to, so this check must precede
    // any further use of it.
    if (!_socket || _socket->generation != generation) return;
  }
  if (events & (MainLoop::kReadable | MainLoop::kHangUp)) {
    // A hang-up is read even when reading is paused, so the end of the stream is noticed.
    if (socket.readRequested || (events & MainLoop::kHangUp)) ReadSome(socket);
  }
}

void TCPClient::OnSocketConnected(Socket& socket) {
  const uint64_t generation = socket.generation;
  socket.connected = true;
  MainLoop::sharedInstance()->CancelTimer(socket.connectTimer);
  socket.connectTimer = 0;
  _connecting = false;
  _connected = true;
  _connectTryings = 0;
  socket.readRequested = true;
  // Blocks queued before the connection was made start their time limit now.
  ArmWriteTimer(socket);
  UpdateWatch(socket);
  if (_delegate) _delegate->OnConnected();
  // The delegate may have closed or replaced the socket in OnConnected.
  if (!_socket || _socket->generation != generation) return;
  _internetAvailable = true;
}

// Restarts the limit for the front block, or just cancels it when nothing is waiting. It is called
// as each block completes, so a long queue is not timed as a whole.
void TCPClient::ArmWriteTimer(Socket& socket) {
  MainLoop* loop = MainLoop::sharedInstance();
  if (socket.writeTimer != 0) loop->CancelTimer(socket.writeTimer);
  socket.writeTimer = 0;
  if (!socket.connected || socket.writes.empty()) return;
  const uint64_t generation = socket.generation;
  socket.writeTimer = loop->AddTimer(kWriteTimeout, false, [this, generation] {
    if (_socket && _socket->generation == generation) _socket->writeTimer = 0;
    OnSocketLost(generation, "write timed out");
  });
}

void TCPClient::WriteSome(Socket& socket) {
  const uint64_t generation = socket.generation;
  while (!socket.writes.empty()) {
    // One system call for every queued block; each block still completes (and flushes) on its own.
    iovec pieces[64];
    int count = 0;
    for (auto it = socket.writes.begin(); it != socket.writes.end() && count < 64; ++it, ++count) {
      // Just the front block can be partly sent.
      const size_t skip = count == 0 ? socket.writeOffset : 0;
      pieces[count].iov_base = it->data() + skip;
      pieces[count].iov_len = it->size() - skip;
    }
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = size_t(count);
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the process.
    const ssize_t sent = sendmsg(socket.fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // The kernel's buffer is full: the rest stays queued and UpdateWatch below asks for the next
      // writable event.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      OnSocketLost(generation, "write failed");
      return;
    }
    size_t left = size_t(sent);
    // Shares the sent bytes out over the blocks. With blocks of 10 and 20 bytes, an offset of 4
    // and 16 bytes sent, the first takes 6 and is removed, and the second takes 10 and stays in
    // front with offset 10.
    while (left > 0 && !socket.writes.empty()) {
      const size_t rest = socket.writes.front().size() - socket.writeOffset;
      const size_t taken = std::min(left, rest);
      socket.writeOffset += taken;
      left -= taken;
      if (socket.writeOffset < socket.writes.front().size()) break;
      socket.writes.pop_front();
      socket.writeOffset = 0;
      ArmWriteTimer(socket);
      // Write finished: the engine hands over what it queued meanwhile, and reading resumes.
      if (_delegate) _delegate->Flush();
      if (!_socket || _socket->generation != generation) return;
      socket.readRequested = true;
    }
  }
  UpdateWatch(socket);
}

void TCPClient::ReadSome(Socket& socket) {
  const uint64_t generation = socket.generation;
  const size_t before = _buffer.size();
  // Room is added at the end, filled by recv, then cut to what arrived; the early exits restore
  // the old size so that no unread filler is taken for data.
  _buffer.resize(before + kReadBytes);
  ssize_t got;
  do {
    got = recv(socket.fd, _buffer.data() + before, kReadBytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    _buffer.resize(before);
    return;
  }
  if (got <= 0) {
    _buffer.resize(before);
    OnSocketLost(generation, got == 0 ? "closed by the server" : "read failed");
    return;
  }
  _buffer.resize(before + size_t(got));
  // Reading pauses while the delegate handles the frames; SplitFrames asks for more when it is
  // through.
  socket.readRequested = false;
  SplitFrames(generation);
}

void TCPClient::SplitFrames(uint64_t generation) {
  // A frame is at least 8 bytes, with its length at offset 4, and that length includes those 8
  // bytes: a value of 20 means 12 more follow.
  while (_buffer.size() >= _bufferOffset + 8) {
    const int32_t length = NetUtil::IntFromData(_buffer.data(), _bufferOffset + 4);
    // A length under 8, negative ones included, could leave the offset in place or move it
    // backwards.
    if (length < 8 || length > kMaxFrameLength) {
      // A corrupt stream cannot be resynchronised: drop the connection and let the reconnect logic run.
      Log("Frame length %d is out of range; closing the connection.", int(length));
      OnSocketLost(generation, nullptr);
      return;
    }
    // The frame is incomplete; its bytes stay in the buffer until a later read brings the rest.
    if (_buffer.size() < _bufferOffset + size_t(length)) break;
    if (_delegate) {
      // The pointer leads into _buffer and is good for the duration of the call; a delegate that
      // keeps the data must copy it.
      _delegate->OnData(NetUtil::BytesFromData(_buffer.data(), _bufferOffset, size_t(length)), length);
    }
    // Disconnect called from OnData empties the buffer at once but closes the socket on a later
    // turn, so the generation alone would not reveal it.
    if (!_socket || _socket->generation != generation || _buffer.empty()) return;
    _bufferOffset += size_t(length);
  }
  // The handled frames go at once: a stream whose reads rarely end on a frame's end would
  // otherwise keep every byte it brought.
  _buffer.erase(_buffer.begin(), _buffer.begin() + long(_bufferOffset));
  // With 50 bytes buffered and two frames of 20 handled, the offset was 40 and the last 10 bytes
  // now start the buffer.
  _bufferOffset = 0;
  _socket->readRequested = true;
  UpdateWatch(*_socket);
}

void TCPClient::SendBuffer(const uint8_t* bytes, size_t length) {
  // Copied, so the caller may reuse its memory as soon as this returns.
  std::vector<uint8_t> data(bytes, bytes + length);
  Post([this, data = std::move(data)]() mutable { OnSendPacket(std::move(data)); });
}

void TCPClient::OnSendPacket(std::vector<uint8_t> data) {
  // Without a socket the data is dropped; during an attempt it is queued and goes out after the
  // connection is made.
  if (!_socket || data.empty()) return;
  _socket->writes.push_back(std::move(data));
  // With more than one block queued the timer is already running for the front one, and restarting
  // it would extend that block's limit.
  if (_socket->connected && _socket->writes.size() == 1) ArmWriteTimer(*_socket);
  UpdateWatch(*_socket);
}

void TCPClient::Disconnect() {
  // Does nothing during an attempt that has not connected yet. The closing is posted so that sends
  // posted earlier can still reach the queue; OnDisconnected is not called on this path.
  if (!_connected) return;
  _buffer.clear();
  _bufferOffset = 0;
  _connected = false;
  // Only the socket of this connection is closed: a new attempt made meanwhile stays.
  const uint64_t generation = _socket ? _socket->generation : 0;
  Post([this, generation] { OnDisconnectRequested(generation); });
}

void TCPClient::OnDisconnectRequested(uint64_t generation) {
  if (!_socket || _socket->generation != generation) return;
  // Writes asked for before the disconnect go out first, as far as the socket takes them now.
  Socket& socket = *_socket;
  // The socket does not block, so this ends at the first refusal or partial write, and what is
  // left is discarded.
  while (socket.connected && !socket.writes.empty()) {
    const std::vector<uint8_t>& block = socket.writes.front();
    const ssize_t sent =
        send(socket.fd, block.data() + socket.writeOffset, block.size() - socket.writeOffset, MSG_NOSIGNAL);
    if (sent <= 0) break;
    socket.writeOffset += size_t(sent);
    if (socket.writeOffset < block.size()) break;
    socket.writes.pop_front();
    socket.writeOffset = 0;
  }
  CloseSocket(socket);
  _socket.reset();
}

// May be called twice, since ids and descriptor are reset. The object itself stays; the caller
// drops it.
void TCPClient::CloseSocket(Socket& socket) {
  MainLoop* loop = MainLoop::sharedInstance();
  if (socket.watch != 0) loop->UnwatchFd(socket.watch);
  if (socket.connectTimer != 0) loop->CancelTimer(socket.connectTimer);
  if (socket.writeTimer != 0) loop->CancelTimer(socket.writeTimer);
  socket.watch = socket.connectTimer = socket.writeTimer = 0;
  if (socket.fd >= 0) close(socket.fd);
  socket.fd = -1;
}

void TCPClient::OnSocketLost(uint64_t generation, const char* why) {
  // The first report of a loss wins: a timer or posted failure that comes later finds no socket of
  // its generation.
  if (!_socket || _socket->generation != generation) return;
  if (why != nullptr) Log("Connection lost: %s.", why);
  // All state is cleared before the delegate is told, so it may call Connect from OnDisconnected.
  CloseSocket(*_socket);
  _socket.reset();
  _connecting = false;
  _connected = false;
  // After giving up, the delegate has been told through its Disconnect, and OnDisconnected is
  // skipped.
  if (!ConnectFails()) return;
  // The count is 1 just after the first failure in a row, so the test address is asked once per
  // run of failures.
  if (_internetAvailable && _connectTryings == 1) CheckServerStatus();
  if (_delegate) _delegate->OnDisconnected();
}

bool TCPClient::ConnectFails() {
  // Compares the count before this failure: were the limit 3, the first three failures would
  // return true and the fourth would give up and start again from 0.
  const int old = _connectTryings++;
  if (old >= kFailuresBeforeGivingUp) {
    _connectTryings = 0;
    if (_delegate) {
      _delegate->SetDisconnectReason(3);
      _delegate->Disconnect();
    }
    return false;
  }
  return true;
}

void TCPClient::CheckServerStatus() {
  if (!_probe) return;
  std::weak_ptr<int> alive = _alive;
  // The answer may come at any time, so it is posted to the loop and alive is tested there before
  // the member is written.
  _probe([this, alive](bool reached) {
    MainLoop::sharedInstance()->PostToMain([this, alive, reached] {
      if (!alive.expired()) _publicAccessReached = reached;
    });
  });
}

bool TCPClient::ServerIsLoopback() const {
  if (_serverHost == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, _serverHost.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, _serverHost.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

void TCPClient::OnReachability(bool reachable) {
  // A returning network just sets the flag; reconnecting is left to others.
  if (reachable) {
    _internetAvailable = true;
    return;
  }
  if (ServerIsLoopback()) return;  // a server on this machine stays reachable without a network
  _internetAvailable = false;
  if (_delegate && _delegate->IsConnected() && !_delegate->IsStopped()) {
    // The reason is set first so that it is in place when Disconnect runs.
    _delegate->SetDisconnectReason(_delegate->HasSession() ? 2 : 3);
    _delegate->Disconnect();
  }
}
