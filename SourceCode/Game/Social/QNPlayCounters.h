#pragma once

#include <cstdint>
#include <memory>

class _QNNetworkPacket;
class _QNPacket;

// The play counters of one kind of offline game: whole minutes played, games started and the wins
// of each side. Against the computer side 0 is the person (side-1 wins are the person's losses); on
// one device side 0 is the blue player.
class _QNPlayCounters
{
public:
    static constexpr int32_t kRecordType = 1;

    void AddGame() { ++_started; }
    void AddWin() { ++_side0Wins; }
    void AddLoss() { ++_side1Wins; }
    // Whole minutes only: the remainder of a game is dropped, not carried to the next one.
    void AddPlayTime(int32_t seconds);

    // A readable nested record image of type 1 with the four values.
    std::unique_ptr<_QNNetworkPacket> Write() const;
    // Null leaves the counters as they are; a short record reads 0 for what it lacks.
    void Read(std::unique_ptr<_QNPacket> record);

    int32_t _minutes = 0;
    int32_t _started = 0;
    int32_t _side0Wins = 0;
    int32_t _side1Wins = 0;
};
