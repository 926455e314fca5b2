#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class _QNPacket;

// Names and keys the server sends for the lobby's records are shown in rows a few hundred units
// wide: a longer text only costs layout time, and a huge one would stall the frame.
constexpr std::size_t kMaxServerName = 256;

// A String field as text: absent or cut reads as empty; longer than `limit` bytes is cut there
// without splitting a character.
std::string ReadServerText(_QNPacket& packet, std::size_t limit = kMaxServerName);
// The text cut to `limit` bytes without splitting a character.
std::string CutServerName(std::string text, std::size_t limit = kMaxServerName);

// A count read from a record, cut to the entries of at least `entrySize` bytes that the rest of the
// record can hold (never negative): a forged count cannot make a reader loop or allocate for more.
int64_t CappedCount(const _QNPacket& packet, int64_t count, uint64_t entrySize);
