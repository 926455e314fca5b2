/*
 * Plays the server side of the game on a loopback socket, so clients can be tested against a room
 * run from the test's own thread. Sockets are read only inside Poll: Read cuts the byte stream
 * into frames, Take checks their numbers, OnPacket picks the handler, and answers leave through
 * SendSequenced. A session outlives its connection and keeps sent frames until the client confirms
 * them, so a client that reconnects misses nothing. Matches live in RoomTable objects: player
 * events go in through TakeEvent, and Deliver passes on what the table has to say.
 */
#include "FakeGameRoom.h"

#include "QNGameEventKind.h"
#include "QNRound.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Client packets sent without a sequence number: the hello reply, the ping and the resync request.
bool Unsequenced(int32_t type)
{
    // Take handles these ahead of the session check, because 999 is the packet that creates or
    // resumes the session in the first place.
    return type == 999 || type == 1010 || type == 1020;
}

// Reads a little-endian int: E8 03 00 00 gives 1000. There is no bounds check, so the caller makes
// sure that four bytes follow `at`.
int32_t IntAt(const Bytes& bytes, size_t at)
{
    // Each byte becomes unsigned before the shift; a high byte shifted as a plain int would run
    // into the sign bit.
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24);
}

// Stakes by bet index, 0 to 4. Indexes from clients are clamped before they are used here.
constexpr int kQuickBets[5] = {10, 50, 100, 500, 1000};
// 16777216 bytes. A longer announced length closes the connection instead of letting the input
// buffer grow towards it.
constexpr size_t kMostFrame = 16u << 20;

} // namespace

// One client socket with its unfinished input and output. Close only marks it; the object stays in
// _connections until the end of a Poll, because callers further up may still hold a reference.
struct FakeGameRoom::Connection
{
    int fd = -1;
    // Bytes received but not yet cut into frames: between reads, at most the start of one frame.
    Bytes in;
    // Bytes the socket has not accepted yet; Poll asks for POLLOUT only while there are some.
    Bytes out;
    // Null until the hello reply, and again after Close.
    Session* session = nullptr;
    std::string helloId;
    bool closed = false;
};

// What the room remembers of a client across connections. Ended sessions stay in _sessions, and
// SessionOf and the resume search skip them.
struct FakeGameRoom::Session
{
    // The hello ids of the connections this session has had; naming one of them in a hello reply
    // resumes it.
    std::set<std::string> ids;
    int32_t account = 0; // 0 until a login
    // Number of the latest numbered frame; the first one sent is 1.
    int32_t lastSent = 0;
    // Highest client number taken without a gap before it.
    int32_t lastReceived = 0;
    // Sent frames by number, held until a ping or a hello reply says the client has them.
    std::map<int32_t, Bytes> kept;
    // Null while the client is away; frames are still numbered and kept meanwhile.
    Connection* connection = nullptr;
    bool ended = false;
};

FakeGameRoom::FakeGameRoom(Settings settings) : _settings(std::move(settings)), _started(Clock::now())
{
    _nextMatchId = _settings.firstMatchId;
    _listener = ListenOnLoopback(_port, "the fake game room");
}

FakeGameRoom::~FakeGameRoom()
{
    for (auto& connection : _connections)
        if (connection->fd >= 0)
            close(connection->fd);
    close(_listener);
}

// Milliseconds since the room was built, plus 100000: after 2.5 seconds it is 102500.
int32_t FakeGameRoom::ServerTime() const
{
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - _started).count()) + 100000;
}

// ---------------------------------------------------------------------------------------------
// Sockets

void FakeGameRoom::Poll(int milliseconds)
{
    // The listener is entry 0 and connection i - 1 is entry i. This holds through the loop below
    // because Accept only appends and nothing is erased before the end.
    std::vector<pollfd> fds{{_listener, POLLIN, 0}};
    // A connection closed since the last erase has fd -1, which poll skips. POLLOUT is asked for
    // only with output waiting, otherwise poll would return at once on an idle socket.
    for (auto& connection : _connections)
        fds.push_back({connection->fd, short(POLLIN | (connection->out.empty() ? 0 : POLLOUT)), 0});
    int wait = milliseconds;
    const Clock::time_point now = Clock::now();
    // Shortens the wait to the nearest pending start: asked for 1000 ms with a match due in 300
    // ms, it waits 300. One already due gives 0.
    for (const Pending& pending : _pending) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pending.due - now).count();
        wait = std::min<int>(wait, int(std::max<long long>(0, left)));
    }
    if (poll(fds.data(), nfds_t(fds.size()), wait) > 0) {
        if (fds[0].revents & POLLIN)
            Accept();
        for (size_t i = 1; i < fds.size(); ++i) {
            Connection& connection = *_connections[i - 1];
            // Hang-ups and errors go through Read too, where recv reports them and the connection
            // is closed.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                Read(connection);
            // Read may just have closed this connection, and its fd with it.
            if (!connection.closed && (fds[i].revents & POLLOUT))
                Write(connection);
        }
    }
    // After the reading, so a search completed in this pass with no delay opens its match in the
    // same Poll.
    SendDue();
    // The one place where connections are destroyed; by now no handler is running that could still
    // refer to them.
    for (auto it = _connections.begin(); it != _connections.end();) {
        if ((*it)->closed)
            it = _connections.erase(it);
        else
            ++it;
    }
}

