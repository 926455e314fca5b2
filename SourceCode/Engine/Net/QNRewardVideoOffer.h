#pragma once

#include <cstdint>

// What the not-enough-money offer reads of server signal 0 (the reward video): the class that
// reads that signal also answers these.
class _QNRewardVideoOffer
{
public:
    virtual ~_QNRewardVideoOffer() = default;
    // Seconds until the next video may be watched; zero or less: now.
    virtual int64_t GetSecondsUntilBonus() const = 0;
    // Coins a watched video gives.
    virtual int32_t GetVideoReward() const = 0;
};
