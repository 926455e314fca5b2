#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class _QNNetworkPacket;

// The figures of one match, collected while it is played and handed to the statistics store at its
// end as a version-7 record. Per-side values are indexed by side 0 and 1. Absent texts are empty.
class _QNMatchStatistics
{
public:
    static constexpr int kVersion = 7;
    static constexpr float kNoRoundTime = 2147483648.0f;

    void Begin(int matchId, int gameKind, int variant, int matchLength, int64_t seed);
    void Begin(int matchId, int gameKind, int variant, int matchLength, int64_t seed, float now);
    void NewRound();
    void NewRound(float now);
    void End();
    void End(float now);
    // Measures the round running since roundStartTime into the shortest and longest round;
    // returns its length, or 0 when no round has started.
    float UpdateRoundTimes();
    float UpdateRoundTimes(float now);

    // Dice outside 1..6 are kept in the throw list but counted nowhere.
    void RecordThrow(int die1, int die2, int side);
    void AddThrowValue(int value) { _throwList.push_back(value); }
    void AddMoves(int side, int n);
    void AddHits(int side, int n);
    void AddBlockedTurn(int side);
    void AddUnplayedPips(int side, int n);

    void SetScore(int side, int n);
    // Null or empty clears.
    void SetName(int index, const char* text);
    void SetResultName(const char* text) { _resultName = text ? text : ""; }
    void SetLastRoundWinner(int side) { _lastRoundWinner = side; }

    // Rows of 10 values (phones) or 20 (tablets) under a throw-number label; null for no throws.
    // Built once: later throws do not change it.
    const char* GetThrowsText();

    std::unique_ptr<_QNNetworkPacket> Write() const;
    // Reads a record written by any version 1..7; fields older versions lack keep their values.
    void Read(std::unique_ptr<_QNNetworkPacket> record);

    int _matchId = 0;
    int _gameKind = 0;
    int _variant = 0;
    float _startTime = 0;
    float _endTime = 0;
    float _roundStartTime = 0;
    std::string _resultName;
    float _duration = 0;
    int _rounds = 0;
    float _minRoundTime = kNoRoundTime;
    float _maxRoundTime = 0;
    int _movesMade[2] = {};
    int _hits[2] = {};
    int _scores[2] = {};
    int _matchLength = 0;
    std::string _names[2];
    int _throws[2] = {};
    int _pipsThrown[2] = {};
    int _blockedTurns[2] = {};
    int _unplayedPips[2] = {};
    int _faceCounts[6][2] = {};
    int _doubleCounts[6][2] = {};
    float _ratingChange = 0;
    float _ratingAfter = 0;
    int _pointsChange = 0;
    int _pointsAfter = 0;
    int _levelChange = 0;
    int _levelBefore = 0;
    int64_t _seed = 0;
    std::vector<int> _throwList;
    std::string _throwsText;
    int _lastRoundWinner = 2;
};
