/*
 * Holds a UDP socket for beacons, a TCP listener whose port the beacons name, and one session
 * connection, opened by either AcceptInvitation or Connect. Sending and reading frames work on
 * that session, and opening a new one closes the old. No thread is started: each waiting loop
 * calls Pump, without which a link driven by the same main loop could not answer. Numbers in
 * records go low byte first, and a record's length includes its own 8-byte head.
 */
#pragma once
// A nearby device played by the test: raw sockets on 127.0.0.1 that send beacons, invite or answer
// and exchange framed records with a link, byte by byte, including the malformed ones. While it
// waits it turns the main loop, so the link under test answers.

#include "MainLoop.h"
#include "MultipeerConectivity.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class RawNearbyPeer
{
public:
    using Bytes = std::vector<uint8_t>;
    using Id = MultipeerConectivity::PeerId;

    explicit RawNearbyPeer(std::string name, uint8_t idByte = 0x42) : _name(std::move(name))
    {
        // The id is one byte repeated, so peers that must be told apart need different idByte
        // values. The token is likewise one repeated byte, until SetToken changes it.
        _id.fill(idByte);
        _token.fill(0x5A);
        _udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Port 0 asks the system for a free port, which LocalPort reads back after bind. The same
        // address serves the listener, which gets its own port.
        sockaddr_in local = Loopback(0);
        bind(_udp, reinterpret_cast<sockaddr*>(&local), sizeof local);
        _udpPort = LocalPort(_udp);
        _listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(_listener, reinterpret_cast<sockaddr*>(&local), sizeof local);
        // Listening from the start lets the link connect before the test calls AcceptInvitation;
        // the connection waits in the backlog.
        listen(_listener, 8);
        _tcpPort = LocalPort(_listener);
    }
    ~RawNearbyPeer()
    {
        // Unopened sockets are -1 and are skipped.
        for (int fd : {_udp, _listener, _session})
            if (fd >= 0)
                close(fd);
    }
    // A copy would close the same descriptors a second time.
    RawNearbyPeer(const RawNearbyPeer&) = delete;
    RawNearbyPeer& operator=(const RawNearbyPeer&) = delete;

    static sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    static uint16_t LocalPort(int fd)
    {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }
    static void PutInt(Bytes& out, int32_t value)
    {
        // Low byte first: 258 goes out as 2, 1, 0, 0. The unsigned cast keeps the shifts well
        // defined for negative values.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    }
    static int32_t GetInt(const uint8_t* p)
    {
        // Each byte is widened to unsigned before shifting; as a plain int, a high byte of 128 or
        // more would run into the sign bit at 24.
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    // A whole record: type, total length, body.
    static Bytes Record(int32_t type, const Bytes& body)
    {
        Bytes out;
        PutInt(out, type);
        // A body of 3 bytes gives a length of 11.
        PutInt(out, int32_t(8 + body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    uint16_t UdpPort() const { return _udpPort; }
    uint16_t TcpPort() const { return _tcpPort; }
    const Id& PeerId() const { return _id; }
    const Id& Token() const { return _token; }
    void SetToken(uint8_t fill) { _token.fill(fill); }
    int SessionFd() const { return _session; }

    // Layout: 11 bytes of service type, version, id, port with the low byte first, name length,
    // name. With a 16-byte id the name "Ann" makes 11 + 1 + 16 + 2 + 1 + 3 = 34 bytes. The length
    // has one byte, so a name may have at most 255. Name, id and port are parameters, so a test
    // can also send a beacon that is not this peer's own.
    Bytes Beacon(const std::string& name, const Id& id, uint16_t tcpPort) const
    {
        // Built as text: gcc sees bounds trouble where a byte vector grows from a literal.
        std::string text(MultipeerConectivity::kServiceType, 11);
        text += char(MultipeerConectivity::kProtocolVersion);
        text.append(reinterpret_cast<const char*>(id.data()), id.size());
        text += char(tcpPort & 0xFF);
        text += char(tcpPort >> 8);
        text += char(name.size());
        text += name;
        return Bytes(text.begin(), text.end());
    }
    void SendDatagram(uint16_t port, const Bytes& bytes) const
    {
        // The bytes go out as given, with no check of their form, and the result of sendto is
        // ignored.
        const sockaddr_in to = Loopback(port);
        sendto(_udp, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // This peer's own beacon to the link's discovery port.
    void Announce(uint16_t port) const { SendDatagram(port, Beacon(_name, _id, _tcpPort)); }

    // ---- the session connection ----

    // Waits for the link's invitation; the inviter's id, token and name.
    bool AcceptInvitation(Id& inviter, Id& token, std::string& name)
    {
        // A listener becomes readable when a connection is waiting, so the accept below does not
        // block.
        if (!WaitReadable(_listener))
            return false;
        if (_session >= 0)
            close(_session);
        _session = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        Bytes frame;
        // The smallest invitation has 42 bytes: the 8-byte head, then version 1, id 16, token 16
        // and name length 1, together 34.
        if (_session < 0 || !ReadFrame(frame) || frame.size() < 8 + 34 ||
            GetInt(frame.data()) != MultipeerConectivity::kInviteType)
            return false;
        // After the head, the version is at 8, the id at 9, the token at 25 and the name's length
        // at 41.
        std::memcpy(inviter.data(), frame.data() + 9, 16);
        std::memcpy(token.data(), frame.data() + 25, 16);
        name.assign(reinterpret_cast<const char*>(frame.data()) + 42, frame[41]);
        return true;
    }
    void Answer(bool accept, const Id& token) { Answer(accept, _id, token); }
    // Taking the id as a parameter lets a test answer under an id other than its own. The body is
    // the answer byte, the id and the token: 1 + 16 + 16 = 33 bytes, so the record's length is 41.
    void Answer(bool accept, const Id& id, const Id& token)
    {
        // Sized first: gcc sees bounds trouble where a one-byte vector grows.
        Bytes body(1 + id.size() + token.size());
        body[0] = uint8_t(accept ? 1 : 0);
        std::copy(id.begin(), id.end(), body.begin() + 1);
        std::copy(token.begin(), token.end(), body.begin() + 1 + long(id.size()));
        Send(Record(MultipeerConectivity::kAnswerType, body));
    }
    Bytes InviteFrame() const
    {
        // The field order must stay the one AcceptInvitation reads, as both handle the same record
        // type.
        Bytes body{uint8_t(MultipeerConectivity::kProtocolVersion)};
        body.insert(body.end(), _id.begin(), _id.end());
        body.insert(body.end(), _token.begin(), _token.end());
        body.push_back(uint8_t(_name.size()));
        body.insert(body.end(), _name.begin(), _name.end());
        return Record(MultipeerConectivity::kInviteType, body);
    }
    // Connects to the link's session port; sends the invitation unless told otherwise.
    bool Connect(uint16_t port, bool invite = true)
    {
        if (_session >= 0)
            close(_session);
        _session = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = Loopback(port);
        // On loopback the system completes the connection from the listener's backlog, so no Pump
        // is needed before the link accepts. After a failure the socket stays in _session until
        // the next Connect, CloseSession or the destructor closes it.
        if (connect(_session, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
            return false;
        if (invite)
            Send(InviteFrame());
        return true;
    }
    void Send(const Bytes& bytes)
    {
        size_t at = 0;
        while (at < bytes.size())
        {
            // send may take only part of the bytes, and the loop goes on from there. MSG_NOSIGNAL
            // turns a closed connection into an error instead of a SIGPIPE that would end the
            // test.
            const ssize_t n = send(_session, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0)
            {
                at += size_t(n);
                continue;
            }
            // Any other error ends the sending without a report; a test sees the lost connection
            // through SessionClosed or a failed read.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            Pump();  // the link reads, and the socket takes more
        }
    }
    // One frame by its length word, or false when the connection ended or nothing came in time.
    bool ReadFrame(Bytes& frame, int milliseconds = 10000)
    {
        // The frame is filled only at the end, so it is empty after a failure.
        frame.clear();
        Bytes head;
        if (!ReadExactly(head, 8, milliseconds))
            return false;
        const int32_t length = GetInt(head.data() + 4);
        // A length below 8 could not cover its own head, and the subtraction below would wrap to a
        // huge size. Exactly 8 is a valid frame with no body.
        if (length < 8)
            return false;
        Bytes rest;
        if (!ReadExactly(rest, size_t(length) - 8, milliseconds))
            return false;
        frame = head;
        frame.insert(frame.end(), rest.begin(), rest.end());
        return true;
    }
    // The link closed the connection within the time.
    bool SessionClosed(int milliseconds = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            Pump();
            pollfd waiting{_session, POLLIN, 0};
            if (poll(&waiting, 1, 5) == 1)
            {
                uint8_t byte[256];
                // Data that still arrives is read and dropped, since the end of the stream shows
                // only after it. Frames not yet read are therefore lost. A result of 0 is an
                // orderly close; an error such as a reset counts as closed too.
                const ssize_t n = recv(_session, byte, sizeof byte, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN))
                    return true;
            }
        }
        return false;
    }
    void CloseSession()
    {
        if (_session >= 0)
            close(_session);
        // Back to -1 so that the destructor does not close a number the system may have given to
        // another file.
        _session = -1;
    }

    static void Pump(int turns = 1)
    {
        for (int i = 0; i < turns; ++i)
            MainLoop::sharedInstance()->RunOnce(0);
    }

private:
    bool WaitReadable(int fd, int milliseconds = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            // The loop is turned first and the poll waits at most 5 ms, so the link keeps running
            // while the test waits. poll also reports a hang-up or an error as ready, which the
            // following recv then shows.
            Pump();
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 5) == 1)
                return true;
        }
        return false;
    }
    bool ReadExactly(Bytes& out, size_t count, int milliseconds)
    {
        out.clear();
        while (out.size() < count)
        {
            // The time limit starts afresh for each chunk, so a slow but steady sender can take
            // longer in all.
            if (!WaitReadable(_session, milliseconds))
                return false;
            uint8_t chunk[4096];
            // Asks for no more than the missing bytes, which leaves the start of the next frame in
            // the socket.
            const ssize_t n = recv(_session, chunk, std::min(sizeof chunk, count - out.size()), MSG_DONTWAIT);
            // The connection ended before count bytes came; out may hold a part of them. A
            // negative result just leads to another wait.
            if (n == 0)
                return false;
            if (n > 0)
                out.insert(out.end(), chunk, chunk + n);
        }
        return true;
    }

    std::string _name;
    Id _id{};
    Id _token{};
    int _udp = -1;
    int _listener = -1;
    int _session = -1;
    uint16_t _udpPort = 0;
    uint16_t _tcpPort = 0;
};
