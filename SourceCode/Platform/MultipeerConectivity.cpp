/*
 * Finds other devices by UDP beacons and links two of them over TCP for a match. Beacons fill
 * _foundPeers; an invitation and its answer then turn one connection into _session, whose later
 * frames are game records. Connections move between _incoming, _pendingInvitation, _unanswered and
 * _session, and callbacks know them by serial instead of pointer, because handling an event may
 * end them. Once connected, each side sends how long it waited, and the one that waited longer
 * creates the game and sends its set-up. The state has no lock and relies on MainLoop's thread.
 */
#include "MultipeerConectivity.h"

#include "QNAssert.h"
#include "QNClock.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utf8.h>

namespace {

constexpr size_t kMagicLength = 11;  // "vlm-service"
// Magic, version, id, port, name length.
constexpr size_t kBeaconHead = kMagicLength + 1 + 16 + 2 + 1;
// Version, id, token, name length.
constexpr size_t kInviteHead = 1 + 16 + 16 + 1;
// Accepted, id, token.
constexpr size_t kAnswerBody = 1 + 16 + 16;
// Beacons from many forged peers are read and dropped; a few lines say so.
constexpr int kLoggedRejects = 8;

// Text beyond 255 characters is cut. The finished line goes on as an argument, so percent signs in
// it stay plain text.
__attribute__((format(printf, 1, 2))) void Log(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  _QNLog::Instance().WriteFormat(_QNLog::Warning, "[MultipeerConectivity] %s", line);
}

// Least significant byte first on any host: 513 gives the bytes 1, 2, 0, 0. The unsigned copy
// keeps the shifts simple for negative values.
void PutInt(std::vector<uint8_t>& out, int32_t value) {
  const auto v = uint32_t(value);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The reverse of PutInt; p must have 4 readable bytes. Widening to uint32_t before the shift keeps
// a high top byte from overflowing an int.
int32_t GetInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// getrandom takes over when RAND_bytes fails, in a loop because it may deliver fewer bytes than
// asked.
void RandomBytes(uint8_t* bytes, size_t count) {
  if (RAND_bytes(bytes, int(count)) == 1) return;
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n <= 0) break;
    got += size_t(n);
  }
}

MultipeerConectivity* g_sharedLink = nullptr;

}  // namespace

// One TCP connection in any of its roles: an invitation we sent, or an accepted socket that has
// yet to introduce itself. Deleting it releases neither the descriptor, the watch nor the timer,
// so an open one has to go through CloseConnection.
struct MultipeerConectivity::Connection {
  // Not used twice by one link object, so a late callback with an old serial finds nothing, even
  // when the descriptor number is in use again.
  uint64_t serial = 0;
  int fd = -1;
  MainLoop::Id watch = 0;
  MainLoop::Id timer = 0;
  bool outgoing = false;
  bool established = false;  // the TCP connection is up
  bool admitted = false;     // carries the game's records
  RemotePeer peer;           // whom we invited, or who says it invites us
  // Drawn at random by the inviter and echoed in the answer, which ties the answer to this one
  // invitation.
  PeerId token{};
  // Received bytes that do not yet make up a handled frame.
  std::vector<uint8_t> in;
  std::deque<std::vector<uint8_t>> out;
  // How much of out.front() is already sent; back to 0 whenever a block is popped.
  size_t outOffset = 0;
};

// ---- configuration and the shared instance ----

MultipeerConectivity::Config MultipeerConectivity::ConfigFromEnvironment() {
  Config config;
  if (const char* name = std::getenv("VELMORA_NEARBY_NAME"); name && *name) {
    config.displayName = name;
  } else {
    // gethostname may leave a cut name without a terminator; the last byte, zeroed and kept out of
    // the call, supplies it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) config.displayName = host;
  }
  if (const char* port = std::getenv("VELMORA_NEARBY_PORT"); port && *port) {
    char* end = nullptr;
    const long value = std::strtol(port, &end, 10);
    // 0 is accepted too: the system then picks the discovery port and OpenSockets reads it back.
    if (end && *end == '\0' && value >= 0 && value <= 65535)
      config.discoveryPort = uint16_t(value);
    else
      Log("VELMORA_NEARBY_PORT \"%s\" is not a port; using %d.", port, int(kDefaultPort));
  }
  if (const char* list = std::getenv("VELMORA_NEARBY_BEACONS"); list && *list) {
    std::string all = list;
    size_t at = 0;
    // For "a:1,b:2" the first comma is at 3, so at becomes 4; the second search finds none and is
    // clamped to the size 7, so at becomes 8 and the loop ends. Empty items are passed over
    // without a log line.
    while (at <= all.size()) {
      const size_t comma = std::min(all.find(',', at), all.size());
      const std::string item = all.substr(at, comma - at);
      at = comma + 1;
      const size_t colon = item.rfind(':');
      sockaddr_in address{};
      address.sin_family = AF_INET;
      char* end = nullptr;
      const long port = colon == std::string::npos ? -1 : std::strtol(item.c_str() + colon + 1, &end, 10);
      // inet_pton takes dotted IPv4 only, so "localhost:5000" is skipped, and a target needs a
      // real port, so 0 is refused here.
      if (colon == std::string::npos || !end || *end != '\0' || port <= 0 || port > 65535 ||
          inet_pton(AF_INET, item.substr(0, colon).c_str(), &address.sin_addr) != 1) {
        if (!item.empty()) Log("Beacon address \"%s\" is not host:port; skipped.", item.c_str());
        continue;
      }
      address.sin_port = htons(uint16_t(port));
      config.beaconTargets.push_back(address);
    }
  }
  return config;
}

