#pragma once

#include "QNPacket.h"

// A record with its header: Int type, Int total length (header included) and, for sequenced
// packet types, Int sequence number. Data files use the same header with the type holding the
// file's format version.
class _QNNetworkPacket : public _QNPacket
{
public:
    // Room in front of the body of an outgoing record, so Build can place the header without
    // moving the body.
    static constexpr uint64_t kHeaderReserve = 32;

    // An outgoing record: the body starts behind the reserve.
    explicit _QNNetworkPacket(uint64_t capacity);
    // A received or loaded record: reads the type and the total length, which bounds the end.
    _QNNetworkPacket(const void* bytes, uint64_t length);

    void ResetOffset() override;
    _QNPacket* NewFromBytes(const void* bytes, uint64_t length) override;

    // Places the header in front of the body (12 bytes with a sequence number, else 8) and
    // makes the record readable at its first body byte. Only once, while writing.
    void Build(int32_t type, int32_t sequence);

    int32_t GetType() const { return _type; }
    uint64_t GetBodyOffset() const { return _bodyOffset; }
    // Where ResetOffset rewinds to: the connection moves it behind a sequence number it read.
    void SetBodyOffset(uint64_t offset) { _bodyOffset = offset; }

    static _QNPacket* FromFile(const void* bytes, uint64_t size);
    // LoadFile with the header-reading factory; null when the file cannot be read.
    static _QNNetworkPacket* LoadHeaderFile(const char* path);

private:
    void ReadHeader();

    uint64_t _bodyOffset = 0;
    int32_t _type = 0;
};