// Runs the room until the condition holds. The condition is tested before the clock, so one that
// is already true succeeds even with a limit of 0. `pump` lets a client in the same thread do its
// work between polls.
bool FakeGameRoom::WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump, int milliseconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (Clock::now() >= end)
            return false;
        if (pump)
            pump();
        Poll(2);
    }
    return true;
}

void FakeGameRoom::Accept()
{
    // Takes connections until accept4 fails, so the listener must not block.
    for (;;) {
        const int fd = accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Frames are small; without this they could be held back to be joined with later ones.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->helloId = "R" + std::to_string(_nextSession++);
        // Packet 1000 hands the client the id it later names to resume. If sending fails, the
        // connection is stored already closed and Poll removes it.
        SendRaw(*connection, MakeFrame(1000, 0, RecordBody().String(connection->helloId).GetBytes()));
        _connections.push_back(std::move(connection));
    }
}

// Closes the socket but leaves the session alive with its kept frames, ready to be resumed.
// Calling it twice changes nothing more.
void FakeGameRoom::Close(Connection& connection)
{
    if (connection.fd >= 0)
        close(connection.fd);
    connection.fd = -1;
    connection.closed = true;
    // Clears the link only if it still points here; a session that has moved to a newer connection
    // keeps that one.
    if (connection.session != nullptr && connection.session->connection == &connection)
        connection.session->connection = nullptr;
    connection.session = nullptr;
}

// Empties the socket into the buffer, then hands each whole frame to Take. A frame may arrive over
// several calls, and one call may bring several frames.
void FakeGameRoom::Read(Connection& connection)
{
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = recv(connection.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            connection.in.insert(connection.in.end(), chunk, chunk + got);
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Close(connection);
            return;
        }
        // Nothing more for now, or interrupted; in the second case the next poll reports the
        // remaining bytes again.
        break;
    }
    size_t offset = 0;
    // A frame starts with its type and its length, four bytes each, and the length counts these
    // eight bytes as well.
    while (!connection.closed && connection.in.size() - offset >= 8) {
        const int32_t length = IntAt(connection.in, offset + 4);
        // A length under 8 could not be right and 0 would keep the loop on the same spot for ever.
        // Negative values are caught by the first test, before the cast makes them huge.
        if (length < 8 || size_t(length) > kMostFrame) {
            Note("a client wrote a frame of length " + std::to_string(length) + "; closed");
            Close(connection);
            return;
        }
        // The rest has not come yet. With 20 bytes buffered and frames of 12 and 30, the first is
        // taken and 8 bytes stay for the next read.
        if (connection.in.size() - offset < size_t(length))
            break;
        const Bytes frame(connection.in.begin() + long(offset), connection.in.begin() + long(offset) + length);
        offset += size_t(length);
        Take(connection, frame);
    }
    // Taken frames are removed in one go, which spares moving the rest of the buffer for each
    // frame.
    if (!connection.closed)
        connection.in.erase(connection.in.begin(), connection.in.begin() + long(offset));
}