// Built on first use from the environment; nothing is sent or opened until start.
MultipeerConectivity* MultipeerConectivity::sharedInstance() {
  if (g_sharedLink == nullptr) g_sharedLink = new MultipeerConectivity(ConfigFromEnvironment());
  return g_sharedLink;
}

MultipeerConectivity* MultipeerConectivity::sharedInstanceIfAny() { return g_sharedLink; }

void MultipeerConectivity::dispose() {
  delete g_sharedLink;
  g_sharedLink = nullptr;
}

// _alive is a life token: tasks given to PostToMain cannot be cancelled, so they hold a weak_ptr
// to it and do nothing once it has expired.
MultipeerConectivity::MultipeerConectivity(Config config)
    : _config(std::move(config)), _alive(std::make_shared<int>(0)) {
  _displayName = CleanName(_config.displayName);
  if (_displayName.empty()) _displayName = "My Device";
  // Peers are told apart by this id and not by name. It is drawn anew for each link object, so a
  // restarted program appears to others as a new peer.
  RandomBytes(_myPeerId.data(), _myPeerId.size());
}

MultipeerConectivity::~MultipeerConectivity() {
  // Releasing the link ends everything, telling nobody: the engine may be gone already.
  _delegate = nullptr;
  stop();
  _alive.reset();
}

// ---- names and beacons ----

std::string MultipeerConectivity::CleanName(const std::string& name) {
  // Bad UTF-8 is replaced first, because utf8::next throws on it.
  std::string valid;
  utf8::replace_invalid(name.begin(), name.end(), std::back_inserter(valid));
  std::string clean;
  for (auto it = valid.begin(); it != valid.end();) {
    auto start = it;
    const uint32_t code = utf8::next(it, valid.end());
    // Drops control characters and the Unicode line and paragraph separators, so a received name
    // stays on one line wherever it is shown.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029) continue;
    // The limit is tested for a whole character, so the cut cannot split one: a three-byte
    // character ends the name when only two bytes are left.
    if (clean.size() + size_t(it - start) > kMaxNameBytes) break;
    clean.append(start, it);
  }
  return clean;
}

// The fixed head is 11 + 1 + 16 + 2 + 1 = 31 bytes, so a 9-byte name gives a 40-byte beacon.
// ReadBeacon must change together with this layout, and the name length must fit its single byte.
std::vector<uint8_t> MultipeerConectivity::MakeBeacon() const {
  std::vector<uint8_t> beacon(kServiceType, kServiceType + kMagicLength);
  beacon.push_back(uint8_t(kProtocolVersion));
  beacon.insert(beacon.end(), _myPeerId.begin(), _myPeerId.end());
  beacon.push_back(uint8_t(_sessionPort & 0xFF));
  beacon.push_back(uint8_t(_sessionPort >> 8));
  beacon.push_back(uint8_t(_displayName.size()));
  beacon.insert(beacon.end(), _displayName.begin(), _displayName.end());
  return beacon;
}

bool MultipeerConectivity::ReadBeacon(const uint8_t* bytes, size_t length, Beacon& beacon) {
  if (length < kBeaconHead || std::memcmp(bytes, kServiceType, kMagicLength) != 0) return false;
  if (bytes[kMagicLength] != kProtocolVersion) return false;
  std::memcpy(beacon.id.data(), bytes + kMagicLength + 1, beacon.id.size());
  // Counted from the end of the magic, the version is at 0, the id at 1 to 16, the port at 17 and
  // 18 with the low byte first, and the name length at 19.
  beacon.port = uint16_t(bytes[kMagicLength + 17] | bytes[kMagicLength + 18] << 8);
  const size_t nameLength = bytes[kMagicLength + 19];
  // The length must match exactly, so trailing bytes are refused as well as a cut name. Port 0
  // could not be connected to.
  if (beacon.port == 0 || nameLength > kMaxNameBytes || length != kBeaconHead + nameLength) return false;
  const std::string raw(reinterpret_cast<const char*>(bytes + kBeaconHead), nameLength);
  beacon.name = CleanName(raw);
  return true;
}

// The length field counts its own 8-byte head. With a field of 24, 20 bytes in hand are incomplete
// and 24 are whole, while 7 or a value above limit is bad. The range is checked before the body
// has arrived, so a peer cannot make the caller buffer towards a huge length.
MultipeerConectivity::Frame MultipeerConectivity::NextFrame(const uint8_t* bytes, size_t size, int32_t limit,
                                                           int32_t& length) {
  length = 0;
  if (size < 8) return Frame::kIncomplete;
  length = GetInt(bytes + 4);
  if (length < 8 || length > limit) return Frame::kBad;
  return size < size_t(length) ? Frame::kIncomplete : Frame::kWhole;
}

size_t MultipeerConectivity::GetSessionBufferedBytes() const { return _session ? _session->in.size() : 0; }

std::vector<std::string> MultipeerConectivity::GetFoundPeerNames() const {
  std::vector<std::string> names;
  for (const Peer& peer : _foundPeers) names.push_back(peer.name);
  return names;
}

// ---- advertising and browsing ----

