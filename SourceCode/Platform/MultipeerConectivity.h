#pragma once
// The nearby-device link: our own LAN protocol. Each running link sends a UDP beacon every second
// (multicast with TTL 1, or to configured addresses) naming itself, and listens for the beacons of
// others; an invitation is a TCP connection to the peer's port carrying the inviter's id, name and
// a random token, answered yes or no on the same connection. Once answered yes, that connection
// carries the game's records, each framed by the length word at byte 4 of its 8-byte header.

#include "MainLoop.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>

class _QNNetworkPacket;

// What the link calls on the game and on the peer search window. Every call happens on the main
// thread; the window's calls do nothing when it is not open.
class MultipeerConectivityDelegate {
public:
  virtual ~MultipeerConectivityDelegate() = default;
  virtual void AddPeer(const std::string& name) = 0;
  virtual void RemovePeer(const std::string& name) = 0;
  // 1 invited or accepted, 0 not connected.
  virtual void SetPeerState(const std::string& name, int state) = 0;
  virtual void ShowInvitation() = 0;
  // The nearby match: the host's (no record) or the guest's from the host's start record, which it
  // takes. False when no game was made; the host's variant and match length come back.
  virtual bool CreateNearbyGame(std::unique_ptr<_QNNetworkPacket> record, int& variant, int& length) = 0;
  // Any other record of the peer, for the current game.
  virtual void ReceiveRecord(_QNNetworkPacket& record) = 0;
  // The connected peer is gone: an unfinished match ends with this device as the winner.
  virtual void OnPeerLeft() = 0;
};

class MultipeerConectivity {
public:
  using PeerId = std::array<uint8_t, 16>;

  static constexpr const char* kServiceType = "vlm-service";
  static constexpr int kProtocolVersion = 1;
  static constexpr double kBeaconInterval = 1.0;
  // An unconnected peer is lost after about three missed beacons.
  static constexpr double kPeerSilence = 3.5;
  static constexpr double kInvitationTimeout = 30.0;
  static constexpr int32_t kMaxRecordLength = 16 * 1024 * 1024;
  // The most one read takes: a session's buffer holds at most an unfinished record and one read.
  static constexpr size_t kReadBytes = 64 * 1024;
  static constexpr size_t kMaxNameBytes = 63;
  static constexpr size_t kMaxFoundPeers = 32;
  // Connections that have not said who they are, and invitations left unanswered.
  static constexpr size_t kMaxIdleConnections = 8;
  static constexpr double kIntroductionTimeout = 5.0;
  static constexpr uint16_t kDefaultPort = 47999;
  static constexpr const char* kDefaultGroup = "239.255.42.99";
  // Frame types of the invitation, before a session carries records.
  static constexpr int32_t kInviteType = 0x7601;
  static constexpr int32_t kAnswerType = 0x7602;
  static constexpr int32_t kMaxControlLength = 256;
  // Nearby records of the start rule.
  static constexpr int32_t kRecordWait = 1;
  static constexpr int32_t kRecordStart = 2;

  enum GameState : int32_t { kIdle = 0, kSearching = 1, kPlaying = 2 };
  enum SessionState : int64_t { kNotConnected = 0, kConnecting = 1, kConnected = 2 };

  struct Config {
    std::string displayName;          // empty: "My Device"
    uint16_t discoveryPort = kDefaultPort;  // UDP port the beacons are heard on; 0 picks one
    std::string bindAddress;          // empty: every interface
    // Where beacons go; empty: the multicast group on discoveryPort.
    std::vector<sockaddr_in> beaconTargets;
  };

  // The configuration of a real run: VELMORA_NEARBY_NAME (else the host name), VELMORA_NEARBY_PORT
  // and VELMORA_NEARBY_BEACONS (host:port, comma-separated) replace the multicast group, so that two
  // programs on one machine can find each other on loopback.
  static Config ConfigFromEnvironment();

  static MultipeerConectivity* sharedInstance();
  // The shared instance when one exists; never creates it.
  static MultipeerConectivity* sharedInstanceIfAny();
  static void dispose();

  explicit MultipeerConectivity(Config config);
  ~MultipeerConectivity();
  MultipeerConectivity(const MultipeerConectivity&) = delete;
  MultipeerConectivity& operator=(const MultipeerConectivity&) = delete;

  void SetDelegate(MultipeerConectivityDelegate* delegate) { _delegate = delegate; }
  MultipeerConectivityDelegate* GetDelegate() const { return _delegate; }

  // Where beacons go from the next one on (tests point two links at each other's ports).
  void SetBeaconTargets(std::vector<sockaddr_in> targets);

  // Drops any session, starts advertising and browsing.
  void start();
  // Ends the session and stops advertising and browsing.
  void stop();
  // Invites the first found peer of that display name (30 s to answer).
  void invitePeer(const std::string& name);
  // Answers the pending invitation, once.
  void responseInvitation(bool accept);
  // Takes a built record; sends it only while a peer is connected for a game.
  void sendNetworkPacket(_QNNetworkPacket* packet);

