/*
 * Keeps a game session alive over a socket that may drop and come back. Send numbers the sequenced
 * packets, keeps copies of them and flushes the output queue; OnData dispatches arrivals by type
 * and number and parks those that come too early. A hello opens each connection, starts the ping
 * and, without a session, the login. A lost socket leads to a reconnect with queue and session
 * kept, while Disconnect gives up both and picks the error to show from the reason set before it.
 */
#include "QNNetworkClient.h"

#include "DeviceIdentity.h"
#include "QNAssert.h"
#include "QNByteBuffer.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNPeerText.h"
#include "QNTimerManager.h"

#include <optional>

_QNNetworkClient* g_QNNetworkClient = nullptr;

namespace {

constexpr int32_t kOnlineMode = 3;
constexpr int32_t kChannelKindsWithState = 0x24; // personal conversations and notifications
constexpr int32_t kMaxEmotes = 6;
constexpr int32_t kIntentSignIn = 0x4002;

// Used when the constructor gets no services, so the rest of the class can call _services without
// null checks.
_QNNetworkServices g_absentServices;

void PostEvent(int id, void* argument)
{
    if (g_QNEventBus)
        g_QNEventBus->Post(id, argument);
}

// Absent and empty texts go out as " ", the record format's stand-in for a missing text.
void WriteText(_QNNetworkPacket& packet, const std::optional<std::string>& text)
{
    packet.WriteString(text && !text->empty() ? text->c_str() : nullptr, " ");
}

// Counts come from the peer: a list stops as soon as the rest of the record cannot hold another
// whole entry, so a forged count costs no more than the bytes that came with it.
constexpr uint64_t kIntSize = 4;
// Smallest possible entries, with a string counted as 4 bytes: a candidate takes at least 13 and a
// friend 18. With 30 bytes left and a count of 1000, at most two candidates are read.
constexpr uint64_t kCandidateSize = 4 + 4 + 1 + 4;     // Int id, String name, Byte colour, String photo
constexpr uint64_t kFriendSize = 4 + 4 + 4 + 1 + 4 + 1; // Int, String, String, Byte, Int, Bool

bool EntryFits(const _QNNetworkPacket& packet, uint64_t entrySize) { return packet.GetRemaining() >= entrySize; }

void LogCutList(const char* list, int32_t count, size_t read)
{
    // The number read falls below the count only when the bytes ran out. A negative count reads
    // nothing and logs nothing.
    if (count > 0 && size_t(count) > read)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Login answer: %s of %d entries ends after %zu", list,
                                       count, read);
}

} // namespace

_QNNetworkClient::_QNNetworkClient(_QNNetworkServices* services, TCPClient* tcp)
    : _queue(std::make_unique<_QNPacketQueue>()),
      _services(services ? services : &g_absentServices),
      _tcp(tcp)
{
    // The first client becomes the global one; a further client leaves it in place, and the
    // destructor clears it only if it is its own.
    if (g_QNNetworkClient == nullptr)
        g_QNNetworkClient = this;
    Tcp()->SetDelegate(this);
    Tcp()->SetTestUrlSource([this] { return _services->GetTestUrl(); });

    using Callback = _QNPacketCallback<_QNNetworkClient>;
    // Types without a handler are registered too: Send takes their flags from the descriptor, and
    // AddHandler and RemoveHandler assert that the type is known.
    RegisterPacket(kPacketHelloReply, nullptr, kPacketAlways);
    RegisterPacket(kPacketHello, new Callback(this, &_QNNetworkClient::OnHello), kPacketAlways);
    RegisterPacket(kPacketPing, nullptr, kPacketAfterHello);
    RegisterPacket(kPacketPong, new Callback(this, &_QNNetworkClient::OnPong), kPacketAfterHello);
    RegisterPacket(kPacketResync, nullptr, kPacketAfterHello);
    RegisterPacket(kPacketResend, new Callback(this, &_QNNetworkClient::OnResend), kPacketAfterHello);
    RegisterPacket(kPacketSessionTimeout, new Callback(this, &_QNNetworkClient::OnSessionTimeout), kPacketAfterHello);
    RegisterPacket(kPacketSessionClosed, new Callback(this, &_QNNetworkClient::OnSessionClosed), kPacketAfterHello);
    // Login traffic is numbered and kept like session traffic but asks only for the hello, because
    // the session does not exist until the login has succeeded.
    const int32_t beforeSession = kPacketAfterHello | kPacketSequenced;
    RegisterPacket(kPacketLogin, nullptr, beforeSession);
    RegisterPacket(kPacketLoginResult, new Callback(this, &_QNNetworkClient::OnLoginResult), beforeSession);
    RegisterPacket(kPacketDeviceInfo, nullptr, beforeSession);
    RegisterPacket(kPacketDeviceId, new Callback(this, &_QNNetworkClient::OnDeviceId), beforeSession);
    // Account registration, sign-in, nickname and purchase-transfer traffic of the account windows.
    for (int32_t type : {5, 6, 13, 14, 23, 166, 167, 1026})
        RegisterPacket(type, nullptr, beforeSession);
}

