#pragma once
// A game server for tests: it listens on 127.0.0.1 only, takes one client connection at a time,
// cuts what the client writes into frames and sends whatever the script asks for. Every wait has a
// time limit, so a client that stays silent fails a test instead of hanging it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Little-endian record body, in the layout the client reads.
class RecordBody
{
public:
    RecordBody& Int(int32_t value);
    RecordBody& Long(int64_t value);
    RecordBody& Float(float value);
    // A nested record: Int byte length, then the record with its 8-byte header.
    RecordBody& Nested(int32_t type, const RecordBody& body);
    RecordBody& Byte(int value);
    RecordBody& Bool(bool value);
    RecordBody& String(const std::string& text);
    RecordBody& Raw(const Bytes& bytes);
    const Bytes& GetBytes() const { return _bytes; }

private:
    Bytes _bytes;
};

// A login answer (packet 2) of that status for the player of that id and name, one friend and
// seven emotes.
RecordBody LoginSuccessBody(int32_t status = 1, int32_t playerId = 4242, const std::string& name = "Player");

// A whole frame: Int type, Int total length, [Int sequence number when not 0], body.
Bytes MakeFrame(int32_t type, int32_t sequence, const Bytes& body);
// A non-blocking socket listening on 127.0.0.1 at a free port (written to `port`); throws, naming
// `who`, when it cannot.
int ListenOnLoopback(int& port, const char* who);

// Reads the fields of a frame the client wrote.
class FrameReader
{
public:
    explicit FrameReader(const Bytes& frame, bool sequenced);
    int32_t Type() const { return _type; }
    int32_t Length() const { return _length; }
    int32_t Sequence() const { return _sequence; }
    int32_t Int();
    int Byte();
    bool Bool();
    std::string String();
    bool AtEnd() const { return _position >= _frame.size(); }

private:
    Bytes _frame;
    size_t _position = 8;
    int32_t _type = 0;
    int32_t _length = 0;
    int32_t _sequence = 0;
};

class FakeGameServer
{
public:
    using Pump = std::function<void()>;

    FakeGameServer();
    ~FakeGameServer();
    FakeGameServer(const FakeGameServer&) = delete;
    FakeGameServer& operator=(const FakeGameServer&) = delete;

    int Port() const { return _port; }
    // Connections accepted so far.
    int Connections() const { return _connections; }
    bool HasClient() const { return _client >= 0; }

    // Accepts a waiting connection and reads what arrived, waiting at most the given time.
    void Poll(int milliseconds);
    // The waits for a connection and its end, which must come, end as soon as they do: their
    // default limit only ends a failing test, and stays far from what a busy machine takes.
    static constexpr int kMustComeMilliseconds = 20000;

    // Runs pump and Poll until a client is connected (a new one when `fresh`).
    bool WaitForClient(const Pump& pump, bool fresh = true, int milliseconds = kMustComeMilliseconds);
    // The next frame the client wrote, running pump while waiting; empty when none came in time.
    Bytes NextFrame(const Pump& pump, int milliseconds = 3000);
    // Frames received and not yet taken.
    size_t PendingFrames() const { return _frames.size(); }
    // True when nothing more arrives within the time (pump runs meanwhile).
    bool StaysSilent(const Pump& pump, int milliseconds = 200);
    // Whether the client closed its end, waiting at most the given time.
    bool WaitForClientClose(const Pump& pump, int milliseconds = kMustComeMilliseconds);

    void Send(const Bytes& bytes);
    // Sends a burst larger than the socket holds: while the client cannot take more, pump runs
    // and what the client wrote is read (and kept unless `discard`).
    void SendPumping(const Bytes& bytes, const Pump& pump, bool discard = false);
    // Forgets the frames received and not yet taken; how many there were.
    size_t DiscardFrames();
    void SendFrame(int32_t type, int32_t sequence, const RecordBody& body) { Send(MakeFrame(type, sequence, body.GetBytes())); }
    // Closes the client connection from the server's side.
    void DropClient();
    // Answers the frame when it is the client's keep-alive ping (the pong acknowledges the server's
    // sequence numbers up to `lastSequence`); false for every other frame.
    bool AnswerPing(const Bytes& frame, int32_t lastSequence);

    // Benchmark mode on a thread of its own: every frame of `type` is echoed back with the server's
    // own sequence numbers, and every `ackEvery` frames a pong acknowledges them.
    void StartEcho(int32_t type, int ackEvery);
    void StopEcho();
    uint64_t EchoedFrames() const;

private:
    void Accept();
    void ReadAvailable();
    void EchoLoop(int32_t type, int ackEvery);

    int _listener = -1;
    int _client = -1;
    int _port = 0;
    int _connections = 0;
    Bytes _buffer;
    std::deque<Bytes> _frames;
    bool _closed = false;

    struct Echo;
    Echo* _echo = nullptr;
};