bool MultipeerConectivity::OpenSockets() {
  // A failure returns with the sockets opened so far still held; the caller has to follow it with
  // CloseSockets, as start does.
  MainLoop* loop = MainLoop::sharedInstance();
  in_addr bindAddress{};
  bindAddress.s_addr = htonl(INADDR_ANY);
  if (!_config.bindAddress.empty() && inet_pton(AF_INET, _config.bindAddress.c_str(), &bindAddress) != 1) {
    Log("error: bind address \"%s\" is not an IPv4 address", _config.bindAddress.c_str());
    return false;
  }
  const int one = 1;

  _listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // sin_port stays 0, so the system picks a free TCP port; getsockname reads it back because the
  // beacon has to announce it.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr = bindAddress;
  socklen_t size = sizeof local;
  if (_listener < 0 || bind(_listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      listen(_listener, 16) != 0 || getsockname(_listener, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
    Log("error: no session port (%s)", std::strerror(errno));
    return false;
  }
  _sessionPort = ntohs(local.sin_port);

  _udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (_udp < 0) {
    Log("error: no discovery socket (%s)", std::strerror(errno));
    return false;
  }
  // Both options must be set before bind; they let several programs on one machine share the
  // discovery port.
  setsockopt(_udp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  setsockopt(_udp, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  sockaddr_in heard{};
  heard.sin_family = AF_INET;
  heard.sin_addr = bindAddress;
  heard.sin_port = htons(_config.discoveryPort);
  size = sizeof heard;
  if (bind(_udp, reinterpret_cast<sockaddr*>(&heard), sizeof heard) != 0 ||
      getsockname(_udp, reinterpret_cast<sockaddr*>(&heard), &size) != 0) {
    Log("error: discovery port %d cannot be used (%s)", int(_config.discoveryPort), std::strerror(errno));
    return false;
  }
  // Differs from the configured port when that is 0.
  _discoveryPort = ntohs(heard.sin_port);

  _targets = _config.beaconTargets;
  // Configured targets replace the multicast group altogether: it is joined only when there are
  // none.
  if (_targets.empty()) {
    // The local subnet only: the group's datagrams never pass a router.
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(_discoveryPort);
    inet_pton(AF_INET, kDefaultGroup, &group.sin_addr);
    ip_mreq membership{};
    membership.imr_multiaddr = group.sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    // A failed join is only logged, since beacons can still be sent and the TCP side works without
    // the group.
    if (setsockopt(_udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
      Log("error: the discovery group cannot be joined (%s)", std::strerror(errno));
    // Loopback lets a second instance on the same machine hear us. Our own beacons come back as
    // well, and OnBeacon drops them by id.
    const unsigned char ttl = 1, loopback = 1;
    setsockopt(_udp, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(_udp, IPPROTO_IP, IP_MULTICAST_LOOP, &loopback, sizeof loopback);
    _targets.push_back(group);
  }

  _udpWatch = loop->WatchFd(_udp, MainLoop::kReadable, [this](int, unsigned) { OnBeaconReadable(); });
  _listenerWatch = loop->WatchFd(_listener, MainLoop::kReadable, [this](int, unsigned) { OnListenerReadable(); });
  // Expiry shares the beacon's timer, so a silent peer is removed at the first beacon tick after
  // kPeerSilence has passed.
  _beaconTimer = loop->AddTimer(kBeaconInterval, true, [this] {
    ExpirePeers();
    SendBeacon();
  });
  return true;
}

void MultipeerConectivity::SetBeaconTargets(std::vector<sockaddr_in> targets) {
  // Copied before targets is moved from. An empty list leaves the targets of open sockets as they
  // are and brings back the group at the next OpenSockets.
  _config.beaconTargets = targets;
  if (_udp >= 0 && !targets.empty()) _targets = std::move(targets);
}

void MultipeerConectivity::CloseSockets() {
  // Also clears up after a half-finished OpenSockets: id 0 means there is none, as MainLoop ids
  // start at 1. Watches go before the descriptors are closed, or the loop would poll a number that
  // may already belong to another socket.
  MainLoop* loop = MainLoop::sharedInstance();
  if (_udpWatch) loop->UnwatchFd(_udpWatch);
  if (_listenerWatch) loop->UnwatchFd(_listenerWatch);
  if (_beaconTimer) loop->CancelTimer(_beaconTimer);
  _udpWatch = _listenerWatch = _beaconTimer = 0;
  if (_udp >= 0) close(_udp);
  if (_listener >= 0) close(_listener);
  _udp = _listener = -1;
  _discoveryPort = _sessionPort = 0;
  _targets.clear();
}

void MultipeerConectivity::SendBeacon() {
  if (_udp < 0) return;
  // Results of the sends are not checked; the timer repeats the beacon anyway.
  const std::vector<uint8_t> beacon = MakeBeacon();
  for (const sockaddr_in& target : _targets)
    sendto(_udp, beacon.data(), beacon.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target),
           sizeof target);
}

void MultipeerConectivity::OnBeaconReadable() {
  static int rejected = 0;
  // A flood is read in bounded portions; the rest waits for the next turn.
  for (int i = 0; i < 256 && _udp >= 0; ++i) {
    uint8_t datagram[512];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's full length, so one of 600 bytes shows as 600
    // and is refused instead of being parsed cut to 512.
    const ssize_t got = recvfrom(_udp, datagram, sizeof datagram, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) return;
    Beacon beacon;
    if (size_t(got) > sizeof datagram || from.sin_family != AF_INET ||
        !ReadBeacon(datagram, size_t(got), beacon)) {
      if (rejected < kLoggedRejects) {
        ++rejected;
        Log("A datagram of %zd bytes is not a beacon; ignored.", got);
      }
      continue;
    }
    // This reaches the delegate, which may stop the link; that is why the loop condition tests
    // _udp each time round.
    OnBeacon(beacon, from);
  }
}

void MultipeerConectivity::OnBeacon(const Beacon& beacon, const sockaddr_in& from) {
  // Our own beacon comes back through multicast loopback and must not list us as a peer.
  if (beacon.id == _myPeerId || _gameState == kIdle) return;
  sockaddr_in address = from;
  // The host comes from the datagram but the port from the beacon, because the UDP source port is
  // not where the peer accepts TCP connections.
  address.sin_port = htons(beacon.port);
  const double now = MainLoop::sharedInstance()->Now();
  for (Peer& peer : _foundPeers) {
    if (peer.id != beacon.id) continue;
    peer.lastSeen = now;
    peer.address = address;
    if (peer.name != beacon.name) {
      // The delegate knows peers by name only, so a new name is a removal followed by an addition.
      // The delegate may change _foundPeers, so peer is not touched after the first call and the
      // added name is taken from beacon.
      const std::string old = peer.name;
      peer.name = beacon.name;
      if (_delegate) _delegate->RemovePeer(old);
      if (_delegate) _delegate->AddPeer(beacon.name);
    }
    return;
  }
  // New ids are ignored while the list is full, so a flood of invented peers cannot grow it;
  // ExpirePeers makes room again.
  if (_foundPeers.size() >= kMaxFoundPeers) return;
  _foundPeers.push_back(Peer{beacon.id, beacon.name, address, now});
  if (_delegate) _delegate->AddPeer(beacon.name);
}

void MultipeerConectivity::ExpirePeers() {
  const double now = MainLoop::sharedInstance()->Now();
  for (size_t i = 0; i < _foundPeers.size();) {
    const Peer& peer = _foundPeers[i];
    // The connected peer stays until its session ends.
    const bool connected = _connectedPeer && _connectedPeer->id == peer.id;
    if (connected || now - peer.lastSeen < kPeerSilence) {
      ++i;
      continue;
    }
    // Copied because erase destroys the entry. i stays where it is, since the next peer has moved
    // into this slot.
    const std::string name = peer.name;
    _foundPeers.erase(_foundPeers.begin() + long(i));
    if (_delegate) _delegate->RemovePeer(name);
  }
}

// ---- start and stop ----

void MultipeerConectivity::start() {
  // May be called while the link is running: open sockets and found peers are kept, and only the
  // session and the connected peer are dropped.
  DropSession();
  _connectedPeer.reset();
  if (_udp < 0 && !OpenSockets()) {
    CloseSockets();
    return;
  }
  _gameState = kSearching;
  // The first beacon goes out now instead of one timer interval later.
  SendBeacon();
}

void MultipeerConectivity::stop() {
  // Closes everything through CloseConnection, which tells the delegate nothing, unlike
  // DropConnection. Each step accepts an empty state, so a second stop does no harm.
  _gameState = kIdle;
  _gameSessionStart = 0;
  DropSession();
  CloseConnection(_pendingInvitation);
  _invitedPeerID.reset();
  for (auto& connection : _incoming) CloseConnection(connection);
  for (auto& connection : _unanswered) CloseConnection(connection);
  _incoming.clear();
  _unanswered.clear();
  CloseSockets();
  _foundPeers.clear();
  _connectedPeer.reset();
}

// ---- connections ----

MultipeerConectivity::Connection* MultipeerConectivity::NewConnection(int fd, bool outgoing) {
  // The caller owns the result and must store it in one of the places FindConnection searches, or
  // its events find no connection.
  auto* connection = new Connection();
  connection->serial = _nextSerial++;
  connection->fd = fd;
  connection->outgoing = outgoing;
  const uint64_t serial = connection->serial;
  // A connecting socket turns writable when the attempt has succeeded; an accepted one first has
  // an invitation to read.
  connection->watch = MainLoop::sharedInstance()->WatchFd(
      fd, outgoing ? MainLoop::kWritable : MainLoop::kReadable,
      [this, serial](int, unsigned events) { OnConnectionEvents(serial, events); });
  return connection;
}

// Leaves the owning pointer empty, but a list slot that held it still has to be erased by the
// caller. The watch goes before close, because the next socket may get the same descriptor number.
void MultipeerConectivity::CloseConnection(std::unique_ptr<Connection>& connection) {
  if (!connection) return;
  MainLoop* loop = MainLoop::sharedInstance();
  if (connection->watch) loop->UnwatchFd(connection->watch);
  if (connection->timer) loop->CancelTimer(connection->timer);
  if (connection->fd >= 0) close(connection->fd);
  connection.reset();
}

// Null means the connection has ended, and this is how callbacks and loops notice it. A connection
// held only in a local variable, on its way from one owner to another, is not found either.
MultipeerConectivity::Connection* MultipeerConectivity::FindConnection(uint64_t serial) {
  if (_session && _session->serial == serial) return _session.get();
  if (_pendingInvitation && _pendingInvitation->serial == serial) return _pendingInvitation.get();
  for (auto& connection : _incoming)
    if (connection->serial == serial) return connection.get();
  for (auto& connection : _unanswered)
    if (connection->serial == serial) return connection.get();
  return nullptr;
}

void MultipeerConectivity::UpdateWatch(Connection& connection) {
  unsigned events = MainLoop::kReadable;
  // An idle TCP socket is nearly always writable, so asking for that without pending output would
  // end each poll at once.
  if (!connection.established || !connection.out.empty()) events |= MainLoop::kWritable;
  MainLoop::sharedInstance()->SetFdEvents(connection.watch, events);
}

void MultipeerConectivity::Queue(Connection& connection, std::vector<uint8_t> bytes) {
  connection.out.push_back(std::move(bytes));
  // Before the connection is up the block just waits in out. WriteTo may drop the connection on an
  // error, so callers must not use their reference afterwards without checking.
  if (connection.established) WriteTo(connection);
}

void MultipeerConectivity::OnListenerReadable() {
  // At most 16 per turn, so a rush of connections cannot hold up the loop; poll reports the
  // listener again for the rest.
  for (int i = 0; i < 16 && _listener >= 0; ++i) {
    const int fd = accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (_incoming.size() >= kMaxIdleConnections) {
      Log("Too many connections that do not introduce themselves; the oldest is closed.");
      // New ones are appended, so the front is the oldest. Evicting it keeps silent connections
      // from shutting out a real inviter.
      CloseConnection(_incoming.front());
      _incoming.erase(_incoming.begin());
    }
    std::unique_ptr<Connection> connection(NewConnection(fd, false));
    connection->established = true;
    const uint64_t serial = connection->serial;
    connection->timer = MainLoop::sharedInstance()->AddTimer(kIntroductionTimeout, false, [this, serial] {
      // The timer has fired and is gone from the loop, so its id is cleared before the connection
      // is closed.
      if (Connection* late = FindConnection(serial)) late->timer = 0;
      DropConnection(serial, "no invitation in time");
    });
    _incoming.push_back(std::move(connection));
  }
}

void MultipeerConectivity::OnConnectionEvents(uint64_t serial, unsigned events) {
  Connection* connection = FindConnection(serial);
  if (!connection) return;
  if (!connection->established) {
    // SO_ERROR holds the outcome of the non-blocking connect: 0 for success, otherwise an errno
    // value such as ECONNREFUSED.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(connection->fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      DropConnection(serial, "connection refused");
      return;
    }
    if (!(events & (MainLoop::kWritable | MainLoop::kHangUp))) return;
    connection->established = true;
    UpdateWatch(*connection);
    if (connection == _session.get() && _sessionPeer) OnSessionState(*_sessionPeer, kConnecting);
    // Looked up again after each step that can end the connection; the old pointer may dangle.
    if (!(connection = FindConnection(serial))) return;
  }
  if (events & MainLoop::kWritable) {
    WriteTo(*connection);
    if (!(connection = FindConnection(serial))) return;
  }
  // A hang-up is handled by reading as well: bytes that arrived before it are still taken, and
  // recv then reports the end.
  if (events & (MainLoop::kReadable | MainLoop::kHangUp)) ReadFrom(*connection);
}

void MultipeerConectivity::WriteTo(Connection& connection) {
  const uint64_t serial = connection.serial;
  while (!connection.out.empty()) {
    const std::vector<uint8_t>& block = connection.out.front();
    const ssize_t sent = send(connection.fd, block.data() + connection.outOffset, block.size() - connection.outOffset,
                              MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // The send buffer is full. UpdateWatch below asks for the writable event, and the next call
      // resumes at outOffset.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      DropConnection(serial, "write failed");
      return;
    }
    // For a 1000-byte block of which 600 are taken, the offset becomes 600 and the loop sends the
    // other 400; at 1000 the block is popped. block must not be used after that.
    connection.outOffset += size_t(sent);
    if (connection.outOffset < block.size()) continue;
    connection.out.pop_front();
    connection.outOffset = 0;
  }
  UpdateWatch(connection);
}

void MultipeerConectivity::ReadFrom(Connection& connection) {
  const uint64_t serial = connection.serial;
  const size_t before = connection.in.size();
  // recv writes straight behind the bytes left from earlier reads. Each way out has to shrink the
  // buffer again, or the unused zero bytes would be parsed as data.
  connection.in.resize(before + kReadBytes);
  ssize_t got;
  do {
    got = recv(connection.fd, connection.in.data() + before, kReadBytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    connection.in.resize(before);
    return;
  }
  if (got <= 0) {
    connection.in.resize(before);
    DropConnection(serial, got == 0 ? "closed by the peer" : "read failed");
    return;
  }
  connection.in.resize(before + size_t(got));
  size_t at = 0;
  for (;;) {
    Connection* live = FindConnection(serial);
    if (!live) return;
    std::vector<uint8_t>& in = live->in;
    // Determined again for each frame, because the one just handled may have admitted the
    // connection, and larger records may follow it in the same read.
    const int32_t limit = live->admitted ? kMaxRecordLength : kMaxControlLength;
    int32_t length = 0;
    const Frame frame = NextFrame(in.data() + at, in.size() - at, limit, length);
    if (frame == Frame::kBad) {
      Log("A frame of %d bytes is out of range (8 to %d); the connection is closed.", int(length), int(limit));
      DropConnection(serial, nullptr);
      return;
    }
    if (frame == Frame::kIncomplete) break;
    // The frame is copied out: handling it may end this connection.
    const std::vector<uint8_t> whole(in.begin() + long(at), in.begin() + long(at) + length);
    at += size_t(length);
    OnFrame(*live, whole.data(), length);
  }
  // Handled frames are removed together, once. What stays is the start of a frame that the next
  // read completes.
  if (Connection* live = FindConnection(serial); live && at > 0) live->in.erase(live->in.begin(), live->in.begin() + long(at));
}

void MultipeerConectivity::OnFrame(Connection& connection, const uint8_t* bytes, int32_t length) {
  // From admission on, each frame is a game record; the invitation types have no meaning on this
  // connection any more.
  if (connection.admitted) {
    OnRecord(bytes, length);
    return;
  }
  const int32_t type = GetInt(bytes);
  // An invitation counts only on an accepted connection that has not sent one yet, and an answer
  // only on the session we opened. A second invitation on a pending or parked connection therefore
  // closes it.
  const bool introduced = std::any_of(_incoming.begin(), _incoming.end(),
                                      [&](const auto& c) { return c.get() == &connection; });
  if (type == kInviteType && introduced) {
    OnInvite(connection, bytes, length);
  } else if (type == kAnswerType && &connection == _session.get() && connection.outgoing) {
    OnAnswer(connection, bytes, length);
  } else {
    Log("An unexpected frame of type %d before the session; the connection is closed.", int(type));
    DropConnection(connection.serial, nullptr);
  }
}

// ---- invitations ----

void MultipeerConectivity::invitePeer(const std::string& name) {
  if (_connectedPeer) {
    Log("A peer is connected; no invitation is sent.");
    return;
  }
  const auto found = std::find_if(_foundPeers.begin(), _foundPeers.end(), [&](const Peer& p) { return p.name == name; });
  if (found == _foundPeers.end()) return;
  // A copy, so the address and name stay valid whatever happens to _foundPeers.
  const Peer peer = *found;
  DropSession();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Log("error: no socket for the invitation (%s)", std::strerror(errno));
    return;
  }
  const int one = 1;
  // Small records leave at once instead of being held back to be joined with later ones.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  _session.reset(NewConnection(fd, true));
  _sessionPeer = std::make_unique<RemotePeer>(RemotePeer{peer.id, peer.name});
  _session->peer = *_sessionPeer;
  RandomBytes(_session->token.data(), _session->token.size());
  // Holds the start in clock seconds for now; OnSessionState turns it into the elapsed wait in
  // milliseconds on connection.
  _gameSessionStart = ClockSeconds();

  std::vector<uint8_t> invite;
  PutInt(invite, kInviteType);
  // The length includes the 8-byte head: a 9-byte name gives 8 + 34 + 9 = 51.
  PutInt(invite, int32_t(8 + kInviteHead + _displayName.size()));
  invite.push_back(uint8_t(kProtocolVersion));
  invite.insert(invite.end(), _myPeerId.begin(), _myPeerId.end());
  invite.insert(invite.end(), _session->token.begin(), _session->token.end());
  invite.push_back(uint8_t(_displayName.size()));
  invite.insert(invite.end(), _displayName.begin(), _displayName.end());
  // Waits in out until the connect completes, when OnConnectionEvents writes it.
  _session->out.push_back(std::move(invite));

  const uint64_t serial = _session->serial;
  _session->timer = MainLoop::sharedInstance()->AddTimer(kInvitationTimeout, false, [this, serial] {
    if (Connection* late = FindConnection(serial)) late->timer = 0;
    DropConnection(serial, "the invitation was not answered in time");
  });
  // EINPROGRESS is the normal result for a non-blocking socket. Any other error is reported from a
  // posted task, so the delegate hears state 1 for this peer before the 0 that follows the drop.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer.address), sizeof peer.address) != 0 &&
      errno != EINPROGRESS) {
    std::weak_ptr<int> alive = _alive;
    MainLoop::sharedInstance()->PostToMain([this, alive, serial] {
      if (!alive.expired()) DropConnection(serial, "connection refused");
    });
  }
  if (_delegate) _delegate->SetPeerState(peer.name, 1);
}

void MultipeerConectivity::OnInvite(Connection& connection, const uint8_t* bytes, int32_t length) {
  const uint8_t* body = bytes + 8;
  const size_t size = size_t(length) - 8;
  // In the body the id starts at 1, the token at 17, the name length is at 33 and the name
  // follows. The size test comes first, so body[33] is read only when it exists.
  if (size < kInviteHead || body[0] != kProtocolVersion || size != kInviteHead + body[kInviteHead - 1]) {
    Log("A malformed invitation; the connection is closed.");
    DropConnection(connection.serial, nullptr);
    return;
  }
  auto it = std::find_if(_incoming.begin(), _incoming.end(), [&](const auto& c) { return c.get() == &connection; });
  // Ownership moves out of _incoming, while the object itself stays in place and connection
  // remains a good reference. Until it is stored again, FindConnection does not see it.
  std::unique_ptr<Connection> taken = std::move(*it);
  _incoming.erase(it);
  if (taken->timer) MainLoop::sharedInstance()->CancelTimer(taken->timer);
  taken->timer = 0;
  std::memcpy(taken->peer.id.data(), body + 1, 16);
  std::memcpy(taken->token.data(), body + 17, 16);
  taken->peer.name = CleanName(std::string(reinterpret_cast<const char*>(body + kInviteHead), body[kInviteHead - 1]));
  if (taken->peer.id == _myPeerId || _connectedPeer || _gameState == kIdle) {
    // Ignored: the inviter's own time-out runs out.
    Park(std::move(taken));
    return;
  }
  // The newest invitation wins; the inviter it displaces gets no answer.
  if (_pendingInvitation) Park(std::move(_pendingInvitation));
  _pendingInvitation = std::move(taken);
  _invitedPeerID = std::make_unique<RemotePeer>(_pendingInvitation->peer);
  if (_delegate) _delegate->ShowInvitation();
}

// Keeps a connection open without answering, so the inviter meets silence and not a refusal. It
// ends at the time-out, when the inviter closes it, or when the full list pushes out its oldest
// entry.
void MultipeerConectivity::Park(std::unique_ptr<Connection> connection) {
  if (_unanswered.size() >= kMaxIdleConnections) {
    CloseConnection(_unanswered.front());
    _unanswered.erase(_unanswered.begin());
  }
  const uint64_t serial = connection->serial;
  if (connection->timer) MainLoop::sharedInstance()->CancelTimer(connection->timer);
  connection->timer = MainLoop::sharedInstance()->AddTimer(kInvitationTimeout, false, [this, serial] {
    if (Connection* late = FindConnection(serial)) late->timer = 0;
    DropConnection(serial, nullptr);
  });
  _unanswered.push_back(std::move(connection));
}

void MultipeerConectivity::responseInvitation(bool accept) {
  if (!_pendingInvitation) return;
  if (_connectedPeer) {
    Log("A peer is connected; the invitation stays unanswered.");
    return;
  }
  // There is room for one session, so an invitation of our own that is still under way ends here,
  // whichever answer is given.
  DropSession();
  std::unique_ptr<Connection> handler = std::move(_pendingInvitation);
  std::vector<uint8_t> answer;
  PutInt(answer, kAnswerType);
  // Always 8 + 33 = 41 bytes; OnAnswer accepts no other length.
  PutInt(answer, int32_t(8 + kAnswerBody));
  answer.push_back(accept ? 1 : 0);
  answer.insert(answer.end(), _myPeerId.begin(), _myPeerId.end());
  answer.insert(answer.end(), handler->token.begin(), handler->token.end());
  if (!accept) {
    // Said once, as far as the socket takes it now; the inviter learns the rest from the close.
    (void)!send(handler->fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    CloseConnection(handler);
    return;
  }
  _session = std::move(handler);
  _sessionPeer = std::make_unique<RemotePeer>(_session->peer);
  _gameSessionStart = ClockSeconds();
  if (_delegate) _delegate->SetPeerState(_sessionPeer->name, 1);
  // The delegate may have stopped the link during the call above, and Queue may drop the session
  // on a write error.
  if (!_session) return;
  // Set before the answer leaves, because the peer may send its first record as soon as it has
  // read it.
  _session->admitted = true;
  Queue(*_session, std::move(answer));
  if (!_session) return;
  const uint64_t serial = _session->serial;
  std::weak_ptr<int> alive = _alive;
  // Reported in a later task, after the answer was queued, so our first record follows it on the
  // wire. The serial check skips the report if another session has taken the place by then.
  MainLoop::sharedInstance()->PostToMain([this, alive, serial] {
    if (alive.expired() || !_session || _session->serial != serial || !_sessionPeer) return;
    OnSessionState(*_sessionPeer, kConnected);
  });
}

void MultipeerConectivity::OnAnswer(Connection& connection, const uint8_t* bytes, int32_t length) {
  const uint8_t* body = bytes + 8;
  const uint64_t serial = connection.serial;
  // The answer has to carry the id we learnt from the beacon and the token we sent, so another
  // device at that address cannot stand in for the peer.
  if (size_t(length) - 8 != kAnswerBody || std::memcmp(body + 1, connection.peer.id.data(), 16) != 0 ||
      std::memcmp(body + 17, connection.token.data(), 16) != 0) {
    Log("An answer that does not match the invitation; the connection is closed.");
    DropConnection(serial, nullptr);
    return;
  }
  if (body[0] != 1) {
    DropConnection(serial, "the invitation was declined");
    return;
  }
  // Left running, the invitation's time-out would later close a working session.
  if (connection.timer) MainLoop::sharedInstance()->CancelTimer(connection.timer);
  connection.timer = 0;
  connection.admitted = true;
  if (_sessionPeer) OnSessionState(*_sessionPeer, kConnected);
}

// Ends a connection in whatever role it has; only the session's end is reported. A null why adds
// no log line, for callers that have logged the reason or want none. An unknown serial closes
// nothing.
void MultipeerConectivity::DropConnection(uint64_t serial, const char* why) {
  if (why) Log("Connection closed: %s.", why);
  if (_session && _session->serial == serial) {
    CloseConnection(_session);
    if (_sessionPeer) {
      // A copy, because OnSessionState may reset _sessionPeer while still using its argument.
      const RemotePeer peer = *_sessionPeer;
      OnSessionState(peer, kNotConnected);
    }
    return;
  }
  if (_pendingInvitation && _pendingInvitation->serial == serial) {
    CloseConnection(_pendingInvitation);
    return;
  }
  ForgetIdle(serial);
}

void MultipeerConectivity::ForgetIdle(uint64_t serial) {
  for (auto* list : {&_incoming, &_unanswered})
    for (auto it = list->begin(); it != list->end(); ++it)
      if ((*it)->serial == serial) {
        CloseConnection(*it);
        list->erase(it);
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
      }
}

// Silent, unlike DropConnection: the delegate is not told.
void MultipeerConectivity::DropSession() {
  CloseConnection(_session);
  _sessionPeer.reset();
}

// ---- the session ----

int32_t MultipeerConectivity::ClockSeconds() const { return int32_t(_QNClock::Now()); }

void MultipeerConectivity::OnSessionState(const RemotePeer& peer, int64_t state) {
  if (_connectedPeer && _connectedPeer->id != peer.id) return;
  switch (state) {
    case kConnected:
      if (_connectedPeer) break;
      _connectedPeer = std::make_unique<RemotePeer>(peer);
      ++_sessionSerial;
      // Replaces the start second by the wait in milliseconds: a start at 100 and a connection at
      // 103 give 3000.
      _gameSessionStart = int32_t((double(_QNClock::Now()) - double(_gameSessionStart)) * 1000.0);
      _gameState = kPlaying;
      // Each session accepts one wait and one set-up, so the marks of the previous one are
      // cleared.
      _waitReceived = _hosted = _guest = false;
      // State and _gameState are set before doMatchStarted, because SendRecord sends only while
      // playing, and a failed write comes back here with kNotConnected and must find a connected
      // session to end.
      _sessionState = state;
      doMatchStarted();
      return;
    case kNotConnected:
      // Losing a running match stops the whole link, beacons included. A failed or declined
      // invitation only clears the session and sets the peer back to state 0, and searching goes
      // on.
      if (_sessionState == kConnected && _connectedPeer) {
        _sessionState = state;
        if (_delegate) _delegate->OnPeerLeft();
        stop();
        return;
      }
      DropSession();
      if (_delegate) _delegate->SetPeerState(peer.name, 0);
      break;
    default:
      break;
  }
  _sessionState = state;
}

// Sends our wait to the peer, which compares it with its own in OnStartRule.
void MultipeerConectivity::doMatchStarted() {
  _QNNetworkPacket record(1024);
  record.WriteInt(_gameSessionStart);
  record.Build(kRecordWait, 0);
  SendRecord(record);
}

void MultipeerConectivity::SendRecord(_QNNetworkPacket& record) {
  // Outside a running match the record is dropped without a word, so callers need no check of
  // their own.
  if (!_connectedPeer || _gameState != kPlaying || !_session || !_session->admitted) return;
  const uint8_t* bytes = record.GetContentData();
  // The bytes are copied, so record may go away while they still wait in out.
  Queue(*_session, std::vector<uint8_t>(bytes, bytes + record.GetContentSize()));
}

void MultipeerConectivity::sendNetworkPacket(_QNNetworkPacket* packet) {
  // Takes ownership on entry, so the caller must not use or delete packet afterwards.
  std::unique_ptr<_QNNetworkPacket> owned(packet);
  if (!owned) return;
  if (!(owned->GetMode() & _QNPacket::Mode::Read))
    QNAssertFailed(__func__, __FILE__, __LINE__, "_mode & Mode::Read");
  SendRecord(*owned);
}

void MultipeerConectivity::OnRecord(const uint8_t* bytes, int32_t length) {
  // The first two types belong to the link and arrange the match; the rest are for the delegate.
  auto record = std::make_unique<_QNNetworkPacket>(bytes, uint64_t(length));
  const uint64_t serial = _sessionSerial;
  switch (record->GetType()) {
    case kRecordStart:
      OnStartRecord(std::move(record));
      return;
    case kRecordWait:
      OnStartRule(*record);
      return;
    default:
      if (_delegate && _connectedPeer && serial == _sessionSerial) _delegate->ReceiveRecord(*record);
      return;
  }
}

void MultipeerConectivity::OnStartRule(_QNNetworkPacket& record) {
  // One wait per connection: a second one could restart the match at will.
  if (_waitReceived || record.GetRemaining() < 4) {
    Log("The peer's wait came twice or cut short; ignored.");
    return;
  }
  _waitReceived = true;
  // The longer wait hosts: our 3000 against the peer's 40 makes us host, and the peer, comparing
  // the same two numbers the other way round, does not.
  const int32_t peerWait = record.ReadInt();
  // Equal waits: the peer id that sorts first hosts.
  const bool host = peerWait < _gameSessionStart ||
                    (peerWait == _gameSessionStart && _connectedPeer && _myPeerId < _connectedPeer->id);
  if (!host || _guest) return;
  // Set before the game is created, so from here on a set-up from the peer is refused by
  // OnStartRecord.
  _hosted = true;
  int variant = 0, length = 0;
  if (!_delegate || !_delegate->CreateNearbyGame(nullptr, variant, length)) return;
  _QNNetworkPacket start(1024);
  // The body is 1 + 4 + 1 + 1 + 1 + 4 = 12 bytes, which puts variant at offset 6 and length at 7,
  // where OnStartRecord reads them.
  start.WriteByte(0);
  start.WriteInt(0);
  start.WriteByte(0);
  start.WriteByte(variant);
  start.WriteByte(length);
  start.WriteInt(0);
  start.Build(kRecordStart, 0);
  SendRecord(start);
}

void MultipeerConectivity::OnStartRecord(std::unique_ptr<_QNNetworkPacket> record) {
  // Only a side that has not hosted takes the peer's set-up, once, and only a set-up that can be.
  bool valid = !_hosted && !_guest && record->GetRemaining() >= 12;
  if (valid) {
    // Skips the 8-byte head and looks at the raw bytes, so the values are checked before the
    // delegate gets the record.
    const uint8_t* body = record->GetContentData() + 8;
    const int variant = body[6], length = body[7];
    valid = variant <= 6 && length >= 1 && length <= 15;
  }
  if (!valid) {
    Log("The peer's match set-up is not acceptable; the link stops.");
    if (_delegate) _delegate->OnPeerLeft();
    stop();
    return;
  }
  // Set before the delegate is called, so a second set-up is refused and this side does not become
  // host later.
  _guest = true;
  int variant = 0, length = 0;
  // Here the record carries the set-up; the two results are needed only by the host and are not
  // used.
  if (_delegate) _delegate->CreateNearbyGame(std::move(record), variant, length);
}
