/*
 * Keeps a record of typed fields in one malloc'd block, either being written or being read.
 * Writers get room from Reserve, which moves the position and grows the block through SetPosition;
 * readers test CanRead, decode at the position and then advance. Numbers are stored lowest byte
 * first, while texts, data and nested records carry an Int length in front. Fields bear no tags,
 * so they must be read in the order and with the types they were written.
 */
#include "QNPacket.h"

#include "QNAssert.h"
#include "QNAtomicFile.h"
#include "QNFileManager.h"
#include "QNLog.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Slack added at each growth, so that small writes don't each cause a realloc.
constexpr uint64_t kGrowthRoom = 1024;

uint8_t* Allocate(uint64_t size)
{
    // malloc(0) may return null; a record always owns a real block.
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(block);
}

// Shifts fix the byte order whatever the machine uses: 0x01020304 is stored as 04 03 02 01. Going
// byte by byte also works at unaligned addresses.
void Store32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void Store64(uint8_t* p, uint64_t v)
{
    Store32(p, static_cast<uint32_t>(v));
    Store32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Load64(const uint8_t* p)
{
    return static_cast<uint64_t>(Load32(p)) | static_cast<uint64_t>(Load32(p + 4)) << 32;
}

} // namespace

_QNPacket::_QNPacket(uint64_t capacity)
    : _mode(Mode::Write), _data(Allocate(capacity)), _capacity(capacity)
{
}

// Copies the bytes, so the caller may free its own block right afterwards.
_QNPacket::_QNPacket(const void* bytes, uint64_t length)
    : _mode(Mode::Read), _end(length), _data(Allocate(length)), _capacity(length)
{
    if (length > 0)
        std::memcpy(_data, bytes, length);
}

_QNPacket::~_QNPacket()
{
    std::free(_data);
}

// While reading this only moves the position, without a bounds check; the readers test first.
// While writing, moving back leaves the end alone, which lets a header be filled in later.
void _QNPacket::SetPosition(uint64_t index)
{
    _position = index;
    if (!(_mode & Mode::Write))
        return;
    if (index > _end)
        _end = index;
    // With a capacity of 100, a move to 104 adds 4 + 1024 bytes and makes it 1128.
    if (index > _capacity)
        ExtendBuffer(index - _capacity + kGrowthRoom);
}

void _QNPacket::ExtendBuffer(uint64_t bytes)
{
    QN_ASSERT(_mode & Mode::Write);
    // The result goes to a separate variable because a failed realloc keeps the old block, which
    // the destructor must still free.
    void* grown = std::realloc(_data, _capacity + bytes);
    if (grown == nullptr)
        throw std::bad_alloc();
    _data = static_cast<uint8_t*>(grown);
    _capacity += bytes;
}

// The address is formed after SetPosition because growing may move the block. For the same reason
// the pointer holds only until the next write.
uint8_t* _QNPacket::Reserve(uint64_t width)
{
    _lastWrite = _position;
    SetPosition(_position + width);
    return _data + _lastWrite;
}

void _QNPacket::WriteBool(bool value)
{
    QN_ASSERT(_mode & Mode::Write);
    *Reserve(1) = value ? 1 : 0;
}

