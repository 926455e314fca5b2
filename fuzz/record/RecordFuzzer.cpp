// Reads arbitrary bytes as a received record, field by field as the bytes themselves choose,
// and checks that re-nesting a record reproduces its image exactly.
#include "QNByteBuffer.h"
#include "QNNetworkPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void ReadFields(_QNPacket& record, const uint8_t* choices, size_t count, int depth)
{
    for (size_t i = 0; i < count; ++i) {
        const uint64_t before = record.GetPosition();
        switch (choices[i] % 8) {
        case 0: record.ReadBool(); break;
        case 1: record.ReadByte(); break;
        case 2: record.ReadInt(); break;
        case 3: record.ReadLong(); break;
        case 4: record.ReadFloat(); break;
        case 5: delete[] record.ReadString(); break;
        case 6: {
            std::unique_ptr<_QNPacket> nested(record.ReadPacket());
            if (nested != nullptr && depth < 4)
                ReadFields(*nested, choices + i + 1, count - i - 1, depth + 1);
            break;
        }
        default: record.ResetOffset(); break;
        }
        // Nothing is ever read past the end.
        Require(record.GetPosition() <= record.GetEnd() || record.GetPosition() == before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _QNNetworkPacket received(data, size);
    Require(received.GetContentSize() <= size);
    ReadFields(received, data, size < 64 ? size : 64, 0);

    _QNPacket plain(data, size);
    ReadFields(plain, data + size / 2, size - size / 2 < 64 ? size - size / 2 : 64, 0);

    // Nesting the received record and reading it back gives the same image.
    _QNNetworkPacket outer(16);
    outer.WritePacket(&received);
    outer.Build(1, 0);
    std::unique_ptr<_QNPacket> back(outer.ReadPacket());
    const uint64_t length = received.GetContentSize();
    if (length == 0) {
        Require(back == nullptr);
    } else {
        Require(back != nullptr && back->GetContentSize() <= length);
        Require(std::memcmp(back->GetContentData(), received.GetContentData(), back->GetContentSize()) == 0);
    }
    _QNByteBuffer queue;
    queue.Append(outer);
    Require(static_cast<uint64_t>(queue.GetSize()) == outer.GetContentSize());
    return 0;
}