// Sends until the buffer is empty or the socket is full; in the second case Poll calls again when
// there is room.
void FakeGameRoom::Write(Connection& connection)
{
    while (!connection.out.empty() && connection.fd >= 0) {
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and end the
        // test process.
        const ssize_t sent = send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.out.erase(connection.out.begin(), connection.out.begin() + sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        Close(connection);
        return;
    }
}

// New bytes go behind those still waiting, so frames keep their order. The write may close the
// connection, after which its session pointer is null.
void FakeGameRoom::SendRaw(Connection& connection, const Bytes& bytes)
{
    if (connection.closed)
        return;
    connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
    Write(connection);
}

// Sends a frame the client must not miss. With the client away after frame 7, two calls produce 8
// and 9, which wait in `kept` until it returns.
void FakeGameRoom::SendSequenced(Session& session, int32_t type, const Bytes& body)
{
    if (session.ended)
        return;
    const Bytes frame = MakeFrame(type, ++session.lastSent, body);
    // Kept before sending, so a connection that breaks during the write loses nothing.
    session.kept[session.lastSent] = frame;
    if (session.connection != nullptr)
        SendRaw(*session.connection, frame);
}

// ---------------------------------------------------------------------------------------------
// Frames

void FakeGameRoom::Take(Connection& connection, const Bytes& frame)
{
    const int32_t type = IntAt(frame, 0);
    if (Unsequenced(type)) {
        FrameReader reader(frame, false);
        // A body shorter than its reader expects becomes a note, and the room goes on.
        try {
            if (type == 999)
                OnHelloReply(connection, reader);
            else if (type == 1010)
                OnPing(connection, reader);
            else if (connection.session != nullptr) {
                // A resync: the client lacks what follows its next expected number.
                const int32_t next = reader.Int();
                // The map is looked up once, so the loop survives a send that closes the
                // connection and clears its session pointer.
                for (const auto& [number, kept] : connection.session->kept)
                    if (number >= next)
                        SendRaw(connection, kept);
            }
        } catch (const std::out_of_range&) {
            Note("a client packet " + std::to_string(type) + " ended early");
        }
        return;
    }
    // Before the hello reply there is no session to count numbers in, so numbered packets are
    // dropped. Twelve bytes are the header and the number.
    Session* session = connection.session;
    if (session == nullptr || frame.size() < 12)
        return;
    const int32_t number = IntAt(frame, 8);
    if (number <= session->lastReceived)
        return; // sent again after a reconnect: already taken
    // With 4 taken and 7 arriving, the request names 5 and 8: the packet at hand is dropped here,
    // so it has to come again as well.
    if (number > session->lastReceived + 1) {
        // Something went missing: the client sends it again from its kept packets.
        SendRaw(connection, MakeFrame(1021, 0, RecordBody().Int(session->lastReceived + 1).Int(number + 1).GetBytes()));
        return;
    }
    // Counted before it is handled: a packet that ends early is not asked for again.
    session->lastReceived = number;
    const Bytes body(frame.begin() + 12, frame.end());
    // Read before the handler runs, so the login that sets the account does not itself reach the
    // afterPacket hook.
    const int32_t account = session->account;
    try {
        OnPacket(*session, type, body);
    } catch (const std::out_of_range&) {
        Note("a client packet " + std::to_string(type) + " ended early");
    }
    if (afterPacket && account != 0)
        afterPacket(account, type, body);
}

// Attaches a connection to its session. A client naming an id of a live session resumes it and the
// two sides exchange what the other lacks; otherwise a new session starts under this connection's
// id.
void FakeGameRoom::OnHelloReply(Connection& connection, FrameReader& reader)
{
    const int32_t count = reader.Int();
    std::vector<std::string> ids;
    for (int32_t i = 0; i < count && i < 64; ++i)
        ids.push_back(reader.String());
    const int32_t clientReceived = reader.Int();
    const int32_t clientSent = reader.Int();
    Session* resumed = nullptr;
    for (auto& session : _sessions)
        for (const std::string& id : ids)
            if (!session->ended && session->ids.count(id) && id != connection.helloId)
                resumed = session.get();
    if (resumed == nullptr) {
        auto session = std::make_unique<Session>();
        session->ids.insert(connection.helloId);
        session->connection = &connection;
        connection.session = session.get();
        _sessions.push_back(std::move(session));
        return;
    }
    // The client may be back before the room has noticed the loss of the old socket. It is closed
    // before the link below is changed, since Close clears the link it finds.
    if (resumed->connection != nullptr && resumed->connection != &connection)
        Close(*resumed->connection);
    resumed->ids.insert(connection.helloId);
    resumed->connection = &connection;
    connection.session = resumed;
    Note("session of " + std::to_string(resumed->account) + " resumed");
    // Frames the client confirms are forgotten and the others repeated in order: with 6 to 9 kept
    // and 7 confirmed, 8 and 9 are sent again.
    for (auto it = resumed->kept.begin(); it != resumed->kept.end();) {
        if (it->first <= clientReceived) {
            it = resumed->kept.erase(it);
            continue;
        }
        SendRaw(connection, it->second);
        ++it;
    }
    // The client has sent more than arrived here; 1021 asks for the missing numbers, as in Take.
    if (clientSent > resumed->lastReceived)
        SendRaw(connection,
                MakeFrame(1021, 0, RecordBody().Int(resumed->lastReceived + 1).Int(clientSent + 1).GetBytes()));
}

void FakeGameRoom::OnPing(Connection& connection, FrameReader& reader)
{
    const int counter = reader.Byte();
    const int32_t clientSent = reader.Int();
    const int32_t clientReceived = reader.Int();
    Session* session = connection.session;
    if (session != nullptr) {
        // upper_bound is the first number after the confirmed one, so the confirmed frame goes
        // too.
        session->kept.erase(session->kept.begin(), session->kept.upper_bound(clientReceived));
        if (clientSent > session->lastReceived)
            SendRaw(connection,
                    MakeFrame(1021, 0, RecordBody().Int(session->lastReceived + 1).Int(clientSent + 1).GetBytes()));
    }
    RecordBody pong;
    // A ping before the hello reply is answered as well, with zeros for both counts.
    pong.Byte(counter).Int(session ? session->lastReceived : 0).Int(session ? session->lastSent : 0).Int(ServerTime());
    SendRaw(connection, MakeFrame(1011, 0, pong.GetBytes()));
}

// ---------------------------------------------------------------------------------------------
// Packets of a session

void FakeGameRoom::OnPacket(Session& session, int32_t type, const Bytes& body)
{
    // Recorded before the hook below, so Received also shows packets a test takes for itself. A
    // first login is not recorded, as it has no account yet.
    if (session.account != 0)
        _received[session.account].emplace_back(type, body);
    // A hook that returns true has dealt with the packet, and the room does nothing with it.
    if (takePacket && session.account != 0 && takePacket(session.account, type, body))
        return;
    const Bytes frame = MakeFrame(type, 0, body);
    FrameReader reader(frame, false);
    switch (type) {
    case 1023: {
        char identity[40];
        // A fresh identity for each request; it is tied to an account only when a login uses it.
        // Its 36 characters fit the buffer.
        std::snprintf(identity, sizeof identity, "00000000-0000-4000-8000-%012d", _nextIdentity++);
        SendSequenced(session, 1024, RecordBody().String(identity).Bool(false).GetBytes());
        break;
    }
    case 1:
        OnLogin(session, reader);
        break;
    case 30: {
        RecordBody lobby;
        lobby.Byte(0).Int(0).Byte(int(_settings.offeredVariants.size()));
        for (int variant : _settings.offeredVariants)
            lobby.Byte(variant);
        lobby.Bool(false);
        SendSequenced(session, 31, lobby.GetBytes());
        break;
    }
    case 34:
        OnSearch(session, body);
        break;
    case 36:
        // Only a waiting search can be withdrawn. A pair already matched has left this list, and
        // its match still opens.
        _searching.erase(std::remove_if(_searching.begin(), _searching.end(),
                                        [&](const auto& entry) { return entry.first == session.account; }),
                         _searching.end());
        break;
    case 39:
        OnLeave(session, body);
        break;
    case 50:
        OnEvent(session, body);
        break;
    case 120:
        OnFriendly(session, body);
        break;
    case 122:
        OnFriendlyAnswer(session, body);
        break;
    case 62:
        OnJoinChat(session);
        break;
    case 60:
        OnChatLine(session, body);
        break;
    default:
        break;
    }
}

// Maps an identity to an account, the same one each time, makes this the account's only live
// session, and answers with the profile and friends.
void FakeGameRoom::OnLogin(Session& session, FrameReader& reader)
{
    reader.Int(); // login version
    reader.Int(); // pack list version
    const std::string identity = reader.String();
    int32_t id = 0;
    if (const auto it = _identities.find(identity); it != _identities.end()) {
        id = it->second;
    } else {
        // A new identity gets the first account in settings order that is no bot and is not held
        // by another identity.
        std::set<int32_t> taken;
        for (const auto& [known, account] : _identities)
            taken.insert(account);
        for (const Account& account : _settings.accounts)
            if (!account.bot && !taken.count(account.id)) {
                id = account.id;
                break;
            }
        if (id == 0) {
            // With all accounts held, a guest is added: 3 accounts in the list give id 903, and
            // the next guest gets 904.
            Account extra;
            extra.id = 900 + int32_t(_settings.accounts.size());
            extra.name = "Guest" + std::to_string(extra.id);
            _settings.accounts.push_back(extra);
            id = extra.id;
        }
        _identities[identity] = id;
    }
    // A new login ends any older session of the account.
    for (auto& other : _sessions)
        if (other.get() != &session && other->account == id && !other->ended) {
            // Marked ended as well as closed, so the older client cannot resume it by its ids.
            other->ended = true;
            if (other->connection != nullptr)
                Close(*other->connection);
        }
    session.account = id;
    ++_logins[id];
    const Account& me = *AccountById(id);
    RecordBody answer;
    answer.Int(1).Int(ServerTime()).Int(me.id).String(me.name).String("").Byte(me.colour).Byte(me.level);
    answer.Int(0).Int(1500).Int(me.money).Int(0).Bool(true);
    answer.Int(0);  // black list
    answer.Byte(0); // account value C
    // The count goes ahead of the entries. Each other account is a friend, bots and guests
    // included.
    int friends = 0;
    for (const Account& other : _settings.accounts)
        friends += other.id != id ? 1 : 0;
    answer.Int(friends);
    for (const Account& other : _settings.accounts)
        if (other.id != id)
            answer.Int(other.id).String(other.name).String("").Byte(other.colour).Int(0).Bool(false);
    answer.Int(3001).Int(2001).Int(1001).Byte(0);
    SendSequenced(session, 2, answer.GetBytes());
    Note("login of " + std::to_string(id));
    // A player signing in again during a match gets it back, whole.
    if (RoomTable* table = TableOf(id); table != nullptr && !table->Finished()) {
        SendSequenced(session, 38, table->Record(ServerTime()));
        Note("match " + std::to_string(table->Id()) + " sent again to " + std::to_string(id));
    }
}

// Queues an account and pairs the first two waiting. Searching again while waiting adds no second
// entry, and the first bet index stays.
void FakeGameRoom::Search(int32_t account, int betIndex, const std::vector<int>& variants)
{
    if (std::none_of(_searching.begin(), _searching.end(), [&](const auto& entry) { return entry.first == account; }))
        _searching.emplace_back(account, betIndex);
    if (_searching.size() < 2)
        return;
    // Seated by account, whichever asked first: a run of two programs does not depend on which
    // was quicker to search.
    const bool inOrder = _searching[0].first < _searching[1].first;
    const int32_t a = _searching[inOrder ? 0 : 1].first;
    const int aBet = _searching[inOrder ? 0 : 1].second;
    const int32_t b = _searching[inOrder ? 1 : 0].first;
    _searching.erase(_searching.begin(), _searching.begin() + 2);
    // The stake is that of the player seated first. An index outside the table is clamped: 9
    // becomes 4, a stake of 1000.
    const int stake = kQuickBets[std::clamp(aBet, 0, 4)];
    for (int32_t player : {a, b})
        if (Session* session = SessionOf(player))
            SendSequenced(*session, 40, RecordBody().Int(stake).GetBytes());
    int variant = variants.empty() ? 1 : variants.front();
    if (variant < 0 || variant > 6)
        variant = 1;
    const int length = _settings.matchLength;
    // The task holds account ids and not pointers, because the account list may grow and sessions
    // may change before SendDue runs it.
    _pending.push_back({Clock::now() + std::chrono::milliseconds(_settings.foundDelayMs), [this, a, b, variant, length,
                                                                                             stake] {
                            RoomTable* table = NewTable(*AccountById(a), *AccountById(b), variant, length,
                                                        _settings.gameKind, stake);
                            OpenMatch(*table);
                        }});
}

void FakeGameRoom::OnSearch(Session& session, const Bytes& body)
{
    const Bytes frame = MakeFrame(34, 0, body);
    FrameReader reader(frame, false);
    const int betIndex = reader.Byte();
    const int count = reader.Byte();
    std::vector<int> variants;
    for (int i = 0; i < count; ++i)
        variants.push_back(reader.Byte());
    RecordBody state;
    state.Int(0).Int(_settings.timeLimit).Int(_settings.expectedWait).Byte(betIndex).Byte(count);
    for (int variant : variants)
        state.Byte(variant);
    // Sent before Search, which may complete a pair and send packet 40 at once; the client sees
    // its search confirmed first.
    SendSequenced(session, 35, state.GetBytes());
    Search(session.account, betIndex, variants);
}

// Opens a match without any search, at a stake of 100. The players need not be signed in, but an
// unknown account gives null.
const RoomTable* FakeGameRoom::StartMatch(int32_t a, int32_t b, int variant, int length)
{
    const Account* first = AccountById(a);
    const Account* second = AccountById(b);
    if (first == nullptr || second == nullptr)
        return nullptr;
    RoomTable* table = NewTable(*first, *second, variant, length, _settings.gameKind, kQuickBets[2]);
    OpenMatch(*table);
    return table;
}

const RoomTable* FakeGameRoom::StartTournamentMatch(int32_t a, int32_t b, int variant, int length,
                                                   const std::string& tournament, int round, int rounds)
{
    const Account* first = AccountById(a);
    const Account* second = AccountById(b);
    if (first == nullptr || second == nullptr)
        return nullptr;
    // Kind 2 with the tournament's own fields; the stake stays at the RoomTable default.
    RoomTable::Settings settings;
    settings.variant = variant;
    settings.length = length;
    settings.kind = 2;
    settings.tournament = tournament;
    settings.round = round;
    settings.rounds = rounds;
    RoomTable* table = NewTable(*first, *second, settings);
    OpenMatch(*table);
    return table;
}

RoomTable* FakeGameRoom::NewTable(const Account& a, const Account& b, int variant, int length, int kind, int stake)
{
    RoomTable::Settings settings;
    settings.variant = variant;
    settings.length = length;
    settings.kind = kind;
    settings.stake = stake;
    return NewTable(a, b, settings);
}

RoomTable* FakeGameRoom::NewTable(const Account& a, const Account& b, RoomTable::Settings settings)
{
    // Match id and seed are set here, whatever the caller passed. Seeds count up with the tables,
    // so matches differ while a repeated run gets the same ones: seed 7 with two tables gives 9.
    settings.matchId = _nextMatchId++;
    settings.seed = _settings.seed + uint32_t(_tables.size());
    const auto seat = [](const Account& account) {
        RoomTable::Seat seat;
        seat.id = account.id;
        seat.name = account.name;
        seat.level = account.level;
        seat.colour = account.colour;
        seat.bot = account.bot;
        return seat;
    };
    // Tables are held by pointer and stay in the list, so pointers given out remain good as it
    // grows, and MatchById finds old matches too.
    _tables.push_back(std::make_unique<RoomTable>(settings, seat(a), seat(b)));
    RoomTable* table = _tables.back().get();
    // From now on events from either player go to this table, even if an earlier one was
    // unfinished.
    _current[a.id] = table;
    _current[b.id] = table;
    Note("match " + std::to_string(settings.matchId) + " of " + a.name + " and " + b.name);
    return table;
}

void FakeGameRoom::OpenMatch(RoomTable& table)
{
    // The match record goes out before the table opens, so no event reaches a client that does not
    // know the match yet.
    for (int seat = 0; seat < 2; ++seat)
        if (Session* session = SessionOf(table.GetSeat(seat).id))
            SendSequenced(*session, 38, table.Record(ServerTime()));
    table.Open();
    Deliver(table);
}

// Sends each waiting event to the player in its seat. A disconnected player's session keeps them,
// while a seat without a live session, such as a bot's, gets none.
void FakeGameRoom::Deliver(RoomTable& table)
{
    for (const RoomTable::Outgoing& out : table.TakeOutbox())
        if (Session* session = SessionOf(table.GetSeat(out.seat).id))
            SendSequenced(*session, 51, out.body);
    // Deliver runs again after the end, for instance for revenge requests; the set lets the result
    // go out once per match.
    if (table.Finished() && !_reported.count(table.Id())) {
        _reported.insert(table.Id());
        SendStatistics(table);
        const _QNRound* last = table.GetRound();
        Note("match " + std::to_string(table.Id()) + " won by seat " + std::to_string(table.Winner()) + " " +
             std::to_string(table.Score(0)) + ":" + std::to_string(table.Score(1)) + " (reason " +
             std::to_string(last != nullptr ? last->GetFinishReason() : -1) + ", round " + std::to_string(table.Rounds()) +
             ", turn " + std::to_string(table.Turns()) + ")");
    }
}

void FakeGameRoom::SendStatistics(RoomTable& table)
{
    for (int seat = 0; seat < 2; ++seat) {
        Session* session = SessionOf(table.GetSeat(seat).id);
        if (session == nullptr)
            continue;
        const bool won = table.Winner() == seat;
        RecordBody figures;
        figures.Int(3);
        // Fixed figures that depend only on who won: 12.5 and 1512.5 for the winner, -12.5 and
        // 1487.5 for the loser.
        figures.Nested(0, RecordBody().Float(won ? 12.5f : -12.5f).Float(won ? 1512.5f : 1487.5f));
        figures.Nested(1, RecordBody().Int(0).Int(table.GetSeat(seat).level));
        figures.Nested(2, RecordBody().Int(won ? 3 : 1).Int(won ? 40 : 38));
        SendSequenced(*session, 53, figures.GetBytes());
    }
}

void FakeGameRoom::OnEvent(Session& session, const Bytes& body)
{
    TakeEvent(session.account, body);
}

// Asks for a revenge on behalf of an account, by the same path as an event from its client.
void FakeGameRoom::AskRevenge(int32_t account)
{
    const RoomTable* table = TableOf(account);
    if (table == nullptr)
        return;
    // An empty start event: match id, kind 2, time, side, no dice.
    TakeEvent(account, RecordBody().Int(table->Id()).Byte(2).Int(0).Byte(0).Byte(0).GetBytes());
}

void FakeGameRoom::TakeEvent(int32_t account, const Bytes& body)
{
    RoomTable* table = TableOf(account);
    if (table == nullptr) {
        Note("an event from " + std::to_string(account) + " without a match");
        return;
    }
    const int seat = table->SeatOf(account);
    // The event kind follows the four bytes of the match id, hence the size check.
    if (body.size() > 4 && body[4] == _QNGameEventKind::Finish && !table->Finished())
        Note("a finish from " + std::to_string(account) + " in match " + std::to_string(table->Id()));
    if (!table->FromPlayer(seat, body))
        Note("refused an event of " + std::to_string(account));
    Deliver(*table);
    if (!table->Finished())
        return;
    // A bot counts as having asked, so against one the player's request is enough.
    const bool both = (table->RevengeAsked(0) || table->GetSeat(0).bot) && (table->RevengeAsked(1) || table->GetSeat(1).bot);
    if (!both)
        return;
    const Account* a = AccountById(table->GetSeat(0).id);
    const Account* b = AccountById(table->GetSeat(1).id);
    // The reference stays good while NewTable adds a table, because the tables do not move. The
    // revenge gets a new id and seed but keeps variant, length, kind and stake.
    const RoomTable::Settings& old = table->GetSettings();
    RoomTable* revenge = NewTable(*a, *b, old.variant, old.length, old.kind, old.stake);
    Note("revenge of match " + std::to_string(old.matchId));
    OpenMatch(*revenge);
}

void FakeGameRoom::OnLeave(Session& session, const Bytes& body)
{
    if (body.size() < 4)
        return;
    const int32_t matchId = IntAt(body, 0);
    RoomTable* table = TableOf(session.account);
    Note("39 from " + std::to_string(session.account) + " for match " + std::to_string(matchId));
    // Only the account's current, unfinished match can be left; a late or repeated packet changes
    // nothing.
    if (table == nullptr || table->Id() != matchId || table->Finished())
        return;
    table->Leave(table->SeatOf(session.account));
    Deliver(*table);
}

void FakeGameRoom::OnFriendly(Session& session, const Bytes& body)
{
    TakeInvitation(session.account, body);
}

void FakeGameRoom::Invite(int32_t from, int32_t to, int variant, int length)
{
    TakeInvitation(from, RecordBody().Int(to).Bool(false).Byte(variant).Int(length).Byte(1).GetBytes());
}

void FakeGameRoom::TakeInvitation(int32_t from, const Bytes& body)
{
    const Bytes frame = MakeFrame(120, 0, body);
    FrameReader reader(frame, false);
    const int32_t friendId = reader.Int();
    // Friend id 0 withdraws the sender's invitation, and the invited player is told with packet
    // 125.
    if (friendId == 0) {
        for (auto it = _invitations.begin(); it != _invitations.end(); ++it) {
            if (it->second.inviter != from)
                continue;
            if (Session* invited = SessionOf(it->first))
                SendSequenced(*invited, 125, {});
            _invitations.erase(it);
            break;
        }
        return;
    }
    Invitation invitation;
    invitation.inviter = from;
    invitation.money = reader.Bool();
    invitation.variant = reader.Byte();
    invitation.length = reader.Int();
    // With money this byte is a bet index; without, it is a board and the stake is 0.
    const int stakeOrBoard = reader.Byte();
    invitation.stake = invitation.money ? kQuickBets[std::clamp(stakeOrBoard, 0, 4)] : 0;
    const Account* me = AccountById(from);
    const Account* invited = AccountById(friendId);
    if (me == nullptr || invited == nullptr)
        return;
    if (invited->bot) {
        // The room's own players always say yes.
        RoomTable* table = NewTable(*me, *invited, invitation.variant, invitation.length, invitation.money ? 1 : 0,
                                    invitation.stake);
        OpenMatch(*table);
        return;
    }
    // One invitation waits per invited player, and a newer one replaces it. It is stored even if
    // that player is not signed in, but only a live session is told.
    _invitations[friendId] = invitation;
    if (Session* session = SessionOf(friendId)) {
        RecordBody offer;
        offer.Int(from).String(me->name).Byte(invitation.variant).Int(invitation.length).Int(invitation.stake);
        SendSequenced(*session, 121, offer.GetBytes());
    }
}

void FakeGameRoom::OnFriendlyAnswer(Session& session, const Bytes& body)
{
    const Bytes frame = MakeFrame(122, 0, body);
    FrameReader reader(frame, false);
    const int32_t inviter = reader.Int();
    const bool accepted = reader.Bool();
    const auto it = _invitations.find(session.account);
    // The answer must name the inviter who is waiting, so an answer to a withdrawn or replaced
    // invitation is ignored.
    if (it == _invitations.end() || it->second.inviter != inviter)
        return;
    // Copied, because the erase destroys the stored one.
    const Invitation invitation = it->second;
    _invitations.erase(it);
    if (!accepted) {
        if (Session* inviting = SessionOf(inviter))
            SendSequenced(*inviting, 125, {});
        return;
    }
    RoomTable* table = NewTable(*AccountById(inviter), *AccountById(session.account), invitation.variant,
                                invitation.length, invitation.money ? 1 : 0, invitation.stake);
    OpenMatch(*table);
}

// Due tasks are moved out of the list first, so a task that adds a new one cannot upset the loop.
void FakeGameRoom::SendDue()
{
    const Clock::time_point now = Clock::now();
    std::vector<Pending> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& pending : due)
        pending.run();
}

