#pragma once
// One tournament and one weekly challenge run in a FakeGameRoom for its players: the lobby state
// lists the tournament (registration open) and the challenge; registrations (100) go out as lobby
// updates (33) to everybody, and once all players are in the tournament starts paired; when every
// player asked for his game (102) the room opens their one-point tournament game (round 1 of 1),
// and its end finishes the tournament with the winner and the reward. Its information (104) answers with the round's game,
// a replay once it is over. The challenge takes registrations (190), answers the standings (192)
// and keeps each player's balance and wins, which the weekly games it sees end change.
// Install Take as the room's takePacket and call Poll after each of the room's.

#include "FakeGameRoom.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TournamentDesk
{
public:
    struct Settings
    {
        int32_t tournamentId = 42;
        std::string tournamentKey = "TournamentNameDaily";
        int32_t fee = 100;
        int32_t reward = 180;
        int32_t secondsToStart = 3600;
        int32_t challengeId = 31;
        std::string challengeName = "Spring week";
        int32_t challengeFee = 50;
        int32_t startingBalance = 100;
        // What a weekly game moves from the loser's balance to the winner's.
        int32_t weeklyStake = 20;
        int32_t winsNeeded = 5;
        int variant = 1;
    };

    // The players are the room's accounts, the first the tournament's seat 0.
    TournamentDesk(FakeGameRoom& room, std::vector<FakeGameRoom::Account> players, Settings settings);
    TournamentDesk(FakeGameRoom& room, std::vector<FakeGameRoom::Account> players)
        : TournamentDesk(room, std::move(players), Settings{})
    {
    }

    // The room's takePacket.
    bool Take(int32_t account, int32_t type, const Bytes& body);
    // Looks at the room's matches: the tournament's and the weekly games that ended.
    void Poll();

    bool Registered(int32_t account) const { return _registered.count(account) != 0; }
    bool Started() const { return _started; }
    bool Finished() const { return _finished; }
    int32_t TournamentMatch() const { return _match; }
    int32_t Winner() const { return _winner; }
    bool InChallenge(int32_t account) const { return _challenge.count(account) != 0; }
    int32_t Balance(int32_t account) const;
    int32_t Wins(int32_t account) const;
    int WeeklyGamesEnded() const { return int(_weeklyCounted.size()); }

private:
    struct Entry
    {
        int32_t balance = 0;
        int32_t wins = 0;
    };

    RecordBody Tournament() const;
    RecordBody Challenge(int32_t account) const;
    void SendLobbyState(int32_t account);
    void SendUpdate();
    void SendInformation(int32_t account);
    void SendStandings(int32_t account);
    const FakeGameRoom::Account* Player(int32_t account) const;

    FakeGameRoom& _room;
    std::vector<FakeGameRoom::Account> _players;
    Settings _settings;
    std::set<int32_t> _registered;
    std::set<int32_t> _asked;
    bool _started = false;
    bool _finished = false;
    int32_t _match = 0;
    int32_t _winner = 0;
    std::map<int32_t, Entry> _challenge;
    std::set<int32_t> _weeklySearch;         // players whose search is a weekly game's
    std::set<int32_t> _weeklyMatches;        // matches that are weekly games
    std::set<int32_t> _weeklyCounted;        // ended weekly games already counted
};
