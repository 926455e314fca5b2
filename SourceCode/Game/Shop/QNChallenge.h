#pragma once

#include "QNBaseUnit.h"

#include <cstdint>
#include <string>

class _QNPacket;

// A weekly challenge: the server runs one per variant; the player pays the fee to register, plays
// from a balance of his own for it and earns chests by winning. The three deadlines are seconds of
// the wall clock, made when the record is read.
class _QNChallenge : public _QNBaseUnit
{
public:
    // Reads the challenge record (a nested record of the lobby state and of packet 195) into this
    // one; the collapsed flag and the standings' numbers stay. False when the record ended early
    // (the fields missing read as zeros and empty texts).
    bool Read(_QNPacket& packet);
    // Before the challenge end and before the playing end.
    bool IsOpen() const;

    const std::string& GetName() const { return _name; }
    int32_t GetPicture() const { return _picture; }
    int32_t GetFee() const { return _fee; }
    int32_t GetVariant() const { return _variant; }
    int64_t GetChallengeEnd() const { return _challengeEnd; }
    int64_t GetRegistrationEnd() const { return _registrationEnd; }
    int64_t GetPlayingEnd() const { return _playingEnd; }
    int64_t GetStartTime() const { return _startTime; }
    int64_t GetEndTime() const { return _endTime; }
    bool IsRegistered() const { return _registered; }
    int32_t GetBalance() const { return _balance; }

    void SetVariant(int32_t variant) { _variant = variant; }
    void SetChallengeEnd(int64_t time) { _challengeEnd = time; }
    void SetRegistered(bool on) { _registered = on; }
    // A negative balance is kept as 0.
    void SetBalance(int32_t balance) { _balance = balance < 0 ? 0 : balance; }

    // The standings' numbers.
    int32_t _wins = 0;
    int32_t _winsNeeded = 0;
    int32_t _chestsClaimed = 0;
    int32_t _chestsAvailable = 0;
    // Only the compact face shows while collapsed.
    bool _collapsed = true;

private:
    std::string _name;
    int32_t _picture = 0;
    int32_t _fee = 0;
    int32_t _variant = 0;
    int64_t _challengeEnd = 0;
    int64_t _registrationEnd = 0;
    int64_t _playingEnd = 0;
    bool _registered = false;
    int32_t _balance = 0;
    int64_t _startTime = 0;
    int64_t _endTime = 0;
};
