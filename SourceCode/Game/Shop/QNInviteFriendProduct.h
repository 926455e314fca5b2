#pragma once

#include "QNStoreProduct.h"

// The free offer of coins for invited friends (server product id 14).
class _QNInviteFriendProduct : public _QNStoreProduct
{
public:
    // Its part of a store-data record; a null record does nothing.
    void ReadServerData(_QNPacket* record);

    int32_t _flagA = 0;         // stored, not used
    int32_t _friendReward = 0;  // coins per invited friend
    int32_t _flagB = 0;         // stored, not used
    int32_t _moneyWaiting = 0;  // coins ready to be taken
};