// ---------------------------------------------------------------------------------------------
// Test hooks and look-ups

void FakeGameRoom::SendTo(int32_t account, int32_t type, const Bytes& body)
{
    if (Session* session = SessionOf(account))
        SendSequenced(*session, type, body);
}

void FakeGameRoom::SendManyTo(int32_t account, int32_t type, const std::vector<Bytes>& bodies)
{
    Session* session = SessionOf(account);
    if (session == nullptr)
        return;
    // The frames get numbers of their own but leave in one write, so the client may find them all
    // in a single read.
    Bytes block;
    for (const Bytes& body : bodies) {
        const Bytes frame = MakeFrame(type, ++session->lastSent, body);
        session->kept[session->lastSent] = frame;
        block.insert(block.end(), frame.begin(), frame.end());
    }
    if (session->connection != nullptr)
        SendRaw(*session->connection, block);
}

// Breaks the socket only. The session lives on, so this is how a test makes a client reconnect and
// resume.
void FakeGameRoom::DropConnection(int32_t account)
{
    Session* session = SessionOf(account);
    if (session != nullptr && session->connection != nullptr) {
        Note("dropped the connection of " + std::to_string(account));
        Close(*session->connection);
    }
}

void FakeGameRoom::EndSession(int32_t account)
{
    Session* session = SessionOf(account);
    if (session == nullptr)
        return;
    // Packet 8 goes out unnumbered and the socket stays open; what SendSequenced is given for this
    // session afterwards is dropped.
    if (session->connection != nullptr)
        SendRaw(*session->connection, MakeFrame(8, 0, RecordBody().Bool(false).GetBytes()));
    session->ended = true;
    session->kept.clear();
    Note("ended the session of " + std::to_string(account));
}

