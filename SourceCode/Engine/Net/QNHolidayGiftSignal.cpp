/*
 * Reads the end time, gift id and availability in wire order.
 */
#include "QNHolidayGiftSignal.h"

#include "QNPacket.h"

void _QNHolidayGiftSignal::Read(_QNPacket& record)
{
    _endTime = record.ReadLong();
    _giftId = record.ReadInt();
    _giftAvailable = record.ReadBool();
}