_QNNetworkClient::~_QNNetworkClient()
{
    // The timers' callbacks are bound to this object, so none may remain scheduled once it is
    // gone.
    for (_QNTimer* timer : {&_reconnectTimer, &_pingTimer, &_pingWatchdog, &_resyncTimer, &_loginWatchdog})
        Cancel(*timer);
    DeleteSession();
    _queue->Reset();
    // The platform disposes its shared client before an engine restart destroys this one.
    TCPClient* tcp = _tcp != nullptr ? _tcp : TCPClient::sharedInstanceIfAny();
    // Detaches only while this client is still the delegate, so one that has taken over since
    // keeps its connection.
    if (tcp != nullptr && tcp->GetDelegate() == this) {
        tcp->SetDelegate(nullptr);
        tcp->SetTestUrlSource(nullptr);
    }
    if (g_QNNetworkClient == this)
        g_QNNetworkClient = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Timers

_QNTimer _QNNetworkClient::Schedule(void (_QNNetworkClient::*method)(void*), float interval, bool repeat)
{
    // Without a timer manager the caller gets an empty timer and the method is not called later.
    if (g_QNTimerManager == nullptr)
        return _QNTimer();
    return g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNNetworkClient>(this, method), nullptr, repeat,
                                      interval);
}

void _QNNetworkClient::Cancel(_QNTimer& timer)
{
    timer.Cancel();
    timer.Reset();
}

// ---------------------------------------------------------------------------------------------
// Registration and sending

void _QNNetworkClient::RegisterPacket(int32_t type, _QNNetworkCallback* handler, int32_t flags)
{
    // A type gets one descriptor, whose flags are fixed here; further handlers join it through
    // AddHandler.
    QN_ASSERT(_packets.find(type) == _packets.end());
    auto descriptor = std::make_unique<_QNPacketDescriptor>(flags);
    descriptor->AddHandler(handler);
    _packets[type] = std::move(descriptor);
}

void _QNNetworkClient::AddHandler(int32_t type, _QNNetworkCallback* handler)
{
    const auto it = _packets.find(type);
    QN_ASSERT(it != _packets.end());
    it->second->AddHandler(handler);
}

void _QNNetworkClient::RemoveHandler(int32_t type, void* target)
{
    const auto it = _packets.find(type);
    QN_ASSERT(it != _packets.end());
    it->second->RemoveHandler(target);
}

const _QNPacketDescriptor* _QNNetworkClient::FindDescriptor(int32_t type) const
{
    const auto it = _packets.find(type);
    return it == _packets.end() ? nullptr : it->second.get();
}

// Takes ownership of the packet on every path. It is deleted unsent when the session or hello its
// flags ask for is missing, and otherwise once its bytes are in the output queue, so callers must
// not touch it afterwards.
void _QNNetworkClient::Send(int32_t type, _QNNetworkPacket* packet)
{
    const _QNPacketDescriptor* descriptor = FindDescriptor(type);
    const int32_t flags = descriptor ? descriptor->GetFlags() : kPacketUnregistered;
    const bool needsSession = (flags & kPacketSession) != 0;
    const bool needsHello = (flags & kPacketAfterHello) != 0 && !needsSession;
    if ((needsSession && _session == nullptr) || (needsHello && !_helloReceived)) {
        delete packet;
        return;
    }
    // Sequenced packets carry the last sent number plus one, the others 0. The sum is formed in 64
    // bits, so going past 2^31 - 1 does not overflow a signed 32-bit addition.
    packet->Build(type, (flags & kPacketSequenced) ? int32_t(_queue->GetLastSent() + int64_t(1)) : 0);
    _queue->AppendOutput(*packet);
    // A kept packet waits for its acknowledgement as a copy of its bytes alone, without the room
    // a record keeps for writing: a peer that never acknowledges costs little per packet.
    if (flags & kPacketSequenced)
        _queue->AddSent(new _QNNetworkPacket(packet->GetContentData(), packet->GetContentSize()));
    delete packet;
    Flush();
}

void _QNNetworkClient::Flush()
{
    // A session without a socket starts a connection instead of writing. A pending reconnect timer
    // holds this back, so frequent sends do not defeat its delay.
    if (_session != nullptr && !_connected && !_connecting && !_reconnectTimer.IsActive()) {
        Connect();
        return;
    }
    const std::unique_ptr<_QNByteBuffer> output = _queue->TakeOutput();
    if (output && output->GetSize() > 0)
        Tcp()->SendBuffer(output->GetData(), size_t(output->GetSize()));
}

// ---------------------------------------------------------------------------------------------
// Receiving

