#include "QNByteBuffer.h"

#include "QNPacket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr size_t kFirstCapacity = 256; // a handful of typical records
}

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
    const size_t needed = static_cast<size_t>(_size) + length;
    if (needed > _capacity) {
        // Doubling: a long run of small records costs a few copies per byte, not one per append.
        const size_t capacity = std::max({needed, _capacity * 2, kFirstCapacity});
        void* grown = std::realloc(_data, capacity);
        if (grown == nullptr)
            throw std::bad_alloc();
        _data = static_cast<uint8_t*>(grown);
        _capacity = capacity;
    }
    std::memcpy(_data + _size, image, length);
    _size += static_cast<int32_t>(length);
}
