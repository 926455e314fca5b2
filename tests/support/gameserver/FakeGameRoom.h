#pragma once
// A game server for two (or more) clients at once, on 127.0.0.1 only: it says hello, hands out
// device identities, logs each device in as an account of its own, answers pings, keeps each
// session's packets until they are acknowledged (a client that reconnects gets what it missed),
// answers the lobby, pairs two quick-game searches (35 to each, 40, then 38 naming both), passes
// friendly invitations on (120 -> 121 to the friend, 122 -> 38), keeps one chat room (62 joins it:
// 61 with the members and the latest lines; each line 60 goes to every member as 61), and keeps each match in a
// RoomTable: every packet 50 goes to the other player as 51 with the sender's side, and the room
// rolls each round's opening, every new turn's dice and the finishes from its seed.
// Nothing runs on a thread of its own: the owner pumps it with Poll, so a test's engine and the
// room never run at once.

#include "FakeGameServer.h"
#include "RoomTable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class FakeGameRoom
{
public:
    struct Account
    {
        int32_t id = 0;
        std::string name;
        int colour = 0;
        int level = 1;
        int money = 5000;
        bool bot = false; // played by the room; never logs in
    };

    struct Settings
    {
        uint32_t seed = 1;
        // Accounts in the order devices first log in; a bot account waits for a search of its own.
        std::vector<Account> accounts = {{501, "Ann", 1, 3}, {502, "Bob", 2, 4}};
        std::vector<int> offeredVariants = {1};
        int matchLength = 3;
        int gameKind = 1; // money
        int timeLimit = 90;
        int expectedWait = 45000;
        // Between packet 40 and packet 38 of a quick game, in real time.
        int foundDelayMs = 300;
        int32_t firstMatchId = 7001;
        // The date of every chat room line (seconds since 1970); 0 dates them now.
        int64_t chatLineTime = 0;
    };

    explicit FakeGameRoom(Settings settings);
    FakeGameRoom() : FakeGameRoom(Settings{}) {}
    ~FakeGameRoom();
    FakeGameRoom(const FakeGameRoom&) = delete;
    FakeGameRoom& operator=(const FakeGameRoom&) = delete;

    int Port() const { return _port; }
    // The server's clock in ms, as logins and pongs tell it.
    int32_t ServerTime() const;

    // Accepts, reads and answers what arrived, and sends what is due, waiting at most the time.
    void Poll(int milliseconds);
    // Polls (running pump in between) until the condition holds; false when the time ran out.
    bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump, int milliseconds = 5000);

    // The account's session, by account id: whether it is signed in and connected.
    bool SignedIn(int32_t account) const;
    bool Connected(int32_t account) const;
    // The account's match (its last one), or null.
    const RoomTable* MatchOf(int32_t account) const;
    const RoomTable* MatchById(int32_t matchId) const;
    int MatchCount() const { return int(_tables.size()); }

    // Packets a client sent, by account: each (type, body) in order of arrival.
    const std::vector<std::pair<int32_t, Bytes>>& Received(int32_t account) const;
    std::vector<Bytes> ReceivedOfType(int32_t account, int32_t type) const;
    size_t Count(int32_t account, int32_t type) const { return ReceivedOfType(account, type).size(); }
    void ForgetReceived(int32_t account);
    // The accounts in the chat room (each joined with its packet 62), in order of joining.
    const std::vector<int32_t>& ChatMembers() const { return _chatMembers; }
    // Logins so far, by account.
    int Logins(int32_t account) const;
    // What the room did, one line each.
    const std::vector<std::string>& Log() const { return _log; }

    // A sequenced packet to the account's session (kept for a reconnect like every other).
    void SendTo(int32_t account, int32_t type, const Bytes& body);
    // Many at once, numbered in order and written as one block.
    void SendManyTo(int32_t account, int32_t type, const std::vector<Bytes>& bodies);
    // Closes the account's connection; the session stays for the client's reconnect.
    void DropConnection(int32_t account);
    // Ends the account's session from the server's side (packet 8 with false): the client has to log in again.
    void EndSession(int32_t account);
    // The account searches for a quick game as a client's packet 34 would (bots use it).
    void Search(int32_t account, int betIndex, const std::vector<int>& variants);
    // An account invites another to a friendly match, as its packet 120 would (bots use it).
    void Invite(int32_t from, int32_t to, int variant, int length);
    // A bot account asks for a revenge match, as a player's start event after the end would.
    void AskRevenge(int32_t account);
    // A match between two accounts at once, as a quick game pairs them.
    const RoomTable* StartMatch(int32_t a, int32_t b, int variant, int length);
    // A tournament's game between two accounts at once: game kind 2, naming the tournament's key
    // and the round of its rounds, as the server opens a round's games.
    const RoomTable* StartTournamentMatch(int32_t a, int32_t b, int variant, int length, const std::string& tournament,
                                          int round, int rounds);

    // Runs after each client packet the room has taken (account, type, body): a test's own turns
    // of the story, such as dropping a connection at a given point of a match.
    std::function<void(int32_t account, int32_t type, const Bytes& body)> afterPacket;
    // Sees each client packet of a signed-in account before the room does (account, type, body);
    // true when it answered the packet itself (a script of tournaments or challenges, say), and the
    // room leaves it alone.
    std::function<bool(int32_t account, int32_t type, const Bytes& body)> takePacket;