void _QNNetworkClient::OnData(const uint8_t* bytes, int length)
{
    if (_dispatching)
        return;
    _dispatching = true;
    bool taken = DispatchReceived(new _QNNetworkPacket(bytes, uint64_t(length)));
    // A delivered packet may make a parked one the next in line. If 5 was missing while 6 and 7
    // waited, the arrival of 5 lets all three through in this loop. It ends when nothing suitable
    // is parked or a dispatch answers false.
    while (taken) {
        _QNNetworkPacket* parked = _queue->TakeParked();
        if (parked == nullptr)
            break;
        taken = DispatchReceived(parked);
    }
    _dispatching = false;
}

// Decides the fate of one packet: drop, dispatch or park. The answer tells OnData whether to go on
// with the parked ones; dropping a packet answers true, parking one answers false.
bool _QNNetworkClient::DispatchReceived(_QNNetworkPacket* packet)
{
    const auto it = _packets.find(packet->GetType());
    if (it == _packets.end()) {
        delete packet;
        return true;
    }
    _QNPacketDescriptor& descriptor = *it->second;
    // Any packet of a registered type shows that the connection still carries data, so it calls
    // off the watchdog, not just a pong.
    Cancel(_pingWatchdog);

    const int32_t flags = descriptor.GetFlags();
    bool conditioned = false;
    // The session test is reached only for types without the after-hello flag, and it includes the
    // hello test itself.
    if (flags & kPacketAfterHello) {
        conditioned = true;
        if (!_helloReceived) {
            delete packet;
            return true;
        }
    } else if (flags & kPacketSession) {
        conditioned = true;
        if (!_helloReceived || _session == nullptr) {
            delete packet;
            return true;
        }
    }
    // The first accepted packet beyond the hello stage reduces the id list to the newest entry.
    // The flag spares later packets the work until the next Connect or Disconnect clears it.
    if (conditioned && !_sessionStringsTrimmed)
        TrimSessionStrings();

    if (!(flags & kPacketSequenced)) {
        // There is no sequence number in front, so the body starts where reading stands now.
        packet->SetBodyOffset(packet->GetPosition());
        return descriptor.Dispatch(packet);
    }

    const int32_t number = packet->ReadInt();
    switch (_queue->CheckIncoming(number, packet)) {
    case _QNPacketQueue::Deliver:
        // The expected packet has arrived, so a resync planned for the gap is called off. If
        // another gap follows, the next parked packet schedules a new one.
        Cancel(_resyncTimer);
        packet->SetBodyOffset(packet->GetPosition()); // rewinding never reads the number again
        return descriptor.Dispatch(packet);
    case _QNPacketQueue::Outdated:
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Outdated packet (need %lld). Ignore",
                                       static_cast<long long>(_queue->GetNextExpected()));
        delete packet;
        return true;
    case _QNPacketQueue::Parked:
        break;
    }
    packet->ResetOffset(); // in front of its number, for the next try
    _QNLog::Instance().Write(_QNLog::Warning, "Packet is not sequential. Sync");
    // Bounds what a peer can make the client hold by skipping a number and sending on. Disconnect
    // resets the queue, hence the false answer: OnData must not continue with parked packets.
    if (_queue->GetParkedCount() > kMaxParkedPackets) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Too many packets out of order (%zu). Disconnect",
                                       _queue->GetParkedCount());
        _reason = kReasonConnectionBroken;
        Disconnect();
        return false;
    }
    // A running timer is left alone; restarting it for each further early packet would push the
    // request back as long as packets kept coming.
    if (!_resyncTimer.IsActive())
        ScheduleResync();
    return false;
}

void _QNNetworkClient::TrimSessionStrings()
{
    // With ids A, B and C only C, the newest, remains. An empty list is left as it is, since end()
    // - 1 would be invalid there.
    if (_sessionStrings.size() > 1)
        _sessionStrings.erase(_sessionStrings.begin(), _sessionStrings.end() - 1);
    _sessionStringsTrimmed = true;
}

// Reached from the pong and from the resend request, as both tell how far the peer has received.
void _QNNetworkClient::Acknowledge(int64_t number)
{
    // Acknowledging what was never sent would mark the packets still to come as delivered and
    // stop every later acknowledgement from freeing anything.
    if (number > _queue->GetLastSent()) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Acknowledgement of %lld beyond the last sent %d; ignored",
                                       static_cast<long long>(number), _queue->GetLastSent());
        return;
    }
    _queue->Acknowledge(int32_t(number));
}

void _QNNetworkClient::ScheduleResync()
{
    // The delay gives a late packet time to close the gap by itself; DispatchReceived then cancels
    // the timer before anything is requested.
    Cancel(_resyncTimer);
    _resyncTimer = Schedule(&_QNNetworkClient::SendResync, kResyncDelay, false);
}

