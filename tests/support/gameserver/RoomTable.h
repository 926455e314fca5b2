#pragma once
// One match of the fake game room, as a game server keeps it: the rules of its rounds followed
// event by event from both players (sides are the server's: player A is 0, B is 1), the room's own
// decisions (each round's opening, every new turn's dice, the finishes), the scores, and the
// history of every event in order, which a new login gets back inside a match record.
// A seat may be played by the room itself: it throws, plays as the computer opponent's Apprentice,
// ends its turns and accepts every double.

#include "FakeGameServer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class _QNBaseGameEvent;
class _QNDefaultAIPlayer;
class _QNEventQueue;
class _QNRandom;
class RoomRound;
class _QNRound;

class RoomTable
{
public:
    struct Seat
    {
        int32_t id = 0;
        std::string name;
        int level = 1;
        int colour = 0;
        bool bot = false;
    };

    // An event record (the body of packet 51) for the player of a seat.
    struct Outgoing
    {
        int seat = 0;
        Bytes body;
    };

    struct Settings
    {
        int32_t matchId = 0;
        int variant = 1;
        int length = 3;
        int kind = 0;  // the match record's game kind: 1 money, 2 tournament, 0 other
        int stake = 0; // money matches
        // Tournament games: the tournament's name key, the round and the number of rounds.
        std::string tournament;
        int round = 0;
        int rounds = 0;
        uint32_t seed = 1;
    };

    RoomTable(const Settings& settings, const Seat& a, const Seat& b);
    ~RoomTable();
    RoomTable(const RoomTable&) = delete;
    RoomTable& operator=(const RoomTable&) = delete;

    // The first round's opening roll.
    void Open();
    // The body of a player's packet 50 from `seat`: checked against the rules; what the other seat
    // (and, for the room's answers, both) must get leaves through TakeOutbox. False when refused.
    bool FromPlayer(int seat, const Bytes& body);
    // The player of `seat` left the match (packet 39): the other wins it.
    void Leave(int seat);
    std::vector<Outgoing> TakeOutbox();

    // The match record (the body of packet 38) of the match as it stands: the players, and every
    // event so far. `serverTime` is the server's clock in ms; the record dates the match so that
    // a reader's clock stands just past the last event. A count of 0 or more replaces the event
    // count the record announces (the events stay as they are).
    Bytes Record(int32_t serverTime, int32_t count = -1) const;

    int32_t Id() const { return _settings.matchId; }
    const Settings& GetSettings() const { return _settings; }
    const Seat& GetSeat(int seat) const { return _seats[seat & 1]; }
    int SeatOf(int32_t accountId) const;
    bool Finished() const { return _finished; }
    int Winner() const { return _winner; }
    int Score(int seat) const { return _scores[seat & 1]; }
    int Rounds() const { return _rounds; }
    int Cube() const;
    int Turns() const { return _turns; }
    int Doubles() const { return _doubles; }
    // Revenge requests (a start event after the end), by seat.
    bool RevengeAsked(int seat) const { return _revenge[seat & 1]; }
    // The position in storage numbering: "a0,a1,..,a23|b0,..,b23|bar a,b|off a,b".
    std::string Position() const;
    // The position after each turn that ended, in order.
    const std::vector<std::string>& TurnPositions() const { return _turnPositions; }
    // Events the rules refused, with why.
    const std::vector<std::string>& Refusals() const { return _refusals; }
    const std::vector<Bytes>& History() const { return _history; }
    // The rules as the room follows them: the current round (after the match, its last).
    const _QNRound* GetRound() const;

private:
    // A player's event: applied to the rules, then kept and sent to the other seat; false (and
    // nothing sent) when the rules refuse it.
    bool Play(std::unique_ptr<_QNBaseGameEvent> event, int from);
    bool Apply(_QNBaseGameEvent& event);
    // The room's own events the rules queued, in order.
    void Drain();
    void AfterRound();
    void NewRound();
    void PlayBots();
    bool PlayBot(int seat);
    Bytes Encode(const _QNBaseGameEvent& event) const;

    Settings _settings;
    Seat _seats[2];
    std::unique_ptr<_QNRandom> _random;
    std::unique_ptr<_QNEventQueue> _queue;
    std::unique_ptr<RoomRound> _round;
    std::unique_ptr<_QNDefaultAIPlayer> _chooser;
    std::vector<Outgoing> _outbox;
    std::vector<Bytes> _history;
    std::vector<std::string> _refusals;
    std::vector<std::string> _turnPositions;
    float _lastTime = 0.0f;
    int _scores[2] = {0, 0};
    int _rounds = 0;
    int _turns = 0;
    int _doubles = 0;
    bool _finished = false;
    int _winner = -1;
    bool _revenge[2] = {false, false};
};

// The match record (the body of packet 38) of a new match between two players, without events,
// begun at the server time (ms).
Bytes NewMatchRecord(int32_t matchId, int32_t playerA, int32_t playerB, int32_t serverTime, int variant = 1,
                     int length = 3);
// The record of a whole match the room played against itself, from the first opening to the finish.
Bytes PlayedMatchRecord(int32_t matchId, int32_t playerA, int32_t playerB, int32_t serverTime, int length,
                        uint32_t seed);