  GameState GetGameState() const { return _gameState; }
  int64_t GetSessionState() const { return _sessionState; }
  int32_t GetGameSessionStart() const { return _gameSessionStart; }
  bool IsConnected() const { return _connectedPeer != nullptr; }
  // Changes with every session that connects: a game can tell whether the session is still its own.
  uint64_t GetSessionSerial() const { return _sessionSerial; }
  const PeerId& GetMyPeerId() const { return _myPeerId; }
  const std::string& GetDisplayName() const { return _displayName; }
  // Where beacons are heard and invitations accepted (0 while stopped).
  uint16_t GetDiscoveryPort() const { return _discoveryPort; }
  uint16_t GetSessionPort() const { return _sessionPort; }
  std::vector<std::string> GetFoundPeerNames() const;
  bool HasPendingInvitation() const { return _pendingInvitation != nullptr; }
  size_t GetIdleConnectionCount() const { return _incoming.size() + _unanswered.size(); }
  // Received bytes of the session not yet handled (0 without a session).
  size_t GetSessionBufferedBytes() const;

  // The beacon of this link, and a beacon's validated content (tests and the fuzz target).
  std::vector<uint8_t> MakeBeacon() const;
  struct Beacon {
    PeerId id{};
    uint16_t port = 0;
    std::string name;  // valid UTF-8, no control characters, at most kMaxNameBytes
  };
  static bool ReadBeacon(const uint8_t* bytes, size_t length, Beacon& beacon);
  // The frame at the start of a received stream: its length, once whole; a length word outside
  // 8..limit makes the stream unusable.
  enum class Frame { kIncomplete, kWhole, kBad };
  static Frame NextFrame(const uint8_t* bytes, size_t size, int32_t limit, int32_t& length);
  // A name from outside as the link keeps it: invalid UTF-8 replaced, control characters dropped,
  // cut to kMaxNameBytes at a character boundary.
  static std::string CleanName(const std::string& name);

private:
  struct Peer {
    PeerId id{};
    std::string name;
    sockaddr_in address{};
    double lastSeen = 0.0;
  };
  struct Connection;
  struct RemotePeer {
    PeerId id{};
    std::string name;
  };

  bool OpenSockets();
  void CloseSockets();
  void SendBeacon();
  void OnBeaconReadable();
  void OnBeacon(const Beacon& beacon, const sockaddr_in& from);
  void ExpirePeers();
  void OnListenerReadable();

  Connection* NewConnection(int fd, bool outgoing);
  void CloseConnection(std::unique_ptr<Connection>& connection);
  void OnConnectionEvents(uint64_t serial, unsigned events);
  Connection* FindConnection(uint64_t serial);
  void ReadFrom(Connection& connection);
  void WriteTo(Connection& connection);
  void UpdateWatch(Connection& connection);
  void Queue(Connection& connection, std::vector<uint8_t> bytes);
  void OnFrame(Connection& connection, const uint8_t* bytes, int32_t length);
  void OnInvite(Connection& connection, const uint8_t* bytes, int32_t length);
  void OnAnswer(Connection& connection, const uint8_t* bytes, int32_t length);
  void OnRecord(const uint8_t* bytes, int32_t length);
  void OnStartRule(_QNNetworkPacket& record);
  void OnStartRecord(std::unique_ptr<_QNNetworkPacket> record);
  void DropConnection(uint64_t serial, const char* why);
  void Park(std::unique_ptr<Connection> connection);
  void ForgetIdle(uint64_t serial);

  void DropSession();
  void OnSessionState(const RemotePeer& peer, int64_t state);
  void doMatchStarted();
  void SendRecord(_QNNetworkPacket& record);
  int32_t ClockSeconds() const;

  Config _config;
  std::string _displayName;

  std::unique_ptr<RemotePeer> _connectedPeer;     // the one connected peer
  PeerId _myPeerId{};
  std::unique_ptr<RemotePeer> _invitedPeerID;     // whose invitation arrived last
  std::unique_ptr<RemotePeer> _sessionPeer;       // the peer the session was made for
  std::unique_ptr<Connection> _session;
  std::unique_ptr<Connection> _pendingInvitation;  // the answer handler of the last invitation
  std::vector<std::unique_ptr<Connection>> _incoming;    // not yet introduced
  std::vector<std::unique_ptr<Connection>> _unanswered;  // replaced or ignored invitations
  std::vector<Peer> _foundPeers;
  GameState _gameState = kIdle;
  int64_t _sessionState = kNotConnected;
  int32_t _gameSessionStart = 0;
  uint64_t _sessionSerial = 0;
  bool _waitReceived = false;  // type 1 of this connection
  bool _hosted = false;        // this side sent the start record
  bool _guest = false;         // the start record was taken

  int _udp = -1;
  int _listener = -1;
  uint16_t _discoveryPort = 0;
  uint16_t _sessionPort = 0;
  MainLoop::Id _udpWatch = 0;
  MainLoop::Id _listenerWatch = 0;
  MainLoop::Id _beaconTimer = 0;
  uint64_t _nextSerial = 1;
  std::vector<sockaddr_in> _targets;

  MultipeerConectivityDelegate* _delegate = nullptr;
  std::shared_ptr<int> _alive;
};
