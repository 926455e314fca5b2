/*
 * Reads the video offer's reward, waiting coins and next time, and allows a video once that time
 * is reached and no coins wait.
 */
#include "QNRewardVideoProduct.h"

#include "QNFormat.h"
#include "QNPacket.h"

void _QNRewardVideoProduct::ReadServerData(_QNPacket* record)
{
    if (record == nullptr)
        return;
    _videoReward = record->ReadInt();
    _moneyWaiting = record->ReadInt();
    _nextVideoTime = record->ReadLong();
}

bool _QNRewardVideoProduct::IsVideoAvailable() const
{
    return IsVideoAvailableAt(CurrentTime());
}

bool _QNRewardVideoProduct::IsVideoAvailableAt(int64_t now) const
{
    return _moneyWaiting == 0 && _nextVideoTime <= now;
}
