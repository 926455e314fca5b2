#pragma once

#include "QNBaseUnit.h"

#include <cstdint>
#include <string>
#include <vector>

// One tournament the server announces: the unit id is the tournament id, the kind 4. The record
// owns its texts and lists; the lobby rows only point at it.
class _QNTournament : public _QNBaseUnit
{
public:
    static constexpr int64_t kUnitKind = 4;

    _QNTournament() { SetKind(kUnitKind); }

    // Each keeps a private copy; null or empty clears.
    void SetName(const char* text) { _name = text ? text : ""; }
    void SetWinnerName(const char* text) { _winnerName = text ? text : ""; }
    const std::string& GetName() const { return _name; }
    const std::string& GetWinnerName() const { return _winnerName; }

    void SetStartTime(float time) { _startTime = time; }
    void SetFee(int32_t fee) { _fee = fee; }
    void SetMaxPlayers(int32_t count) { _maxPlayers = count; }
    void SetFinalPlayers(int32_t count) { _finalPlayers = count; }
    void SetWinnerId(int32_t id) { _winnerId = id; }
    void SetRound(int32_t round) { _round = round; }
    void SetRounds(int32_t rounds) { _rounds = rounds; }
    void SetReward(int32_t reward) { _reward = reward; }
    void SetWinnerColor(int32_t color) { _winnerColor = color; }
    void SetType(int32_t type) { _type = type; }
    void SetFinished(bool on) { _finished = on; }
    void SetRoundPaused(bool on) { _roundPaused = on; }
    void SetStarted(bool on) { _started = on; }

    float GetStartTime() const { return _startTime; }
    int32_t GetFee() const { return _fee; }
    int32_t GetMaxPlayers() const { return _maxPlayers; }
    int32_t GetFinalPlayers() const { return _finalPlayers; }
    int32_t GetWinnerId() const { return _winnerId; }
    int32_t GetRound() const { return _round; }
    int32_t GetRounds() const { return _rounds; }
    int32_t GetReward() const { return _reward; }
    int32_t GetWinnerColor() const { return _winnerColor; }
    int32_t GetType() const { return _type; }
    bool IsFinished() const { return _finished; }
    bool IsRoundPaused() const { return _roundPaused; }
    bool IsStarted() const { return _started; }

    // The registered count is the number of ids kept.
    void AddRegistered(int32_t id) { _registered.push_back(id); }
    // 0 for an index outside the list.
    int32_t GetRegistered(int64_t index) const;
    int32_t GetRegisteredCount() const { return static_cast<int32_t>(_registered.size()); }
    void ClearRegistered() { _registered.clear(); }
    bool IsRegistered(int32_t id) const;

    // The players paired in the current round, two a game, flat.
    void AddPairPlayer(int32_t id) { _pairs.push_back(id); }
    int32_t GetPairPlayer(int64_t index) const;
    int32_t GetPairPlayerCount() const { return static_cast<int32_t>(_pairs.size()); }
    void ClearPairs() { _pairs.clear(); }
    bool IsInPairs(int32_t id) const;

private:
    std::string _name;
    float _startTime = 0.0f;  // game-clock second the countdown ends; 0 without one
    int32_t _fee = 0;
    int32_t _maxPlayers = 0;
    int32_t _finalPlayers = 0;
    int32_t _winnerId = 0;
    int32_t _round = 0;
    int32_t _rounds = 0;
    int32_t _reward = 0;
    int32_t _winnerColor = 0;
    int32_t _type = 0;
    std::string _winnerName;
    bool _finished = false;
    bool _roundPaused = false;
    bool _started = false;
    std::vector<int32_t> _registered;
    std::vector<int32_t> _pairs;
};
