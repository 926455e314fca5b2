#pragma once

#include "QNBaseSignal.h"

// Signal 0: the rewarded video and the free bonus money. It tells how many coins a watched video
// gives, how many the server holds ready to be taken and when the next free bonus comes.
class _QNRewardVideoSignal : public _QNBaseSignal
{
public:
    void Read(_QNPacket& record) override;

    // Seconds until the next free bonus; zero or less: the bonus is ready.
    int64_t GetSecondsUntilBonus() const;
    int32_t GetVideoReward() const { return _videoReward; }
    int32_t GetMoneyReady() const { return _moneyReady; }
    int64_t GetNextBonusTime() const { return _nextBonusTime; }

private:
    int64_t _nextBonusTime = 0;
    int32_t _videoReward = 0;
    int32_t _moneyReady = 0;
};
