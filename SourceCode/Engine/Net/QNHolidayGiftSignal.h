#pragma once

#include "QNBaseSignal.h"

// Signal 4: a holiday gift. While it is active the menu shows the lamp; the gift can be claimed
// (packet 216 with its id) only while it is available.
class _QNHolidayGiftSignal : public _QNBaseSignal
{
public:
    static constexpr int32_t kPacketClaim = 216;

    void Read(_QNPacket& record) override;

    int32_t GetGiftId() const { return _giftId; }
    bool IsGiftAvailable() const { return _giftAvailable; }

private:
    int32_t _giftId = 0;
    bool _giftAvailable = false;
};