void _QNNetworkClient::SendResync(void*)
{
    _resyncTimer.Reset();
    auto* packet = new _QNNetworkPacket(1024);
    // The pair names the gap as Resend reads it on this side, with the end excluded: 5 expected
    // and 8 parked stand for 5, 6 and 7.
    packet->WriteInt(int32_t(_queue->GetNextExpected())); // past 2^31 - 1 the number wraps
    packet->WriteInt(_queue->GetFirstParked());
    Send(kPacketResync, packet);
}

bool _QNNetworkClient::OnResend(_QNNetworkPacket* packet)
{
    const int32_t from = packet->ReadInt();
    const int32_t to = packet->ReadInt();
    // Both numbers are read before the packet goes, and Resend may disconnect, so nothing of the
    // packet is needed after this.
    delete packet;
    Resend(from, to);
    return true;
}

void _QNNetworkClient::Resend(int32_t from, int32_t to)
{
    // 64-bit arithmetic: the peer's numbers may sit at either end of the 32-bit range.
    int64_t first = from;
    // A request from a number implies that everything before it arrived. With 10 acknowledged, a
    // request for 12 to 14 acknowledges 11 and sends 12 and 13. A request for 8 to 14 starts at
    // 11, because the copies up to 10 were acknowledged already.
    const int32_t acknowledged = _queue->GetLastAcknowledged();
    if (acknowledged < from)
        Acknowledge(int64_t(from) - 1);
    else
        first = int64_t(acknowledged) + 1;
    _QNByteBuffer bytes;
    bool missing = false;
    for (int64_t number = first; number < to; ++number) {
        const _QNNetworkPacket* kept = _queue->FindSent(int32_t(number));
        if (kept == nullptr) {
            missing = true;
            break;
        }
        bytes.Append(*kept);
    }
    if (bytes.GetSize() > 0)
        Tcp()->SendBuffer(bytes.GetData(), size_t(bytes.GetSize()));
    // A number that is no longer kept leaves a gap the peer cannot close, so the session ends. The
    // packets found before it have still been sent.
    if (missing) {
        _reason = kReasonConnectionBroken;
        Disconnect();
    }
}

// ---------------------------------------------------------------------------------------------
// Connection

void _QNNetworkClient::Connect()
{
    // A set reason or the stopped flag keeps OnDisconnected from reconnecting, so both are cleared
    // for the new attempt.
    _reason = kReasonNone;
    _connecting = true;
    _connected = false;
    _stopped = false;
    _attemptTime = _QNClock::Now();
    _helloReceived = false;
    _sessionStringsTrimmed = false;

    std::string host;
    int port = 0;
    if (!_services->GetGameServer(host, port) || host.empty() || port <= 0 || port > 65535) {
        _QNLog::Instance().Write(_QNLog::Error, "No usable \"GameServer\" entry in \"hosts.xml\"; cannot connect");
        _connecting = false;
        // This reason makes Disconnect skip closing the socket, as none was opened for this
        // attempt.
        _reason = kReasonSocketFailed;
        Disconnect();
        return;
    }
    // Without a server every attempt fails alike: the first since the last connection is told,
    // the rest go to the debug log.
    if (_attemptsSinceConnected++ == 0)
        _QNLog::Instance().Write(_QNLog::Warning, "!!! Connecting to server");
    else
        _QNLog::Instance().Debug("!!! Connecting to server (attempt %d without a connection)", _attemptsSinceConnected);
    Tcp()->Connect(host, port);
}

void _QNNetworkClient::OnConnected()
{
    _attemptsSinceConnected = 0;
    _connected = true;
    _stopped = false;
    _connecting = false;
    Cancel(_loginWatchdog);
    // Repeats until the login is answered, a session exists or the ping has stopped. It is started
    // again for each connection.
    _loginWatchdog = Schedule(&_QNNetworkClient::OnLoginWatchdog, kLoginWatchdog, true);
    // Sequenced packets stay kept: the server asks for what it lacks with a resend request.
    _queue->DropOutput();
}

// Handles a lost socket. Queue and session stay, so that after the reconnect the hello exchange
// can carry on and kept packets can be sent again.
void _QNNetworkClient::OnDisconnected()
{
    Cancel(_pingTimer);
    Cancel(_pingWatchdog);
    Cancel(_loginWatchdog);
    _connecting = false;
    _connected = false;
    // An end that was decided on, by a reason or by Disconnect, is not followed by a reconnect.
    if (_reason != kReasonNone || _stopped)
        return;
    if (!_loginUnderWay) {
        // The value 10 lies above the limits in SetLatency and marks the loss, so that repeated
        // failures report state 2 only once. StartPing later sees a value of at least 1 and
        // reports state 0.
        const bool already = _latency == 10.0f;
        _latency = 10.0f;
        if (!already && _services->HasGUIManager())
            _services->SetConnectionState(2);
    }
    // The login went out on the lost connection; the next hello sends it again.
    _loginUnderWay = false;
    Cancel(_reconnectTimer);
    // An attempt that ends after 2 seconds is repeated 5 seconds later, while a connection lost
    // after an hour is retried after 1. This keeps an unreachable server from being tried in quick
    // succession.
    const float sinceAttempt = _QNClock::Now() - _attemptTime;
    _reconnectTimer = Schedule(&_QNNetworkClient::OnReconnectTimer, sinceAttempt < 5.0f ? 5.0f : 1.0f, false);
}