// Clamps instead of wrapping: -5 is stored as 0 and 300 as 255.
void _QNPacket::WriteByte(int value)
{
    QN_ASSERT(_mode & Mode::Write);
    *Reserve(1) = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

void _QNPacket::WriteInt(int32_t value)
{
    QN_ASSERT(_mode & Mode::Write);
    Store32(Reserve(4), static_cast<uint32_t>(value));
}

void _QNPacket::WriteLong(int64_t value)
{
    QN_ASSERT(_mode & Mode::Write);
    Store64(Reserve(8), static_cast<uint64_t>(value));
}

void _QNPacket::WriteFloat(float value)
{
    QN_ASSERT(_mode & Mode::Write);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Store32(Reserve(4), bits);
}

// With both texts null a zero length is written, which ReadString returns as null; an empty text
// comes back as null as well.
void _QNPacket::WriteString(const char* text, const char* fallback)
{
    QN_ASSERT(_mode & Mode::Write);
    const char* chosen = text != nullptr ? text : fallback;
    const size_t length = chosen != nullptr ? std::strlen(chosen) : 0;
    WriteData(chosen, static_cast<int32_t>(length));
}

// "abc" takes 7 bytes: the length 03 00 00 00, then the three characters. A negative length is
// written as 0.
void _QNPacket::WriteData(const void* bytes, int32_t length)
{
    QN_ASSERT(_mode & Mode::Write);
    if (length < 0)
        length = 0;
    WriteInt(length);
    if (length > 0)
        std::memcpy(Reserve(static_cast<uint64_t>(length)), bytes, static_cast<size_t>(length));
}

void _QNPacket::WritePacket(const _QNPacket* record)
{
    QN_ASSERT(_mode & Mode::Write);
    if (record == nullptr) {
        WriteInt(0);
        return;
    }
    // GetContentData asserts read mode, so a _QNNetworkPacket under construction must go through
    // Build before it can be nested.
    const uint8_t* image = record->GetContentData();
    WriteData(image, static_cast<int32_t>(record->GetContentSize()));
}

bool _QNPacket::ReadBool()
{
    QN_ASSERT(_mode & Mode::Read);
    if (!CanRead(1))
        return false;
    const bool value = _data[_position] != 0;
    SetPosition(_position + 1);
    return value;
}

uint8_t _QNPacket::ReadByte()
{
    QN_ASSERT(_mode & Mode::Read);
    if (!CanRead(1))
        return 0;
    const uint8_t value = _data[_position];
    SetPosition(_position + 1);
    return value;
}

// With too few bytes left the answer is 0 and the position stays, so a caller cannot tell a short
// record from a stored zero by the value alone.
int32_t _QNPacket::ReadInt()
{
    QN_ASSERT(_mode & Mode::Read);
    if (!CanRead(4))
        return 0;
    const int32_t value = static_cast<int32_t>(Load32(_data + _position));
    SetPosition(_position + 4);
    return value;
}

int64_t _QNPacket::ReadLong()
{
    QN_ASSERT(_mode & Mode::Read);
    if (!CanRead(8))
        return 0;
    const int64_t value = static_cast<int64_t>(Load64(_data + _position));
    SetPosition(_position + 8);
    return value;
}

float _QNPacket::ReadFloat()
{
    QN_ASSERT(_mode & Mode::Read);
    if (!CanRead(4))
        return 0.0f;
    const uint32_t bits = Load32(_data + _position);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    SetPosition(_position + 4);
    return value;
}

// Checks the length against what remains before the callers allocate or copy. On a zero, negative
// or excessive length the position is already behind the prefix, so after an empty field the next
// one reads correctly.
bool _QNPacket::ReadLength(uint64_t& length)
{
    if (!CanRead(4))
        return false;
    const int32_t declared = ReadInt();
    if (declared <= 0 || !CanRead(static_cast<uint64_t>(declared)))
        return false;
    length = static_cast<uint64_t>(declared);
    return true;
}

char* _QNPacket::ReadString()
{
    QN_ASSERT(_mode & Mode::Read);
    uint64_t length = 0;
    if (!ReadLength(length))
        return nullptr;
    // The caller owns the text and releases it with delete[]. The added zero ends it, as the
    // stored form has none.
    char* text = new char[length + 1];
    std::memcpy(text, _data + _position, length);
    text[length] = '\0';
    SetPosition(_position + length);
    return text;
}

_QNPacket* _QNPacket::ReadPacket()
{
    QN_ASSERT(_mode & Mode::Read);
    uint64_t length = 0;
    if (!ReadLength(length))
        return nullptr;
    // The virtual call gives the nested record the class of the outer one, so inside a
    // _QNNetworkPacket its header is read too. The caller owns the result.
    _QNPacket* nested = NewFromBytes(_data + _position, length);
    SetPosition(_position + length);
    return nested;
}

_QNPacket* _QNPacket::NewFromBytes(const void* bytes, uint64_t length)
{
    return new _QNPacket(bytes, length);
}

void _QNPacket::ResetOffset()
{
    QN_ASSERT(_mode & Mode::Read);
    SetPosition(0);
}

const uint8_t* _QNPacket::GetContentData() const
{
    QN_ASSERT(_mode & Mode::Read);
    return _data + _start;
}

bool _QNPacket::SaveToFile(const char* path)
{
    _QNAtomicFile file;
    bool saved = file.Open(path);
    if (saved) {
        const uint8_t* image = GetContentData();
        // Commit runs only when the whole image was written.
        saved = file.Write(image, GetContentSize()) && file.Commit();
    }
    if (!saved)
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot save the file %s", path != nullptr ? path : "(null)");
    return saved;
}

_QNPacket* _QNPacket::LoadFile(FileFactory factory, const char* path, uint64_t maxBytes)
{
    _QNFileBytes bytes;
    if (_QNFileManager::ReadWholeFile(path, maxBytes, _QNFileManager::kOwnFile, bytes) != _QNFileManager::kReadOk)
        return nullptr;
    // The bytes are freed on return, so the factory must copy them, as the record constructors do.
    // An empty file still reaches it, with size 0.
    return factory(bytes.Data(), bytes.Size());
}

_QNPacket* _QNPacket::FromFile(const void* bytes, uint64_t size)
{
    return new _QNPacket(bytes, size);
}

_QNPacket* _QNPacket::LoadPlainFile(const char* path)
{
    return LoadFile(&_QNPacket::FromFile, path);
}