FakeGameRoom::Session* FakeGameRoom::SessionOf(int32_t account)
{
    for (auto& session : _sessions)
        if (session->account == account && !session->ended)
            return session.get();
    return nullptr;
}

const FakeGameRoom::Session* FakeGameRoom::SessionOf(int32_t account) const
{
    for (const auto& session : _sessions)
        if (session->account == account && !session->ended)
            return session.get();
    return nullptr;
}

// The pointer is good only until a login adds a guest, which may move the whole list.
const FakeGameRoom::Account* FakeGameRoom::AccountById(int32_t id) const
{
    for (const Account& account : _settings.accounts)
        if (account.id == id)
            return &account;
    return nullptr;
}

// The latest match of the account, finished or not; null if it has had none.
RoomTable* FakeGameRoom::TableOf(int32_t account)
{
    const auto it = _current.find(account);
    return it != _current.end() ? it->second : nullptr;
}

bool FakeGameRoom::SignedIn(int32_t account) const
{
    // Stays true while the connection is lost, as long as the session has not ended; Connected
    // also needs the socket.
    return SessionOf(account) != nullptr;
}

bool FakeGameRoom::Connected(int32_t account) const
{
    const Session* session = SessionOf(account);
    return session != nullptr && session->connection != nullptr;
}

const RoomTable* FakeGameRoom::MatchOf(int32_t account) const
{
    const auto it = _current.find(account);
    return it != _current.end() ? it->second : nullptr;
}

