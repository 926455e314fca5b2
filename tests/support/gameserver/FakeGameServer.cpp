/*
 * Plays a game server for one TCP client at a time on the loopback address, and builds and reads
 * the frames they exchange. Poll accepts and receives; the bytes gather in _buffer, whole frames
 * are cut from it into _frames, and the waiting calls take them from there. Those calls run the
 * caller's pump between short polls, so client and server can share one thread. The exception is
 * the echo thread, which uses the same socket, buffer and queue without a lock, so the owner
 * leaves them alone between StartEcho and StopEcho.
 */
#include "FakeGameServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Writes the lowest byte first whatever the host's byte order: 1010 (0x3F2) becomes F2 03 00 00.
void PutInt(Bytes& bytes, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(uint32_t(value) >> shift));
}

int32_t GetInt(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

using Clock = std::chrono::steady_clock;

} // namespace

RecordBody& RecordBody::Int(int32_t value)
{
    PutInt(_bytes, value);
    return *this;
}

// The low half goes first, so the eight bytes are little-endian as a whole: 2^32 + 5 is written as
// Int 5, then Int 1.
RecordBody& RecordBody::Long(int64_t value)
{
    PutInt(_bytes, int32_t(uint64_t(value) & 0xffffffffu));
    PutInt(_bytes, int32_t(uint64_t(value) >> 32));
    return *this;
}

RecordBody& RecordBody::Float(float value)
{
    // The bit pattern is copied, not the value converted: 1.0f travels as 0x3F800000.
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutInt(_bytes, bits);
    return *this;
}

// The body becomes an unsequenced frame with its total size in front. A 4-byte body gives the size
// 12, then 12 bytes of record, 16 in all.
RecordBody& RecordBody::Nested(int32_t type, const RecordBody& body)
{
    const Bytes record = MakeFrame(type, 0, body.GetBytes());
    PutInt(_bytes, int32_t(record.size()));
    return Raw(record);
}

RecordBody& RecordBody::Byte(int value)
{
    _bytes.push_back(uint8_t(value));
    return *this;
}

RecordBody& RecordBody::Bool(bool value)
{
    _bytes.push_back(value ? 1 : 0);
    return *this;
}

RecordBody& RecordBody::String(const std::string& text)
{
    // The prefix counts bytes, not characters, and no terminating zero follows.
    PutInt(_bytes, int32_t(text.size()));
    _bytes.insert(_bytes.end(), text.begin(), text.end());
    return *this;
}

RecordBody& RecordBody::Raw(const Bytes& bytes)
{
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// The fields have no tags, so their order is the format. Each list is preceded by its count, which
// must change along with its entries.
RecordBody LoginSuccessBody(int32_t status, int32_t playerId, const std::string& name)
{
    RecordBody body;
    body.Int(status).Int(1700000000).Int(playerId).String(name).String("photo1").Byte(3).Byte(12);
    body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
    body.Int(2).Int(11).Int(12);                                                   // black list
    body.Byte(1);                                                                  // account value C
    body.Int(1).Int(55).String("Mate").String("p55").Byte(4).Int(56).Bool(false);  // friends
    body.Int(3001).Int(2002).Int(17);                                              // dice, board, checkers
    // The count for the loop below, which writes 4001 to 4007.
    body.Byte(7);
    for (int i = 1; i <= 7; ++i)
        body.Int(4000 + i);
    return body;
}

// Sequence 0 means unsequenced, and the field is then left out altogether. The length covers the
// header too: a 3-byte body gives 11 without a sequence and 15 with one.
Bytes MakeFrame(int32_t type, int32_t sequence, const Bytes& body)
{
    Bytes frame;
    const size_t header = sequence != 0 ? 12 : 8;
    PutInt(frame, type);
    PutInt(frame, int32_t(header + body.size()));
    if (sequence != 0)
        PutInt(frame, sequence);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

FrameReader::FrameReader(const Bytes& frame, bool sequenced) : _frame(frame)
{
    if (_frame.size() < 8) {
        // With the position at the end, every later read of a byte or more throws instead of
        // reading a broken header.
        _position = _frame.size();
        return;
    }
    _type = GetInt(_frame.data());
    _length = GetInt(_frame.data() + 4);
    // The frame itself doesn't show whether it carries a sequence, so the caller has to say.
    // Without one, the four bytes after the header belong to the body.
    if (sequenced && _frame.size() >= 12) {
        _sequence = GetInt(_frame.data() + 8);
        _position = 12;
    }
}

int32_t FrameReader::Int()
{
    if (_position + 4 > _frame.size())
        throw std::out_of_range("frame ends before an Int");
    const int32_t value = GetInt(_frame.data() + _position);
    _position += 4;
    return value;
}

int FrameReader::Byte()
{
    if (_position + 1 > _frame.size())
        throw std::out_of_range("frame ends before a Byte");
    return _frame[_position++];
}

bool FrameReader::Bool() { return Byte() != 0; }

std::string FrameReader::String()
{
    const int32_t length = Int();
    // A zero or negative length reads as an empty string and uses up only the prefix. It also
    // keeps the size_t conversions below from turning a negative number into a huge one.
    if (length <= 0)
        return {};
    if (_position + size_t(length) > _frame.size())
        throw std::out_of_range("frame ends inside a String");
    std::string text(reinterpret_cast<const char*>(_frame.data() + _position), size_t(length));
    _position += size_t(length);
    return text;
}

// The owner's thread sets stop and reads echoed while the echo thread runs, hence the atomics.
struct FakeGameServer::Echo
{
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> echoed{0};
};

// Returns a listening descriptor that the caller has to close, and puts its port in port. The
// address leaves the port at 0, so the system picks a free one and getsockname tells which.
int ListenOnLoopback(int& port, const char* who)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A failed socket call needs no check of its own: bind fails on -1 and ends up here as well.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        if (listener >= 0)
            close(listener);
        throw std::runtime_error(std::string(who) + " cannot listen on 127.0.0.1");
    }
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return listener;
}

