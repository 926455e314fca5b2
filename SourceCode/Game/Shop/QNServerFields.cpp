/*
 * Limits texts and counts read from server records to what the caller can take.
 */
#include "QNServerFields.h"

#include "QNPacket.h"
#include "QNText.h"

#include <algorithm>
#include <memory>

std::string CutServerName(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    const char* begin = text.data();
    const char* end = begin + text.size();
    std::size_t kept = 0;
    while (kept < limit)
    {
        uint32_t codePoint = 0;
        const int length = DecodeUtf8(begin + kept, end, codePoint);
        // A character that would cross the limit is left out whole: with limit 4, three letters
        // and a two-byte character keep 3 bytes.
        if (kept + static_cast<std::size_t>(length) > limit)
            break;
        kept += static_cast<std::size_t>(length);
    }
    text.resize(kept);
    return text;
}

std::string ReadServerText(_QNPacket& packet, std::size_t limit)
{
    std::unique_ptr<char[]> text(packet.ReadString());
    return CutServerName(text ? std::string(text.get()) : std::string(), limit);
}

int64_t CappedCount(const _QNPacket& packet, int64_t count, uint64_t entrySize)
{
    // With 20 bytes left and entries of 7, at most 2 remain; an entry size of 0 counts as 1 to
    // avoid dividing by zero.
    const int64_t room = static_cast<int64_t>(packet.GetRemaining() / std::max<uint64_t>(entrySize, 1));
    return std::clamp<int64_t>(count, 0, room);
}
