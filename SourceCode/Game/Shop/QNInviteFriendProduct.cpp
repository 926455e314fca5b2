/*
 * Reads the invite offer's four fields in record order, so the reads must not be swapped.
 */
#include "QNInviteFriendProduct.h"

#include "QNPacket.h"

void _QNInviteFriendProduct::ReadServerData(_QNPacket* record)
{
    if (record == nullptr)
        return;
    _flagA = record->ReadByte();
    _friendReward = record->ReadInt();
    _flagB = record->ReadByte();
    _moneyWaiting = record->ReadInt();
}
