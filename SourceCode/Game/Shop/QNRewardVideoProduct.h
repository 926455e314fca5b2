#pragma once

#include "QNStoreProduct.h"

// The free offer of a rewarded video (server product id 12).
class _QNRewardVideoProduct : public _QNStoreProduct
{
public:
    // Its part of a store-data record; a null record does nothing.
    void ReadServerData(_QNPacket* record);
    // No coins are waiting and the next video's time has come.
    bool IsVideoAvailable() const;
    bool IsVideoAvailableAt(int64_t now) const;

    int32_t _videoReward = 0;    // coins per watched video
    int32_t _moneyWaiting = 0;   // coins the server holds ready
    int64_t _nextVideoTime = 0;  // seconds since 1970
};
