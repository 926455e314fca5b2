#include "QNByteBuffer.h"

#include "QNPacket.h"

#include <cstdlib>
#include <cstring>
#include <new>

_QNByteBuffer::~_QNByteBuffer()
{
    std::free(_data);
}

void _QNByteBuffer::Append(const _QNPacket& record)
{
    const uint8_t* image = record.GetContentData();
    const uint64_t length = record.GetContentSize();
    if (length == 0)
        return;
    void* grown = std::realloc(_data, static_cast<size_t>(_size) + length);
    if (grown == nullptr)
        throw std::bad_alloc();
    _data = static_cast<uint8_t*>(grown);
    std::memcpy(_data + _size, image, length);
    _size += static_cast<int32_t>(length);
}