const RoomTable* FakeGameRoom::MatchById(int32_t matchId) const
{
    for (const auto& table : _tables)
        if (table->Id() == matchId)
            return table.get();
    return nullptr;
}

// The list grows as packets arrive, and the reference ends with ForgetReceived.
const std::vector<std::pair<int32_t, Bytes>>& FakeGameRoom::Received(int32_t account) const
{
    static const std::vector<std::pair<int32_t, Bytes>> kNone;
    const auto it = _received.find(account);
    return it != _received.end() ? it->second : kNone;
}

std::vector<Bytes> FakeGameRoom::ReceivedOfType(int32_t account, int32_t type) const
{
    std::vector<Bytes> bodies;
    for (const auto& [received, body] : Received(account))
        if (received == type)
            bodies.push_back(body);
    return bodies;
}

void FakeGameRoom::ForgetReceived(int32_t account)
{
    _received.erase(account);
}

// Counts login packets; a session resumed after a lost connection adds nothing.
int FakeGameRoom::Logins(int32_t account) const
{
    const auto it = _logins.find(account);
    return it != _logins.end() ? it->second : 0;
}

// ---------------------------------------------------------------------------------------------
// The chat room: one channel, whatever number a client asks for

namespace {

// Room events of packet 61: a member joined, a line, the members.
enum ChatOperation : int32_t
{
    kChatJoined = 0,
    kChatLine = 2,
    kChatMembers = 3,
};
// Lines a newcomer is shown, the latest.
constexpr size_t kChatLinesKept = 50;

void WriteMember(RecordBody& body, const FakeGameRoom::Account& account)
{
    body.Int(account.id).String(account.name).String("").Byte(account.colour).Byte(1);
}

} // namespace

