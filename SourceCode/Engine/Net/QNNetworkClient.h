#pragma once

#include "QNClock.h"
#include "QNNetworkCallback.h"
#include "QNNetworkServices.h"
#include "QNPacketDescriptor.h"
#include "QNPacketQueue.h"
#include "QNTimer.h"
#include "TCPClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class _QNMyPlayer;  // the game's signed-in account: kept, never looked into (see CreateSession)

// Why the client last dropped the connection or refused a login; shown by the alert queue and
// the sign-in panel, which sets it back to 0.
enum _QNDisconnectReason : int32_t
{
    kReasonNone = 0,
    kReasonSessionTimeout = 1,
    kReasonConnectionBroken = 2,
    kReasonSocketFailed = 3,
    kReasonLoginStatus6 = 4,
    kReasonOutdatedVersion = 5,
    kReasonLoginStatus4 = 6,
    kReasonPackListRequired = 7,
    kReasonSessionOut = 8,
    kReasonLoginStatus5 = 9,
    kReasonLoginStatus8 = 10,
    kReasonLoginStatus9 = 11,
    kReasonSuspended = 12,
};

// The account suspension of login status 10.
struct _QNSuspensionNotice
{
    std::string text;
    int64_t seconds = 0;
};

// The engine's one client of the game server: the connection, hello, login, keep-alive and
// reconnection, and the packet machinery under them (registration, handlers, sequencing).
class _QNNetworkClient : public TCPClientDelegate
{
public:
    // Packet types the client itself sends or handles.
    enum : int32_t
    {
        kPacketLogin = 1,
        kPacketLoginResult = 2,
        kPacketSessionTimeout = 7,
        kPacketSessionClosed = 8,
        kPacketChannelState = 10,
        kPacketPushToken = 12,
        kPacketHelloReply = 999,
        kPacketHello = 1000,
        kPacketPing = 1010,
        kPacketPong = 1011,
        kPacketResync = 1020,
        kPacketResend = 1021,
        kPacketDeviceInfo = 1023,
        kPacketDeviceId = 1024,
    };
    static constexpr int32_t kLoginVersion = 72;
    static constexpr float kPingInterval = 5.0f;
    static constexpr float kPingWatchdog = 10.0f;
    static constexpr float kLoginWatchdog = 60.0f;
    static constexpr float kResyncDelay = 1.0f;
    // A peer that keeps sending far ahead is not given unbounded memory.
    static constexpr size_t kMaxParkedPackets = 1024;
    // Session ids kept for resumption; a real server sends one hello per connection.
    static constexpr size_t kMaxSessionStrings = 8;

    explicit _QNNetworkClient(_QNNetworkServices* services = nullptr, TCPClient* tcp = nullptr);
    _QNNetworkClient(const _QNNetworkClient&) = delete;
    _QNNetworkClient& operator=(const _QNNetworkClient&) = delete;
    ~_QNNetworkClient() override;

    void Start() {}
    void Connect();
    void Disconnect() override;
    void SendLogin();
    void SendDeviceInfo();
    void SendPushToken(const char* token);

    void RegisterPacket(int32_t type, _QNNetworkCallback* handler, int32_t flags);
    void AddHandler(int32_t type, _QNNetworkCallback* handler);
    void RemoveHandler(int32_t type, void* target);
    void Send(int32_t type, _QNNetworkPacket* packet);
    void Flush() override;

    // Entries of the TCP client.
    void OnConnected() override;
    void OnDisconnected() override;
    void OnData(const uint8_t* bytes, int length) override;
    void SetDisconnectReason(int reason) override { _reason = reason; }
    bool IsConnected() const override { return _connected; }
    bool IsStopped() const override { return _stopped; }
    bool HasSession() const override { return _session != nullptr; }

    void SetLatency(float latency);
    void TrimSessionStrings();
    const _QNPacketDescriptor* FindDescriptor(int32_t type) const;
    const _QNPacketQueue& GetQueue() const { return *_queue; }
    const std::vector<std::string>& GetSessionStrings() const { return _sessionStrings; }
    bool IsReconnectPending() const { return _reconnectTimer.IsActive(); }

    // Read and written directly by the screens and features.
    bool _connected = false;
    bool _stopped = true;
    bool _connecting = false;
    int32_t _pingCounter = 0;
    float _latency = 0.0f;
    int32_t _pingEcho = 0;
    float _attemptTime = 0.0f;
    bool _loginUnderWay = false;
    bool _helloReceived = false;
    bool _dispatching = false;
    _QNMyPlayer* _session = nullptr;
    int32_t _reason = kReasonNone;
    bool _onlineWanted = true;
    bool _outdatedVersion = false;
    std::unique_ptr<_QNSuspensionNotice> _suspensionNotice;

private:
    bool OnHello(_QNNetworkPacket* packet);
    bool OnPong(_QNNetworkPacket* packet);
    bool OnResend(_QNNetworkPacket* packet);
    bool OnSessionTimeout(_QNNetworkPacket* packet);
    bool OnSessionClosed(_QNNetworkPacket* packet);
    bool OnLoginResult(_QNNetworkPacket* packet);
    bool OnDeviceId(_QNNetworkPacket* packet);
    void ReadAccount(_QNNetworkPacket* packet, _QNLoginAccount& account);
    void OnLoginSuccess();

    bool DispatchReceived(_QNNetworkPacket* packet);
    void Resend(int32_t from, int32_t to);
    // Acknowledges the sent packets up to the number; one beyond the last sent is refused.
    void Acknowledge(int64_t number);
    void StartPing();
    void SendPing(void* unused);
    void SendResync(void* unused);
    void OnPingWatchdog(void* unused);
    void OnLoginWatchdog(void* unused);
    void OnReconnectTimer(void* unused);
    void ScheduleResync();
    void CloseSocket();
    void ShowDisconnectError();
    void DeleteSession();

    _QNTimer Schedule(void (_QNNetworkClient::*method)(void*), float interval, bool repeat);
    static void Cancel(_QNTimer& timer);

    std::unique_ptr<_QNPacketQueue> _queue;
    std::vector<std::string> _sessionStrings;
    bool _sessionStringsTrimmed = false;
    std::map<int32_t, std::unique_ptr<_QNPacketDescriptor>> _packets;
    _QNClock _pingClock;
    _QNTimer _reconnectTimer;
    _QNTimer _pingTimer;
    _QNTimer _pingWatchdog;
    _QNTimer _resyncTimer;
    _QNTimer _loginWatchdog;
    int _attemptsSinceConnected = 0;

    // The given transport, or the platform's shared one, looked up at each use: the platform may
    // dispose of it (engine restart) while this client still exists.
    TCPClient* Tcp() const { return _tcp != nullptr ? _tcp : TCPClient::sharedInstance(); }

    _QNNetworkServices* _services;
    TCPClient* _tcp;
};

extern _QNNetworkClient* g_QNNetworkClient;

// Whether the game-server host is reachable, and whether the test address answered.
bool IsInternetAvailable();
bool IsPublicAccessReached();
// Tests answer IsInternetAvailable themselves (a loopback server is always reachable); null
// restores the platform's answer.
using _QNInternetSource = bool (*)();
void SetInternetSource(_QNInternetSource source);
