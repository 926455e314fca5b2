// What a nearby peer or a stranger on the LAN can send: a datagram read as a beacon, and a session
// stream cut into frames by their length words, each read as the link reads records.

#include "MultipeerConectivity.h"
#include "QNNetworkPacket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MultipeerConectivity::Beacon beacon;
    if (MultipeerConectivity::ReadBeacon(data, size, beacon) &&
        (beacon.name.size() > MultipeerConectivity::kMaxNameBytes || MultipeerConectivity::CleanName(beacon.name) != beacon.name))
        __builtin_trap();  // a kept name is already clean and bounded

    // The first byte picks the limit: before the session or within it.
    const int32_t limit = size > 0 && (data[0] & 1) ? MultipeerConectivity::kMaxControlLength
                                                     : MultipeerConectivity::kMaxRecordLength;
    size_t at = 0;
    for (;;) {
        int32_t length = 0;
        const auto frame = MultipeerConectivity::NextFrame(data + at, size - at, limit, length);
        if (frame != MultipeerConectivity::Frame::kWhole)
            break;
        if (length < 8 || size_t(length) > size - at)
            __builtin_trap();
        _QNNetworkPacket record(data + at, uint64_t(length));
        // As the start rule and the game read them: an Int, or bytes to the end.
        while (record.GetRemaining() >= 4)
            record.ReadInt();
        at += size_t(length);
    }
    return 0;
}