void _QNNetworkClient::OnReconnectTimer(void*)
{
    _reconnectTimer.Reset();
    if (!_connected)
        Connect();
}

void _QNNetworkClient::CloseSocket()
{
    Cancel(_pingTimer);
    Cancel(_pingWatchdog);
    Tcp()->Disconnect();
}

// Ends the session together with its timers, queue and server data. Set the reason before calling,
// since it decides whether the socket is closed and which error appears. A second call does
// nothing until Connect clears the stopped flag.
void _QNNetworkClient::Disconnect()
{
    if (_stopped)
        return;
    _connected = false;
    // Set before the socket is closed, so that a nested call of Disconnect or OnDisconnected
    // returns at once.
    _stopped = true;
    _loginUnderWay = false;
    if (_reason != kReasonSocketFailed)
        CloseSocket();
    for (_QNTimer* timer : {&_pingTimer, &_reconnectTimer, &_pingWatchdog, &_loginWatchdog, &_resyncTimer})
        Cancel(*timer);
    _sessionStringsTrimmed = false;
    _sessionStrings.clear();
    _queue->Reset();
    _connecting = false;
    DeleteSession();
    _services->ResetChannels();
    _services->ClearSignals();
    _services->ResetStoreServerData();
    // SendLogin sets this flag. Without it the teardown is silent: no windows are closed, no event
    // is posted and no error is shown.
    if (!_onlineWanted)
        return;
    _services->CloseEverythingOnDisconnect();
    PostEvent(kEventDisconnected, nullptr);
    ShowDisconnectError();
}

void _QNNetworkClient::ShowDisconnectError()
{
    switch (_reason) {
    case kReasonSessionTimeout:
        _services->ShowServerError(1);
        break;
    case kReasonConnectionBroken:
        _services->ShowServerError(4);
        break;
    case kReasonSocketFailed:
        // Error 3 needs both a network and public access, which places the failure at the game
        // server; if either is missing, error 0 is shown.
        _services->ShowServerError(Tcp()->IsInternetAvailable() && Tcp()->IsPublicAccessReached() ? 3 : 0);
        break;
    case kReasonSessionOut:
        _services->ShowServerError(2);
        break;
    // The remaining reasons, such as an outdated version or a suspension, show no server error
    // here.
    default:
        break;
    }
}

void _QNNetworkClient::DeleteSession()
{
    if (_session == nullptr)
        return;
    _QNMyPlayer* session = _session;
    // Cleared before the service deletes the object, so code that runs during the deletion finds
    // no session and Send drops packets that need one.
    _session = nullptr;
    _services->DeleteSession(session);
}

// ---------------------------------------------------------------------------------------------
// Hello, keep-alive and latency

bool _QNNetworkClient::OnHello(_QNNetworkPacket* packet)
{
    char* identifier = packet->ReadString();
    if (identifier == nullptr)
        return false;
    _helloReceived = true;
    // A hello that repeats the newest id adds nothing; only a different one extends the list.
    if (_sessionStrings.empty() || _sessionStrings.back() != identifier) {
        // A real server says hello once per connection; a flood of new ids must not grow the list
        // (and every reply that repeats it) without end.
        if (_sessionStrings.size() == kMaxSessionStrings) {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "More than %zu session ids; the oldest is dropped",
                                           kMaxSessionStrings);
            _sessionStrings.erase(_sessionStrings.begin());
        }
        _sessionStrings.emplace_back(identifier);
    }
    delete[] identifier;
    delete packet;

    auto* reply = new _QNNetworkPacket(1024);
    reply->WriteInt(int32_t(_sessionStrings.size()));
    for (const std::string& text : _sessionStrings)
        reply->WriteString(text.c_str());
    // With these two numbers the peer can compare both directions with its own count and ask for
    // what it lacks.
    reply->WriteInt(_queue->GetLastReceived());
    reply->WriteInt(_queue->GetLastSent());
    Send(kPacketHelloReply, reply);

    StartPing();
    // A session that outlived a lost socket goes on without a new login.
    if (_session == nullptr)
        SendLogin();
    return true;
}