FakeGameServer::FakeGameServer()
{
    _listener = ListenOnLoopback(_port, "fake game server");
}

FakeGameServer::~FakeGameServer()
{
    // The echo thread uses _client and _listener, so it has to end before they are closed.
    StopEcho();
    if (_client >= 0)
        close(_client);
    close(_listener);
}

void FakeGameServer::Accept()
{
    const int fd = accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // A newcomer replaces the current client. The half-received frame in _buffer goes with the old
    // connection, but whole frames already in _frames stay queued.
    if (_client >= 0)
        close(_client);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    _client = fd;
    _buffer.clear();
    _closed = false;
    ++_connections;
}

void FakeGameServer::ReadAvailable()
{
    if (_client < 0)
        return;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = recv(_client, chunk, sizeof chunk, 0);
        if (got > 0) {
            _buffer.insert(_buffer.end(), chunk, chunk + got);
            continue;
        }
        // Zero bytes means the client closed. The "try again" errors only end this round of
        // reading, and what arrived before a close is still cut into frames below.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close(_client);
            _client = -1;
            _closed = true;
        }
        break;
    }
    // One read may hold several frames or part of one. With 20 bytes buffered and a first length
    // of 12, one frame is queued and 8 bytes stay for the next call.
    size_t offset = 0;
    while (_buffer.size() - offset >= 8) {
        const int32_t length = GetInt(_buffer.data() + offset + 4);
        // A length of 0 would never move the offset on, and no frame boundary after a bad length
        // could be found.
        if (length < 8)
            throw std::runtime_error("client wrote a frame shorter than its header");
        if (_buffer.size() - offset < size_t(length))
            break;
        _frames.emplace_back(_buffer.begin() + long(offset), _buffer.begin() + long(offset) + length);
        offset += size_t(length);
    }
    _buffer.erase(_buffer.begin(), _buffer.begin() + long(offset));
}

void FakeGameServer::Poll(int milliseconds)
{
    pollfd fds[2] = {{_listener, POLLIN, 0}, {_client, POLLIN, 0}};
    const int count = _client >= 0 ? 2 : 1;
    if (poll(fds, nfds_t(count), milliseconds) <= 0)
        return;
    if (fds[0].revents & POLLIN)
        Accept();
    // Any event counts, not just POLLIN, because a hang-up or error is noticed by the recv in
    // ReadAvailable.
    if (count == 2 && fds[1].revents)
        ReadAvailable();
}

bool FakeGameServer::WaitForClient(const Pump& pump, bool fresh, int milliseconds)
{
    // After two connections, fresh waits for a third; otherwise the second will do if it is still
    // open. At least one is always required.
    const int wanted = fresh ? _connections + 1 : std::max(_connections, 1);
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        if (_connections >= wanted && _client >= 0)
            return true;
        pump();
        Poll(2);
    }
    // Checked once more, since the last Poll may have accepted the client just as time ran out.
    return _connections >= wanted && _client >= 0;
}

Bytes FakeGameServer::NextFrame(const Pump& pump, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (_frames.empty() && Clock::now() < end) {
        pump();
        Poll(2);
    }
    // An empty result means the time ran out; a real frame has at least its 8 header bytes.
    if (_frames.empty())
        return {};
    Bytes frame = std::move(_frames.front());
    _frames.pop_front();
    return frame;
}

