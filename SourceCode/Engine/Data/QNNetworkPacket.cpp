/*
 * Adds a type and length header to the plain record. Outgoing bodies are written behind a reserve,
 * and Build then fills in the header and turns the record to reading; incoming bytes have their
 * header read on construction.
 */
#include "QNNetworkPacket.h"

#include "QNAssert.h"

namespace {
constexpr uint64_t kPlainHeader = 8;
constexpr uint64_t kSequencedHeader = 12;
} // namespace

_QNNetworkPacket::_QNNetworkPacket(uint64_t capacity)
    : _QNPacket(capacity)
{
    SetPosition(kHeaderReserve);
}

_QNNetworkPacket::_QNNetworkPacket(const void* bytes, uint64_t length)
    : _QNPacket(bytes, length)
{
    ReadHeader();
}

void _QNNetworkPacket::ReadHeader()
{
    _type = ReadInt();
    const int32_t total = ReadInt();
    // A total shorter than the header leaves the end before the body: the record reads as
    // empty, since every reader measures what remains from the position to the end.
    const uint64_t declared = total > 0 ? static_cast<uint64_t>(total) : 0;
    // The total can only shorten the record: a larger one leaves the end at the bytes received.
    if (declared < _end)
        _end = declared;
    _bodyOffset = kPlainHeader;
    _position = kPlainHeader;
}

void _QNNetworkPacket::ResetOffset()
{
    QN_ASSERT(_mode & Mode::Read);
    SetPosition(_bodyOffset);
}

_QNPacket* _QNNetworkPacket::NewFromBytes(const void* bytes, uint64_t length)
{
    return new _QNNetworkPacket(bytes, length);
}

void _QNNetworkPacket::Build(int32_t type, int32_t sequence)
{
    QN_ASSERT(_mode & _QNPacket::Mode::Write);
    _type = type;
    const uint64_t header = sequence != 0 ? kSequencedHeader : kPlainHeader;
    // With a sequence number the header fills bytes 20 to 31, otherwise 24 to 31. A 10-byte body
    // ends at 42, so the sequenced total is 42 - 20 = 22.
    _start = kHeaderReserve - header;
    const uint64_t end = _end;
    SetPosition(_start);
    WriteInt(type);
    WriteInt(static_cast<int32_t>(end - _start));
    if (sequence != 0)
        WriteInt(sequence);
    _mode = Mode::Read;
    _bodyOffset = _position;
}

_QNPacket* _QNNetworkPacket::FromFile(const void* bytes, uint64_t size)
{
    return new _QNNetworkPacket(bytes, size);
}

_QNNetworkPacket* _QNNetworkPacket::LoadHeaderFile(const char* path)
{
    return static_cast<_QNNetworkPacket*>(LoadFile(&_QNNetworkPacket::FromFile, path));
}