void _QNNetworkClient::StartPing()
{
    // A latency of 1 or more means that a worse state was reported earlier, so the normal one is
    // announced again.
    if (_latency >= 1.0f && _services->HasGUIManager())
        _services->SetConnectionState(0);
    _latency = 0.0f;
    // Counter and echo restart together; otherwise unanswered pings of the old connection would
    // count as outstanding on the new one.
    _pingCounter = 0;
    _pingEcho = 0;
    Cancel(_pingTimer);
    _pingTimer = Schedule(&_QNNetworkClient::SendPing, kPingInterval, true);
}

void _QNNetworkClient::SendPing(void*)
{
    // The counter runs from 0 to 255 and wraps. With counter 2 and last echo 254 the result is 2 -
    // 254 + 256 = 4, for the unanswered pings 255, 0, 1 and 2.
    const int32_t outstanding = _pingCounter - _pingEcho + (_pingCounter < _pingEcho ? 256 : 0);
    if (outstanding >= 1)
        SetLatency(float(outstanding) * kPingInterval);
    // One missing answer only raises the latency; from two on the watchdog starts, and any
    // registered packet that arrives cancels it.
    if (outstanding >= 2 && !_pingWatchdog.IsActive())
        _pingWatchdog = Schedule(&_QNNetworkClient::OnPingWatchdog, kPingWatchdog, false);
    _pingCounter = _pingCounter > 254 ? 0 : _pingCounter + 1;

    auto* ping = new _QNNetworkPacket(1024);
    ping->WriteByte(_pingCounter);
    ping->WriteInt(_queue->GetLastSent());
    ping->WriteInt(_queue->GetLastReceived());
    ping->WriteInt(int32_t(_latency * 1000.0f));
    Send(kPacketPing, ping);
    // Started after the send, so OnPong measures the time since the newest ping. An echo of an
    // older ping cannot use this clock.
    _pingClock.Start();
}

bool _QNNetworkClient::OnPong(_QNNetworkPacket* packet)
{
    const int32_t echo = packet->ReadByte();
    const int32_t acknowledged = packet->ReadInt();
    const int32_t serverLastSent = packet->ReadInt();
    const int32_t serverTime = packet->ReadInt();
    delete packet;

    // Reveals a lost packet with nothing sent after it: no later number arrives to show the gap,
    // so the server's count has to.
    if (serverLastSent > _queue->GetLastReceived() && !_resyncTimer.IsActive())
        ScheduleResync();
    Acknowledge(acknowledged);
    if (echo == _pingCounter)
        SetLatency(_pingClock.GetElapsed(true));
    else
        SetLatency(float(((_pingCounter - echo) % 256 + 256) % 256) * kPingInterval);
    _pingEcho = echo;
    _services->SetServerTime(double(serverTime) / 1000.0);
    return true;
}

void _QNNetworkClient::OnPingWatchdog(void*)
{
    _pingWatchdog.Reset();
    // Closing on request tells the engine nothing, so the loss is taken here and the client reconnects.
    CloseSocket();
    OnDisconnected();
}

void _QNNetworkClient::OnLoginWatchdog(void*)
{
    // Without a running ping there is no greeted connection to watch, and with a session the login
    // is done, so the repeating timer ends itself.
    if (!_pingTimer.IsActive() || _session != nullptr) {
        Cancel(_loginWatchdog);
        return;
    }
    // While the authorization is shown the connection is left open, and the next tick checks
    // again.
    if (!_services->IsAuthorizationShown())
        Disconnect();
}

void _QNNetworkClient::SetLatency(float latency)
{
    const float old = _latency;
    _latency = latency;
    // State 0 is reported only on the way back from 1 second or more. Going from 0.2 to 0.3
    // reports nothing, from 3 to 0.3 reports 0, and 5 or more reports 2.
    if (latency == old || !_services->HasGUIManager())
        return;
    if (latency >= 5.0f)
        _services->SetConnectionState(2);
    else if (latency >= 1.0f)
        _services->SetConnectionState(1);
    else if (old >= 1.0f)
        _services->SetConnectionState(0);
}

// ---------------------------------------------------------------------------------------------
// Login

void _QNNetworkClient::SendLogin()
{
    // OnHello, OnDeviceId and login status 3 all end up here; these tests keep a second login from
    // going out beside one that is under way or done.
    if (_loginUnderWay || _session != nullptr || !_helloReceived)
        return;
    _onlineWanted = true;
    if (_outdatedVersion) {
        // Nothing goes out, so no login is under way: every later attempt shows the alert again.
        _services->HideBusyOverlay();
        _services->ShowNewVersionAlert(true);
        return;
    }
    _loginUnderWay = true;
    const std::optional<std::string> identity = LoadDeviceId();
    // An identity of another length counts as missing. The device info goes out instead, and
    // OnDeviceId stores the answer and comes back here; the login counts as under way in the
    // meantime.
    if (!identity || identity->size() != 36) {
        SendDeviceInfo();
        return;
    }
    auto* login = new _QNNetworkPacket(1024);
    // The fields carry no names, so their order and the count in front of the identity list are
    // part of the packet format.
    login->WriteInt(kLoginVersion);
    login->WriteInt(_services->GetPackListVersion());
    WriteText(*login, identity);
    const std::vector<std::string> identities = LoadDeviceIdList();
    login->WriteInt(int32_t(identities.size()));
    for (const std::string& known : identities)
        WriteText(*login, known);
    WriteText(*login, GetClientVersion());
    WriteText(*login, _services->GetLanguageCode());
    login->WriteInt(GetSecondsFromGMT());
    WriteText(*login, LoadPushToken());
    WriteText(*login, GetVendorId());
    WriteText(*login, GetFingerprint());
    Send(kPacketLogin, login);
}

