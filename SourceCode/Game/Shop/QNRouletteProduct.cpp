/*
 * Reads the roulette offer: fixed fields first, then a nested record with three extra values and
 * the sector list.
 */
#include "QNRouletteProduct.h"

#include "QNNetworkPacket.h"

#include <memory>

namespace {

constexpr uint64_t kSectorSize = 7;  // Byte, Int, Byte, Byte

}  // namespace

void _QNRouletteProduct::ReadServerData(_QNPacket* record)
{
    if (record == nullptr)
        return;
    _stamp = record->ReadLong();
    _rouletteMode = record->ReadByte();
    _counterA = record->ReadInt();
    _counterB = record->ReadInt();
    _counterC = record->ReadInt();
    for (int32_t& value : _values)
        value = record->ReadByte();
    // Cleared before the nested record is read, so a record without one leaves no old sectors.
    _sectors.clear();
    // The nested record carries its own header: its body starts behind it.
    std::unique_ptr<_QNPacket> nested(record->ReadPacket());
    if (!nested)
        return;
    _QNNetworkPacket body(nested->GetContentData(), nested->GetContentSize());
    for (int32_t& value : _extra)
        value = body.ReadByte();
    const int32_t count = body.ReadByte();
    // Stops at the announced count or when less than a whole sector is left: 10 announced with 20
    // bytes left give 2 sectors.
    for (int32_t i = 0; i < count && body.GetRemaining() >= kSectorSize; ++i) {
        Sector sector;
        sector.a = body.ReadByte();
        sector.amount = body.ReadInt();
        sector.c = body.ReadByte();
        sector.d = body.ReadByte();
        _sectors.push_back(sector);
    }
}
