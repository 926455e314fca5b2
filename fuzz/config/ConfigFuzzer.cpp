// Loads arbitrary bytes as an options file, then checks that what the options write reads back
// to the same image.
#include "QNConfig.h"
#include "QNNetworkPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _QNNetworkPacket file(data, size);
    _QNConfig loaded; // no file layer: starts from the defaults
    loaded.ReadRecord(file, file.GetType());
    // Loading strips one leading "#" from the chat colour each time; take them all off first.
    while (!loaded._chatColor.empty() && loaded._chatColor[0] == '#')
        loaded._chatColor.erase(0, 1);

    _QNNetworkPacket first(1024);
    loaded.WriteRecord(first);
    first.Build(_QNConfig::kVersion, 0);
    _QNConfig again;
    again.ReadRecord(first, _QNConfig::kVersion);
    _QNNetworkPacket second(1024);
    again.WriteRecord(second);
    second.Build(_QNConfig::kVersion, 0);
    Require(first.GetContentSize() == second.GetContentSize());
    Require(std::memcmp(first.GetContentData(), second.GetContentData(), first.GetContentSize()) == 0);
    return 0;
}