void _QNNetworkClient::SendDeviceInfo()
{
    auto* info = new _QNNetworkPacket(1024);
    WriteText(*info, GetVendorId());
    WriteText(*info, GetFingerprint());
    Send(kPacketDeviceInfo, info);
}

void _QNNetworkClient::SendPushToken(const char* token)
{
    if (_session == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(1024);
    packet->WriteString(token, " ");
    Send(kPacketPushToken, packet);
}

bool _QNNetworkClient::OnDeviceId(_QNNetworkPacket* packet)
{
    char* identity = packet->ReadString();
    const bool known = packet->ReadBool();
    delete packet;
    if (identity != nullptr)
        StoreDeviceId(identity);
    delete[] identity;
    if (!known)
        PostEvent(kEventDeviceIdAssigned, nullptr);
    // SendLogin set this before it asked for the identity; left set, it would make the call below
    // return at once.
    _loginUnderWay = false;
    SendLogin();
    return true;
}

bool _QNNetworkClient::OnLoginResult(_QNNetworkPacket* packet)
{
    Cancel(_loginWatchdog);
    _loginUnderWay = false;
    const int32_t status = packet->ReadInt();
    switch (status) {
    case 0:
        // Outlasts the disconnect, so later calls of SendLogin show the alert instead of sending a
        // login.
        _outdatedVersion = true;
        _reason = kReasonOutdatedVersion;
        Disconnect();
        break;
    case 3:
        // The refused identity is removed first, so that SendLogin asks for a new one instead of
        // offering it again.
        DeleteDeviceId();
        SendLogin();
        break;
    case 4:
        // The socket stays open here, but the reason keeps OnDisconnected from reconnecting if it
        // is lost. The same holds for statuses 5, 8 and 9.
        _reason = kReasonLoginStatus4;
        PostEvent(kEventDisconnected, nullptr);
        break;
    case 5: {
        // This status carries a single player without a name, unlike the entries of status 8.
        _QNLoginCandidate player;
        player.id = packet->ReadInt();
        player.colour = packet->ReadByte();
        player.photo = TakePeerString(*packet);
        _reason = kReasonLoginStatus5;
        _services->PostRegistrationCandidates(status, {player});
        break;
    }
    case 6:
        _reason = kReasonLoginStatus6;
        Disconnect();
        break;
    case 7:
        _services->CheckPackListVersion(packet->ReadInt());
        _reason = kReasonPackListRequired;
        Disconnect();
        break;
    case 8: {
        std::vector<_QNLoginCandidate> players;
        const int32_t count = packet->ReadInt();
        for (int32_t i = 0; i < count && EntryFits(*packet, kCandidateSize); ++i) {
            _QNLoginCandidate player;
            player.id = packet->ReadInt();
            player.name = TakePeerString(*packet);
            player.colour = packet->ReadByte();
            player.photo = TakePeerString(*packet);
            players.push_back(std::move(player));
        }
        LogCutList("the player list", count, players.size());
        _reason = kReasonLoginStatus8;
        _services->PostRegistrationCandidates(status, players);
        break;
    }
    case 9:
        _reason = kReasonLoginStatus9;
        PostEvent(kEventDisconnected, nullptr);
        break;
    case 10: {
        auto notice = std::make_unique<_QNSuspensionNotice>();
        // Minutes become seconds, widened before the multiplication: 40,000,000 minutes are
        // 2,400,000,000 seconds, too many for 32 bits.
        notice->seconds = int64_t(packet->ReadInt()) * 60;
        notice->text = TakePeerString(*packet);
        // Stored before Disconnect, so the notice is in place when the disconnect event is posted.
        _suspensionNotice = std::move(notice);
        _reason = kReasonSuspended;
        Disconnect();
        break;
    }
    default: {
        if (status != 1 && status != 2)
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Unknown login status %d; read as a success", status);
        _services->SetServerTime(double(packet->ReadInt()) / 1000.0);
        const int32_t mode = _services->GetCurrentGameMode();
        // A login that succeeds while this mode is current counts as a broken connection: the
        // account is not read and no session is created.
        if (mode == kOnlineMode) {
            _reason = kReasonConnectionBroken;
            Disconnect();
            break;
        }
        _QNLoginAccount account;
        ReadAccount(packet, account);
        account.loginTime = _QNClock::Now();
        DeleteSession();
        _session = _services->CreateSession(account);
        OnLoginSuccess();
        break;
    }
    }
    delete packet;
    return true;
}

void _QNNetworkClient::ReadAccount(_QNNetworkPacket* packet, _QNLoginAccount& account)
{
    // Fields are read by position, so the order must match the sender's; one field left out or
    // swapped would shift everything after it.
    account.id = packet->ReadInt();
    account.name = TakePeerString(*packet);
    account.photo = TakePeerString(*packet);
    account.colour = packet->ReadByte();
    account.level = packet->ReadByte();
    account.valueA = packet->ReadInt();
    account.valueB = float(packet->ReadInt());
    account.money = packet->ReadInt();
    account.chatChannel = packet->ReadInt();
    account.notifications = packet->ReadBool();
    const int32_t blocked = packet->ReadInt();
    for (int32_t i = 0; i < blocked && EntryFits(*packet, kIntSize); ++i)
        account.blackList.push_back(packet->ReadInt());
    LogCutList("the black list", blocked, account.blackList.size());
    account.valueC = packet->ReadByte();
    const int32_t friends = packet->ReadInt();
    for (int32_t i = 0; i < friends && EntryFits(*packet, kFriendSize); ++i) {
        _QNLoginFriend mate;
        mate.id = packet->ReadInt();
        mate.name = TakePeerString(*packet);
        mate.photo = TakePeerString(*packet);
        mate.colour = packet->ReadByte();
        mate.chatChannel = packet->ReadInt();
        mate.notifications = packet->ReadBool();
        account.friends.push_back(std::move(mate));
    }
    LogCutList("the friend list", friends, account.friends.size());
    account.diceItem = packet->ReadInt();
    account.boardItem = packet->ReadInt();
    account.checkersItem = packet->ReadInt();
    const int32_t emotes = packet->ReadByte();
    int32_t read = 0;
    for (; read < emotes && EntryFits(*packet, kIntSize); ++read) {
        const int32_t emote = packet->ReadInt();
        // Every emote sent is read, to move past it, but only the first six are kept. Of nine
        // sent, nine count as read, so no cut list is logged.
        if (read < kMaxEmotes)
            account.emotes.push_back(emote);
    }
    LogCutList("the emote set", emotes, size_t(read));
}

void _QNNetworkClient::OnLoginSuccess()
{
    _services->ResendTransactions();
    _services->SendInvitationKeys();
    _services->ResetChannels();

    _QNNetworkPacket channels(1024);
    const auto held = _services->GetChannelsOfKind(kChannelKindsWithState);
    channels.WriteInt(int32_t(held.size()));
    for (const auto& [id, largestUnit] : held) {
        channels.WriteInt(int32_t(id));
        channels.WriteInt(largestUnit);
    }
    // This record is not sent by itself but embedded in the state packet below, so it needs
    // neither a type nor a number of its own.
    channels.Build(0, 0);
    auto* state = new _QNNetworkPacket(1024);
    state->WritePacket(&channels);
    Send(kPacketChannelState, state);

    // Posted last, so listeners find the session set and the channel state already handed to Send.
    PostEvent(kEventLoggedIn, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Session end sent by the server

bool _QNNetworkClient::OnSessionTimeout(_QNNetworkPacket* packet)
{
    delete packet;
    _reason = kReasonSessionTimeout;
    Disconnect();
    return true;
}

bool _QNNetworkClient::OnSessionClosed(_QNNetworkPacket* packet)
{
    const bool sessionOut = packet->ReadBool();
    delete packet;
    if (sessionOut) {
        _reason = kReasonSessionOut;
        Disconnect();
        return true;
    }
    // Runs before the reason is set, so the broken-connection error is not the one it shows; in
    // the modes tested below the sign-in intent is posted instead.
    Disconnect();
    _reason = kReasonConnectionBroken;
    const int32_t mode = _services->GetCurrentGameMode();
    // Masking out bit 4 lets modes 3 and 7 both match; a negative mode counts as well.
    if (mode < 0 || (mode & ~4) == kOnlineMode)
        _services->PostIntent(kIntentSignIn);
    return true;
}

namespace {
_QNInternetSource s_internetSource = nullptr;
}

void SetInternetSource(_QNInternetSource source)
{
    s_internetSource = source;
}

bool IsInternetAvailable()
{
    // A source that has been set replaces the TCP client's answer here only; ShowDisconnectError
    // asks the client directly and does not consult it.
    if (s_internetSource != nullptr)
        return s_internetSource();
    return TCPClient::sharedInstance()->IsInternetAvailable();
}

bool IsPublicAccessReached()
{
    return TCPClient::sharedInstance()->IsPublicAccessReached();
}
