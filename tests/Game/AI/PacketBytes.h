#pragma once

#include "QNNetworkPacket.h"

#include <cstdint>
#include <memory>
#include <vector>

// The image of a built record, header included.
inline std::vector<uint8_t> ImageOf(const _QNPacket& record)
{
    const uint8_t* data = record.GetContentData();
    return std::vector<uint8_t>(data, data + record.GetContentSize());
}

// A record read back from the bytes of a built one, as a receiver or a file loader gets it.
inline std::unique_ptr<_QNNetworkPacket> Reread(const _QNPacket& record)
{
    const std::vector<uint8_t> bytes = ImageOf(record);
    return std::make_unique<_QNNetworkPacket>(bytes.data(), bytes.size());
}
