#pragma once
// The game-server link: one non-blocking TCP socket driven by the main loop. It opens the
// connection it is asked for, writes the byte blocks it is handed, cuts the received stream into
// frames by the length word at byte 4, counts failed connections and keeps two availability flags.
// The protocol itself (when to connect, what to send, reconnecting) belongs to its delegate, the
// engine's game-server client.

#include "MainLoop.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the TCP client calls on the engine's game-server client. Every call happens on the main thread.
class TCPClientDelegate {
public:
  virtual ~TCPClientDelegate() = default;
  virtual void OnConnected() = 0;
  virtual void OnDisconnected() = 0;
  // One whole frame; the bytes are valid only during the call.
  virtual void OnData(const uint8_t* bytes, int length) = 0;
  // A write finished; the delegate hands over its next queued bytes.
  virtual void Flush() = 0;
  virtual void SetDisconnectReason(int reason) = 0;
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  virtual bool IsStopped() const = 0;
  virtual bool HasSession() const = 0;
};

// Reports whether the network can reach the outside world. Notices arrive on the main thread.
class AvailabilityMonitor {
public:
  virtual ~AvailabilityMonitor() = default;
  virtual void Start(std::function<void(bool reachable)> onChange) = 0;
};

// Little-endian reads from a received block.
struct NetUtil {
  static int32_t IntFromData(const uint8_t* data, size_t offset);
  static const uint8_t* BytesFromData(const uint8_t* data, size_t offset, size_t length);
};

class TCPClient {
public:
  static constexpr double kConnectTimeout = 5.0;
  static constexpr double kWriteTimeout = 5.0;
  static constexpr int kMaxFrameLength = 16 * 1024 * 1024;
  // The most one read takes: the buffer never holds more than an unfinished frame and one read.
  static constexpr size_t kReadBytes = 64 * 1024;
  // Failure count (after adding the new one) whose next failure gives up.
  static constexpr int kFailuresBeforeGivingUp = 3;

  // Asks whether the web answers; calls done(true) when the test address gave exactly 2 bytes.
  using StatusProbe = std::function<void(std::function<void(bool reached)> done)>;

  static TCPClient* sharedInstance();
  // The shared instance when one exists; never creates it.
  static TCPClient* sharedInstanceIfAny();
  static void dispose();

  TCPClient();
  ~TCPClient();
  TCPClient(const TCPClient&) = delete;
  TCPClient& operator=(const TCPClient&) = delete;

  void SetDelegate(TCPClientDelegate* delegate) { _delegate = delegate; }
  TCPClientDelegate* GetDelegate() const { return _delegate; }

  // Ignored while an attempt is under way; otherwise replaces the socket and connects (5 s limit).
  void Connect(const std::string& host, int port);
  // Copies the bytes; they are written on a later turn of the main loop, in call order.
  void SendBuffer(const uint8_t* bytes, size_t length);
  // Only while connected: forgets the received bytes and closes on a later turn, telling nobody.
  void Disconnect();
  // Creates the instance early on the main thread; nothing else.
  void SetRunLoop() {}

  bool IsInternetAvailable() const { return _internetAvailable; }
  bool IsPublicAccessReached() const { return _publicAccessReached; }
  bool IsConnecting() const { return _connecting; }
  bool IsConnected() const { return _connected; }
  int GetConnectTryings() const { return _connectTryings; }
  size_t GetBufferedBytes() const { return _buffer.size(); }
  size_t GetBufferOffset() const { return _bufferOffset; }

  // The probe of the test address; the default asks the HTTP client for the URL of SetTestUrlSource.
  void SetStatusProbe(StatusProbe probe) { _probe = std::move(probe); }
  // Where the probe's URL comes from ("TestUrl" of the settings); an empty answer uses the built-in
  // address of the HTTP client's configuration.
  void SetTestUrlSource(std::function<std::string()> source) { _testUrlSource = std::move(source); }
  // Replaces the routing-table monitor (tests use a scripted one).
  void SetAvailabilityMonitor(std::unique_ptr<AvailabilityMonitor> monitor);

private:
  struct Socket;
  class StatusDelegate;

  void OnConnect();
  void StartSocket(Socket& socket, const std::vector<uint8_t>& address);
  void OnSendPacket(std::vector<uint8_t> data);
  void OnDisconnectRequested(uint64_t generation);
  void OnSocketEvents(uint64_t generation, unsigned events);
  void OnSocketConnected(Socket& socket);
  void OnSocketLost(uint64_t generation, const char* why);
  void WriteSome(Socket& socket);
  void ReadSome(Socket& socket);
  void SplitFrames(uint64_t generation);
  void UpdateWatch(Socket& socket);
  void ArmWriteTimer(Socket& socket);
  void CloseSocket(Socket& socket);
  bool ConnectFails();
  void CheckServerStatus();
  void OnReachability(bool reachable);
  bool ServerIsLoopback() const;
  void Post(std::function<void()> task);

  std::string _serverHost;
  int _serverPort = 0;
  std::unique_ptr<Socket> _socket;
  bool _connecting = false;
  bool _connected = false;
  bool _internetAvailable = true;
  bool _publicAccessReached = false;
  int _connectTryings = 0;
  std::vector<uint8_t> _buffer;
  size_t _bufferOffset = 0;
  std::unique_ptr<AvailabilityMonitor> _internetReachable;

  TCPClientDelegate* _delegate = nullptr;
  StatusProbe _probe;
  std::function<std::string()> _testUrlSource;
  std::unique_ptr<StatusDelegate> _statusDelegate;
  uint64_t _nextGeneration = 1;
  std::shared_ptr<int> _alive;  // posted tasks and workers skip their work once this is gone
};
