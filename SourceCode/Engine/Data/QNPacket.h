#pragma once

#include <cstdint>
#include <cstdio>

// The binary record behind every server message and data file: a growable byte buffer that is
// either being written or being read. All values are little-endian with no padding.
class _QNPacket
{
public:
    // Bit flags; a record is in exactly one of them.
    enum class Mode : uint8_t { Write = 2, Read = 4 };

    // Builds a record object from the bytes of a file (LoadFile's factories).
    using FileFactory = _QNPacket* (*)(const void* bytes, uint64_t size);

    // A record being written, with `capacity` bytes allocated up front.
    explicit _QNPacket(uint64_t capacity);
    // A record being read from a copy of the bytes.
    _QNPacket(const void* bytes, uint64_t length);

    _QNPacket(const _QNPacket&) = delete;
    _QNPacket& operator=(const _QNPacket&) = delete;

    virtual ~_QNPacket();
    // Writes the image to `path` through a temporary file renamed over it, so a failed or
    // interrupted save leaves the previous file whole. False when nothing could be written.
    virtual bool SaveToFile(const char* path);
    virtual void ResetOffset();
    // The factory ReadPacket uses for nested records; the caller owns the result.
    virtual _QNPacket* NewFromBytes(const void* bytes, uint64_t length);

    void WriteBool(bool value);
    // Clamps into 0..255.
    void WriteByte(int value);
    void WriteInt(int32_t value);
    void WriteLong(int64_t value);
    void WriteFloat(float value);
    // Writes `fallback` when `text` is null, and Int 0 when both are.
    void WriteString(const char* text, const char* fallback = nullptr);
    void WriteData(const void* bytes, int32_t length);
    // Null writes Int 0; otherwise the nested record must be readable.
    void WritePacket(const _QNPacket* record);

    // Each returns its empty value without moving when the field does not fit before the end.
    bool ReadBool();
    uint8_t ReadByte();
    int32_t ReadInt();
    int64_t ReadLong();
    float ReadFloat();
    // A new NUL-terminated text the caller deletes with delete[], or null (also for length 0).
    char* ReadString();
    // A new record made by NewFromBytes, owned by the caller, or null.
    _QNPacket* ReadPacket();

    // Grows the buffer by `bytes`; only while writing.
    void ExtendBuffer(uint64_t bytes);

    // The image: the bytes from start to end. Only readable records have one.
    const uint8_t* GetContentData() const;
    uint64_t GetContentSize() const { return _end - _start; }

    Mode GetMode() const { return _mode; }
    uint64_t GetPosition() const { return _position; }
    uint64_t GetEnd() const { return _end; }
    uint64_t GetCapacity() const { return _capacity; }
    // Bytes left to read before the end (0 when the position is at or past it).
    uint64_t GetRemaining() const { return _end > _position ? _end - _position : 0; }

    // Reads the file whole through the file layer (a regular file of ours, at most 1 MiB unless
    // told otherwise) and hands its bytes to `factory`; null when the path is null or the file
    // is missing or refused. The caller owns the result.
    static _QNPacket* LoadFile(FileFactory factory, const char* path, uint64_t maxBytes = kMaxFileSize);
    // A record without a header: the whole file is body.
    static _QNPacket* LoadPlainFile(const char* path);
    static _QNPacket* FromFile(const void* bytes, uint64_t size);

    // Data files are a few hundred bytes; far larger ones are damaged.
    static constexpr uint64_t kMaxFileSize = 1u << 20;

protected:
    // Every writer and reader moves through here; while writing it extends the end and grows
    // the buffer so that 1,024 bytes of room remain behind the new position.
    void SetPosition(uint64_t index);
    // Moves the position past `width` bytes (growing the buffer) and returns where they go.
    uint8_t* Reserve(uint64_t width);
    // True when `width` bytes can be read at the position.
    bool CanRead(uint64_t width) const { return GetRemaining() >= width; }
    // Reads an Int length and checks that many bytes follow; false leaves the rules of
    // ReadString (position behind the length unless fewer than 4 bytes remained).
    bool ReadLength(uint64_t& length);

    Mode _mode;
    uint64_t _start = 0;
    uint64_t _position = 0;
    uint64_t _end = 0;
    uint8_t* _data = nullptr;
    uint64_t _capacity = 0;
    uint64_t _lastWrite = 0;
};

constexpr bool operator&(_QNPacket::Mode a, _QNPacket::Mode b)
{
    return (static_cast<uint8_t>(a) & static_cast<uint8_t>(b)) != 0;
}
