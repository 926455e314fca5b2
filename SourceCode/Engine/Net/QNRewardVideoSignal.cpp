#include "QNRewardVideoSignal.h"

#include "QNFormat.h"
#include "QNPacket.h"

#include <limits>

void _QNRewardVideoSignal::Read(_QNPacket& record)
{
    _endTime = record.ReadLong();
    _videoReward = record.ReadInt();
    _moneyReady = record.ReadInt();
    _nextBonusTime = record.ReadLong();
}

int64_t _QNRewardVideoSignal::GetSecondsUntilBonus() const
{
    // The time comes from the server: a far past must not overflow the difference.
    int64_t left = 0;
    if (__builtin_sub_overflow(_nextBonusTime, CurrentTime(), &left))
        return std::numeric_limits<int64_t>::min();
    return left;
}