// Always takes the whole time. Frames queued before the call count as noise too, so discard them
// first if they don't matter.
bool FakeGameServer::StaysSilent(const Pump& pump, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        pump();
        Poll(2);
    }
    return _frames.empty();
}

// Sees only closes that ReadAvailable noticed: DropClient doesn't set _closed, and a new
// connection clears it.
bool FakeGameServer::WaitForClientClose(const Pump& pump, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!_closed && Clock::now() < end) {
        pump();
        Poll(2);
    }
    return _closed;
}

// Doesn't pump, so a client on the same thread reads nothing meanwhile; blocks larger than the
// socket buffers need SendPumping. After 3 seconds or an error it returns without a word, perhaps
// with part of the bytes sent.
void FakeGameServer::Send(const Bytes& bytes)
{
    size_t done = 0;
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (_client >= 0 && done < bytes.size() && Clock::now() < end) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which by default ends the process.
        const ssize_t sent = send(_client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += size_t(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{_client, POLLOUT, 0};
            poll(&waiting, 1, 10);
        } else {
            break;
        }
    }
}

void FakeGameServer::SendPumping(const Bytes& bytes, const Pump& pump, bool discard)
{
    size_t done = 0;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (_client >= 0 && done < bytes.size() && Clock::now() < end) {
        const ssize_t sent = send(_client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += size_t(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // The socket is full: the pump lets the client read, and Poll takes in what it writes, so
        // neither side stalls on the other.
        pump();
        Poll(0);
        if (discard)
            _frames.clear();
    }
}

size_t FakeGameServer::DiscardFrames()
{
    const size_t count = _frames.size();
    _frames.clear();
    return count;
}

void FakeGameServer::DropClient()
{
    if (_client >= 0)
        close(_client);
    _client = -1;
    _buffer.clear();
}

void FakeGameServer::StartEcho(int32_t type, int ackEvery)
{
    StopEcho();
    // Set before the thread starts, because EchoLoop reads _echo from its first step.
    _echo = new Echo;
    _echo->thread = std::thread([this, type, ackEvery] { EchoLoop(type, ackEvery); });
}

void FakeGameServer::StopEcho()
{
    if (_echo == nullptr)
        return;
    _echo->stop = true;
    // The loop looks at stop once per round, so the join waits for the current Poll and Send. The
    // count goes with _echo: read EchoedFrames before stopping.
    _echo->thread.join();
    delete _echo;
    _echo = nullptr;
}

uint64_t FakeGameServer::EchoedFrames() const { return _echo ? _echo->echoed.load() : 0; }

// Sends each sequenced frame of the given type back under the server's own numbering from 1, and
// drops all others, pings included. With ackEvery 3, every third echo is followed by a 1011 naming
// the last sequence received and the last sent; 0 gives none.
void FakeGameServer::EchoLoop(int32_t type, int ackEvery)
{
    int32_t sent = 0;
    int32_t lastReceived = 0;
    int sinceAck = 0;
    Bytes out;
    while (!_echo->stop) {
        Poll(5);
        while (!_frames.empty()) {
            const Bytes frame = std::move(_frames.front());
            _frames.pop_front();
            if (GetInt(frame.data()) != type || frame.size() < 12)
                continue;
            lastReceived = GetInt(frame.data() + 8);
            const Bytes body(frame.begin() + 12, frame.end());
            const Bytes echoed = MakeFrame(type, ++sent, body);
            out.insert(out.end(), echoed.begin(), echoed.end());
            if (++sinceAck == ackEvery) {
                sinceAck = 0;
                const Bytes pong = MakeFrame(1011, 0, RecordBody().Byte(0).Int(lastReceived).Int(sent).Int(0).GetBytes());
                out.insert(out.end(), pong.begin(), pong.end());
            }
            _echo->echoed.fetch_add(1, std::memory_order_relaxed);
        }
        // Everything one Poll brought in is answered in a single write.
        if (!out.empty()) {
            Send(out);
            out.clear();
        }
    }
}

// Returns false for anything but a 1010, leaving the frame to the caller. The pong repeats the
// ping's byte and number and adds lastSequence; it is itself unsequenced.
bool FakeGameServer::AnswerPing(const Bytes& frame, int32_t lastSequence)
{
    FrameReader reader(frame, false);
    if (reader.Type() != 1010)
        return false;
    const int echo = reader.Byte();
    const int32_t lastSent = reader.Int();
    SendFrame(1011, 0, RecordBody().Byte(echo).Int(lastSent).Int(lastSequence).Int(0));
    return true;
}