void FakeGameRoom::OnJoinChat(Session& session)
{
    const Account* joining = AccountById(session.account);
    if (joining == nullptr)
        return;
    if (std::find(_chatMembers.begin(), _chatMembers.end(), session.account) == _chatMembers.end()) {
        RecordBody joined;
        joined.Int(kChatJoined);
        WriteMember(joined, *joining);
        // Announced before the newcomer is added: the others learn of it, while the newcomer finds
        // itself in the member list below.
        SendToChat(joined.GetBytes());
        _chatMembers.push_back(session.account);
        Note(joining->name + " joined the chat room");
    }
    // The members, then the latest lines, in one packet.
    RecordBody events;
    // The member list is one event and each line another: 3 lines make a count of 4.
    events.Int(int32_t(1 + _chatLines.size())).Int(kChatMembers).Int(int32_t(_chatMembers.size()));
    for (int32_t member : _chatMembers)
        WriteMember(events, *AccountById(member));
    for (const Bytes& line : _chatLines)
        events.Raw(line);
    SendSequenced(session, 61, events.GetBytes());
}

void FakeGameRoom::OnChatLine(Session& session, const Bytes& body)
{
    if (std::find(_chatMembers.begin(), _chatMembers.end(), session.account) == _chatMembers.end()) {
        Note("a chat line of " + std::to_string(session.account) + ", who has not joined; dropped");
        return;
    }
    const Bytes frame = MakeFrame(60, 0, body);
    FrameReader reader(frame, false);
    const std::string text = reader.String();
    // A time set in the settings makes the packets repeatable; 0 means the current time in
    // seconds.
    const int64_t time = _settings.chatLineTime != 0 ? _settings.chatLineTime : int64_t(std::time(nullptr));
    RecordBody line;
    line.Int(kChatLine).Int(session.account).String(text).Long(time);
    // Stored as finished event bytes, so OnJoinChat can append them unchanged.
    _chatLines.push_back(line.GetBytes());
    if (_chatLines.size() > kChatLinesKept)
        _chatLines.erase(_chatLines.begin());
    SendToChat(line.GetBytes());
    Note("chat line of " + std::to_string(session.account) + ": " + text);
}

void FakeGameRoom::SendToChat(const Bytes& event)
{
    // The same layout as the packet for a newcomer, with a count of one event. The author of a
    // line gets it back too, and members without a live session are passed over.
    const Bytes body = RecordBody().Int(1).Raw(event).GetBytes();
    for (int32_t member : _chatMembers)
        if (Session* session = SessionOf(member))
            SendSequenced(*session, 61, body);
}