private:
    struct Session;
    struct Connection;

    void Accept();
    void Read(Connection& connection);
    void Write(Connection& connection);
    void Close(Connection& connection);
    void Take(Connection& connection, const Bytes& frame);
    void OnHelloReply(Connection& connection, FrameReader& reader);
    void OnPing(Connection& connection, FrameReader& reader);
    void OnPacket(Session& session, int32_t type, const Bytes& body);
    void OnLogin(Session& session, FrameReader& reader);
    void OnSearch(Session& session, const Bytes& body);
    void OnFriendly(Session& session, const Bytes& body);
    void TakeInvitation(int32_t from, const Bytes& body);
    void OnFriendlyAnswer(Session& session, const Bytes& body);
    void OnEvent(Session& session, const Bytes& body);
    void TakeEvent(int32_t account, const Bytes& body);
    void OnLeave(Session& session, const Bytes& body);
    void OnJoinChat(Session& session);
    void OnChatLine(Session& session, const Bytes& body);
    void SendToChat(const Bytes& event);
    void SendDue();
    void Deliver(RoomTable& table);
    void OpenMatch(RoomTable& table);
    void SendStatistics(RoomTable& table);

    RoomTable* NewTable(const Account& a, const Account& b, int variant, int length, int kind, int stake);
    // The table of the game the settings describe; its id and seed are the room's.
    RoomTable* NewTable(const Account& a, const Account& b, RoomTable::Settings settings);
    RoomTable* TableOf(int32_t account);
    Session* SessionOf(int32_t account);
    const Session* SessionOf(int32_t account) const;
    const Account* AccountById(int32_t id) const;
    void SendRaw(Connection& connection, const Bytes& bytes);
    void SendSequenced(Session& session, int32_t type, const Bytes& body);
    void Note(const std::string& line) { _log.push_back(line); }

    Settings _settings;
    int _listener = -1;
    int _port = 0;
    std::chrono::steady_clock::time_point _started;
    std::vector<std::unique_ptr<Connection>> _connections;
    std::vector<std::unique_ptr<Session>> _sessions;
    std::map<std::string, int32_t> _identities; // device identity -> account id
    std::map<int32_t, int> _logins;
    std::map<int32_t, std::vector<std::pair<int32_t, Bytes>>> _received;
    std::vector<std::unique_ptr<RoomTable>> _tables;
    std::map<int32_t, RoomTable*> _current; // account -> its match
    std::vector<std::pair<int32_t, int>> _searching; // account, bet index
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::function<void()> run;
    };
    std::vector<Pending> _pending;
    struct Invitation
    {
        int32_t inviter = 0;
        int variant = 1;
        int length = 1;
        bool money = false;
        int stake = 0;
    };
    std::map<int32_t, Invitation> _invitations; // by the invited account
    std::set<int32_t> _reported;                // matches whose statistics went out
    std::vector<int32_t> _chatMembers;
    std::vector<Bytes> _chatLines; // each a line's room event, the latest last
    std::vector<std::string> _log;
    int _nextSession = 1;
    int32_t _nextMatchId = 0;
    int _nextIdentity = 1;
};
