#pragma once

#include <cstddef>
#include <cstdint>

class _QNPacket;

// The outgoing byte queue of the game-server connection: the images of built records, back to back.
class _QNByteBuffer
{
public:
    _QNByteBuffer() = default;
    _QNByteBuffer(const _QNByteBuffer&) = delete;
    _QNByteBuffer& operator=(const _QNByteBuffer&) = delete;
    ~_QNByteBuffer();

    // Appends the image of a readable (built) record.
    void Append(const _QNPacket& record);

    const uint8_t* GetData() const { return _data; }
    int32_t GetSize() const { return _size; }

private:
    uint8_t* _data = nullptr;
    int32_t _size = 0;
    size_t _capacity = 0; // bytes allocated at _data; grows geometrically
};
