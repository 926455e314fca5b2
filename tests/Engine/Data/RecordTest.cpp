/*
 * Pins down the byte format of records and the rules for writing, reading, queueing and saving
 * them. A record is filled by Write calls, then Build puts a little-endian header with type and
 * total length in front and switches it to reading; using the wrong mode ends the process. Helpers
 * turn a built record into plain bytes or make a received record from bytes, so tests can compare
 * exact images and feed damaged ones to the readers. Later tests append images to a byte queue and
 * replace files through temporaries, including those an interrupted save leaves behind.
 */
#include "QNAtomicFile.h"
#include "QNByteBuffer.h"
#include "QNNetworkPacket.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// GetContentData insists on read mode, so the record must be built or received before it comes
// here.
Bytes Image(const _QNPacket& record)
{
    const uint8_t* data = record.GetContentData();
    return Bytes(data, data + record.GetContentSize());
}

// The body of a built plain-header record (the 8 header bytes dropped).
Bytes Body(const _QNPacket& record)
{
    // The 8 bytes are type and length. A sequence number other than 0 would add 4 more that stay
    // at the front of this result, so callers build with 0.
    Bytes image = Image(record);
    return Bytes(image.begin() + 8, image.end());
}

template <typename Fill>
Bytes BuiltBody(Fill fill)
{
    _QNNetworkPacket record(1024);
    fill(record);
    record.Build(1, 0);
    return Body(record);
}

// Callers pass temporaries and read the record afterwards, so it must not depend on the vector
// living on.
std::unique_ptr<_QNNetworkPacket> Received(const Bytes& bytes)
{
    return std::make_unique<_QNNetworkPacket>(bytes.data(), bytes.size());
}

// A received record image: plain header with the given type and true length, then the body.
Bytes WithHeader(int32_t type, const Bytes& body)
{
    // For type 3 and a five-byte body the total is 13, giving 03 00 00 00 0D 00 00 00 before the
    // body. The cast to unsigned lets negative types shift without sign extension.
    Bytes image;
    const uint32_t total = static_cast<uint32_t>(body.size() + 8);
    for (uint32_t v : {static_cast<uint32_t>(type), total})
        for (int i = 0; i < 4; ++i)
            image.push_back(static_cast<uint8_t>(v >> (8 * i)));
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

} // namespace

TEST(Record, BuildPlacesHeaderInFrontOfBody)
{
    _QNNetworkPacket empty(1024);
    empty.Build(1023, 0);
    // 1023 is 0x3FF, stored low byte first as FF 03 00 00. The length 8 counts the header itself,
    // and sequence 0 adds no field.
    EXPECT_EQ(Image(empty), (Bytes{0xFF, 0x03, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}));
    EXPECT_EQ(empty.GetMode(), _QNPacket::Mode::Read);
    EXPECT_EQ(empty.GetType(), 1023);

    _QNNetworkPacket sequenced(1024);
    sequenced.WriteInt(5);
    sequenced.Build(50, 7);
    // The total 0x10 is 16: 8 header bytes, 4 for the sequence number 7 and 4 for the body value
    // 5.
    EXPECT_EQ(Image(sequenced), (Bytes{0x32, 0, 0, 0, 0x10, 0, 0, 0, 0x07, 0, 0, 0, 0x05, 0, 0, 0}));
    // Readable at once, from the first body byte.
    EXPECT_EQ(sequenced.ReadInt(), 5);
    // Goes back to the first body byte behind the sequence number, not to the start of the image.
    sequenced.ResetOffset();
    EXPECT_EQ(sequenced.ReadInt(), 5);
}

TEST(Record, FieldEncodings)
{
    struct Case {
        const char* name;
        void (*fill)(_QNPacket&);
        Bytes body;
    };
    // Numbers are stored low byte first; 1.0f is 0x3F800000. WriteByte clamps to 0..255, so 300
    // becomes FF and -4 becomes 00. String lengths count bytes, not characters, so the
    // two-character text takes 3 in UTF-8, and no terminator is stored. The fallback replaces a
    // null string but not an empty one.
    const Case cases[] = {
        {"bool", [](_QNPacket& r) { r.WriteBool(true); r.WriteBool(false); }, {1, 0}},
        {"byte clamps", [](_QNPacket& r) { r.WriteByte(300); r.WriteByte(-4); r.WriteByte(0); r.WriteByte(255); },
            {0xFF, 0x00, 0x00, 0xFF}},
        {"int", [](_QNPacket& r) { r.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"long", [](_QNPacket& r) { r.WriteLong(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float", [](_QNPacket& r) { r.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"string", [](_QNPacket& r) { r.WriteString("h\xC3\xA9"); }, {3, 0, 0, 0, 'h', 0xC3, 0xA9}},
        {"null string with fallback", [](_QNPacket& r) { r.WriteString(nullptr, " "); }, {1, 0, 0, 0, 0x20}},
        {"null string without fallback", [](_QNPacket& r) { r.WriteString(nullptr, nullptr); }, {0, 0, 0, 0}},
        {"empty string", [](_QNPacket& r) { r.WriteString("", " "); }, {0, 0, 0, 0}},
        {"data", [](_QNPacket& r) { r.WriteData("\0\1", 2); }, {2, 0, 0, 0, 0, 1}},
        {"no nested record", [](_QNPacket& r) { r.WritePacket(nullptr); }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        _QNNetworkPacket record(1024);
        c.fill(record);
        record.Build(1, 0);
        EXPECT_EQ(Body(record), c.body) << c.name;
    }
}

TEST(Record, FieldsRoundTrip)
{
    // The starting capacity of 4 is far below the 37 body bytes written here, so the fields must
    // survive whatever growth that takes.
    _QNNetworkPacket record(4);
    record.WriteBool(true);
    record.WriteByte(200);
    record.WriteInt(INT32_MIN);
    record.WriteLong(INT64_MAX);
    record.WriteFloat(-2.5f);
    record.WriteString("text");
    record.WriteString("");
    record.WriteData("xyz", 3);
    record.Build(9, 0);

    auto read = Received(Image(record));
    EXPECT_EQ(read->GetType(), 9);
    EXPECT_TRUE(read->ReadBool());
    EXPECT_EQ(read->ReadByte(), 200);
    EXPECT_EQ(read->ReadInt(), INT32_MIN);
    EXPECT_EQ(read->ReadLong(), INT64_MAX);
    EXPECT_EQ(read->ReadFloat(), -2.5f);
    std::unique_ptr<char[]> text(read->ReadString());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "text");
    EXPECT_EQ(read->ReadString(), nullptr); // the empty text comes back absent
    // Data and strings share one form, a length and then the bytes, so ReadString reads either and
    // adds the terminator that the comparison needs. The caller owns the returned array.
    std::unique_ptr<char[]> data(read->ReadString());
    EXPECT_STREQ(data.get(), "xyz");
    EXPECT_EQ(read->GetRemaining(), 0u);
    // Past the end every reader answers its empty value.
    EXPECT_FALSE(read->ReadBool());
    EXPECT_EQ(read->ReadLong(), 0);
    EXPECT_EQ(read->ReadFloat(), 0.0f);
    EXPECT_EQ(read->ReadPacket(), nullptr);
}

TEST(Record, ShortFieldsDoNotAdvance)
{
    // Three bytes left: an Int does not fit; the next Byte still reads the first of them.
    auto record = Received(WithHeader(1, {0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(record->ReadInt(), 0);
    EXPECT_EQ(record->GetPosition(), 8u);
    EXPECT_EQ(record->ReadLong(), 0);
    EXPECT_EQ(record->ReadFloat(), 0.0f);
    EXPECT_EQ(record->ReadByte(), 0xAA);
    // Two left: a String cannot even read its length, and stays put.
    EXPECT_EQ(record->ReadString(), nullptr);
    // 9 is the 8-byte header plus the one byte read above.
    EXPECT_EQ(record->GetPosition(), 9u);
}

TEST(Record, BadLengthsLeaveThePositionBehindTheLengthField)
{
    struct Case {
        const char* name;
        Bytes body;
    };
    const Case cases[] = {
        {"length 10 with 4 bytes left", {10, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}},
        {"zero length", {0, 0, 0, 0, 'a', 'b', 'c', 'd'}},
    };
    for (const Case& c : cases) {
        auto forString = Received(WithHeader(1, c.body));
        EXPECT_EQ(forString->ReadString(), nullptr) << c.name;
        // 12 is 8 header bytes plus the 4-byte length. The length stays consumed while the bytes
        // behind it are left, so the next read gives 'a'.
        EXPECT_EQ(forString->GetPosition(), 12u) << c.name;
        EXPECT_EQ(forString->ReadByte(), 'a') << c.name;

        auto forRecord = Received(WithHeader(1, c.body));
        EXPECT_EQ(forRecord->ReadPacket(), nullptr) << c.name;
        EXPECT_EQ(forRecord->GetPosition(), 12u) << c.name;
    }
}

TEST(Record, DeclaredLengthBoundsTheRecord)
{
    // Longer than the bytes given: the record ends at the last byte present.
    Bytes longer = WithHeader(3, {1, 0, 0, 0, 2});
    // Index 4 is the low byte of the length. The true total is 13, so the other three length bytes
    // are zero and this one alone declares 200.
    longer[4] = 200;
    auto cut = Received(longer);
    EXPECT_EQ(cut->GetEnd(), longer.size());
    EXPECT_EQ(cut->ReadInt(), 1);
    EXPECT_EQ(cut->ReadByte(), 2);

    // Shorter than the bytes given: the rest is not part of it.
    Bytes shorter = WithHeader(3, {1, 0, 0, 0, 2});
    // 12 covers the header and the int, which leaves the last byte, 2, outside the record.
    shorter[4] = 12;
    auto trimmed = Received(shorter);
    EXPECT_EQ(trimmed->ReadInt(), 1);
    EXPECT_EQ(trimmed->ReadByte(), 0);
    EXPECT_EQ(trimmed->GetRemaining(), 0u);

    // Shorter than its own header, negative, or a header cut short: empty, nothing read past it.
    for (int32_t declared : {0, 4, 7, -1, INT32_MIN}) {
        Bytes image = WithHeader(3, {5, 0, 0, 0, 6, 0, 0, 0});
        // Overwrites the true total of 16 in place. 0, 4 and 7 are below the 8 bytes of the header
        // and would put the end before the body, while negative values would turn huge if taken as
        // unsigned.
        for (int i = 0; i < 4; ++i)
            image[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(declared) >> (8 * i));
        auto record = Received(image);
        EXPECT_EQ(record->GetRemaining(), 0u) << declared;
        EXPECT_EQ(record->ReadInt(), 0) << declared;
        EXPECT_EQ(record->ReadString(), nullptr) << declared;
        // Rewinding must not reopen the body that the bad length has closed.
        record->ResetOffset();
        EXPECT_EQ(record->ReadInt(), 0) << declared;
    }
    for (size_t size : {0u, 3u, 6u}) {
        // Six bytes hold the type and half of the length field; three do not even hold the type.
        const Bytes header = {1, 0, 0, 0, 20, 0};
        auto record = std::make_unique<_QNNetworkPacket>(header.data(), size);
        EXPECT_EQ(record->GetRemaining(), 0u) << size;
        EXPECT_EQ(record->ReadByte(), 0) << size;
        EXPECT_LE(record->GetContentSize(), size);
    }
}

TEST(Record, GrowthLeavesRoomBehindTheField)
{
    _QNNetworkPacket record(1024);
    const std::vector<char> block(2000, 'x');
    record.WriteData(block.data(), 2000);
    // The end, 2,036, is 32 bytes kept in front of the body, 4 of length and 2,000 of data. Growth
    // adds 1,024 to what is needed, which gives 3,060.
    EXPECT_EQ(record.GetCapacity(), 3060u);
    EXPECT_EQ(record.GetEnd(), 2036u);

    // Filling exactly to the capacity does not grow; one byte more leaves 1,024 behind it.
    _QNPacket plain(8);
    plain.WriteLong(1);
    // A plain record keeps no room in front, so one long fills its 8 bytes exactly.
    EXPECT_EQ(plain.GetCapacity(), 8u);
    plain.WriteByte(1);
    EXPECT_EQ(plain.GetCapacity(), 9u + 1024u);
}

TEST(Record, NestedRecordsKeepTheirOwnHeader)
{
    _QNNetworkPacket inner(1024);
    inner.WriteString("inside");
    inner.Build(77, 0);

    _QNNetworkPacket outer(1024);
    outer.WriteInt(1);
    outer.WritePacket(&inner);
    outer.WriteInt(2);
    outer.Build(10, 3);

    auto received = Received(Image(outer));
    EXPECT_EQ(received->ReadInt(), 3); // the sequence number, as the connection reads it
    // The position is now 12, behind the header and the sequence number. A received record does
    // not tell a sequence number from body data, so its reader has to move the body start.
    received->SetBodyOffset(received->GetPosition());
    EXPECT_EQ(received->ReadInt(), 1);
    std::unique_ptr<_QNPacket> nested(received->ReadPacket());
    ASSERT_NE(nested, nullptr);
    // The kind of record doing the reading decides the kind of the nested one: a network packet
    // yields a network packet, which parses the nested header.
    auto* nestedHeader = dynamic_cast<_QNNetworkPacket*>(nested.get());
    ASSERT_NE(nestedHeader, nullptr);
    EXPECT_EQ(nestedHeader->GetType(), 77);
    // 18 bytes: 8 of header, 4 of string length and 6 of text.
    EXPECT_EQ(nestedHeader->GetContentSize(), Image(inner).size());
    std::unique_ptr<char[]> text(nested->ReadString());
    EXPECT_STREQ(text.get(), "inside");
    EXPECT_EQ(received->ReadInt(), 2);

    // Rewinding skips the sequence number it was told to skip.
    received->ResetOffset();
    EXPECT_EQ(received->ReadInt(), 1);

    // A plain record yields a plain record whose body is all the nested bytes, header included.
    const Bytes image = Image(outer);
    // Leaves out the header and the sequence number, 12 bytes, so the plain record starts at the
    // body value 1.
    _QNPacket plain(image.data() + 12, image.size() - 12);
    EXPECT_EQ(plain.ReadInt(), 1);
    std::unique_ptr<_QNPacket> plainNested(plain.ReadPacket());
    ASSERT_NE(plainNested, nullptr);
    EXPECT_EQ(dynamic_cast<_QNNetworkPacket*>(plainNested.get()), nullptr);
    // 77 is the type from the nested header, which a plain record returns as ordinary data.
    EXPECT_EQ(plainNested->ReadInt(), 77);
    plainNested->ResetOffset();
    EXPECT_EQ(plainNested->GetPosition(), 0u);
}

TEST(Record, ByteBufferQueuesImages)
{
    _QNByteBuffer queue;
    EXPECT_EQ(queue.GetSize(), 0);
    _QNNetworkPacket first(1024);
    first.Build(1023, 0);
    _QNNetworkPacket second(1024);
    second.WriteInt(5);
    second.Build(50, 7);
    queue.Append(first);
    queue.Append(second);
    Bytes expected = Image(first);
    const Bytes secondImage = Image(second);
    expected.insert(expected.end(), secondImage.begin(), secondImage.end());
    // 8 bytes for the empty record and 16 for the sequenced one, with nothing between them.
    ASSERT_EQ(queue.GetSize(), 24);
    EXPECT_EQ(Bytes(queue.GetData(), queue.GetData() + queue.GetSize()), expected);
}

TEST(Record, ByteBufferKeepsEveryByteAsItGrows)
{
    // Records of varied sizes, then one larger than the buffer has grown to: every step over the
    // capacity moves the bytes queued so far.
    _QNByteBuffer queue;
    Bytes expected;
    // Each record takes 16 to 52 bytes: 8 of header, 4 of int, 4 of string length and 0 to 36 of
    // text. The 300 together come to 10,134 bytes, and the large one below adds 40,012.
    for (int i = 0; i < 300; ++i) {
        _QNNetworkPacket record(64);
        record.WriteInt(i);
        record.WriteString(std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26)).c_str());
        record.Build(i, 0);
        queue.Append(record);
        const Bytes image = Image(record);
        expected.insert(expected.end(), image.begin(), image.end());
        ASSERT_EQ(queue.GetSize(), static_cast<int32_t>(expected.size())) << i;
    }
    _QNNetworkPacket large(64);
    large.WriteString(std::string(40000, 'z').c_str());
    large.Build(7, 0);
    queue.Append(large);
    const Bytes image = Image(large);
    expected.insert(expected.end(), image.begin(), image.end());
    ASSERT_EQ(queue.GetSize(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Bytes(queue.GetData(), queue.GetData() + queue.GetSize()), expected);
}

TEST(Record, FilesRoundTripThroughTheHeaderFactory)
{
    TempFolder folder;
    const std::string path = folder.File("data.bin");
    _QNNetworkPacket record(64);
    record.WriteString("saved");
    record.WriteLong(42);
    record.Build(5, 0);
    ASSERT_TRUE(record.SaveToFile(path.c_str()));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.bin"}); // no temporary left

    std::unique_ptr<_QNNetworkPacket> loaded(_QNNetworkPacket::LoadHeaderFile(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetType(), 5);
    std::unique_ptr<char[]> text(loaded->ReadString());
    EXPECT_STREQ(text.get(), "saved");
    EXPECT_EQ(loaded->ReadLong(), 42);

    // The same file read as plain data: the header is not consumed, so the first int is the type,
    // 5.
    std::unique_ptr<_QNPacket> plain(_QNPacket::LoadPlainFile(path.c_str()));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ReadInt(), 5);

    EXPECT_EQ(_QNPacket::LoadPlainFile(nullptr), nullptr);
    EXPECT_EQ(_QNPacket::LoadPlainFile(folder.File("missing.bin").c_str()), nullptr);
    EXPECT_EQ(_QNPacket::LoadPlainFile(folder.Path().c_str()), nullptr);
    EXPECT_FALSE(record.SaveToFile(folder.File("no/such/folder.bin").c_str()));
    EXPECT_FALSE(record.SaveToFile(nullptr));
}

TEST(Record, InterruptedSaveLeavesTheOldFile)
{
    TempFolder folder;
    folder.Write("config.bin", "old contents");
    {
        // A save that dies between writing and renaming never touches the target.
        _QNAtomicFile file;
        ASSERT_TRUE(file.Open(folder.File("config.bin").c_str()));
        ASSERT_TRUE(file.Write("new", 3));
    }
    // Leaving the block destroys the uncommitted file, which must discard its temporary too, since
    // the folder lists a single name.
    EXPECT_EQ(folder.Read("config.bin"), "old contents");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"config.bin"});

    ASSERT_TRUE(_QNAtomicFile::WriteWhole(folder.File("config.bin").c_str(), "new", 3));
    EXPECT_EQ(folder.Read("config.bin"), "new");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"config.bin"});
}

// A kill during a save leaves "<name>.XXXXXX"; the next start removes those of its own names that
// are older than the process, and nothing else.
TEST(Record, StaleTemporariesOfOurSavesAreRemoved)
{
    TempFolder folder;
    // A temporary is one of the given names, a dot and six letters or digits. The suffix abc is
    // too short, ab-de_ holds other characters, and notes.txt is not among the names asked for.
    const std::vector<std::string> names = {"config.bin",        "config.bin.a1B2c3", "config.bin.Zz9Zz9", "vision.bin.q1w2e3",
                                            "config.bin.fresh1", "config.bin.abc",    "config.bin.ab-de_", "notes.txt.a1b2c3",
                                            "config.bin.link01"};
    for (const std::string& name : names) {
        // The link is made below; a regular file already under that name would make symlink fail.
        if (name != "config.bin.link01")
            folder.Write(name, "x");
    }
    ASSERT_EQ(::symlink(folder.File("notes.txt.a1b2c3").c_str(), folder.File("config.bin.link01").c_str()), 0);
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const std::string& name : names) {
        // fresh1 keeps its present time, so its age alone must protect it.
        if (name != "config.bin.fresh1") {
            // AT_SYMLINK_NOFOLLOW dates the link itself and not its target, so link01 looks old as
            // well and must be spared for being a link.
            ASSERT_EQ(::utimensat(AT_FDCWD, folder.File(name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << name;
        }
    }

    // Given a file, the sweep covers that one name, so a1B2c3 and Zz9Zz9 go. The next call takes a
    // folder and asks the predicate about each name without its suffix, which removes the
    // vision.bin temporary.
    EXPECT_EQ(_QNAtomicFile::RemoveStaleTemporaries(folder.File("config.bin")), 2);
    EXPECT_EQ(_QNAtomicFile::RemoveStaleTemporaries(folder.Path(), [](const std::string& n) { return n == "vision.bin"; }), 1);
    std::vector<std::string> left = folder.Names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config.bin", "config.bin.ab-de_", "config.bin.abc", "config.bin.fresh1",
                                              "config.bin.link01", "notes.txt.a1b2c3"}));
    // A folder that does not exist counts as nothing removed, not as an error.
    EXPECT_EQ(_QNAtomicFile::RemoveStaleTemporaries(folder.File("missing/config.bin")), 0);
}

TEST(RecordDeathTest, ModeContractsAreFatal)
{
    // The threadsafe style runs the test binary again for each death check instead of going on
    // from a bare fork. The patterns match the text on stderr: the failed condition first, then
    // the function that holds the check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            _QNNetworkPacket record(16);
            record.Build(1, 0);
            record.WriteInt(1);
        },
        "_mode & Mode::Write.*WriteInt");
    // A new record starts in write mode, so reading needs Build or received bytes first.
    EXPECT_DEATH(
        {
            _QNPacket record(16);
            record.ReadInt();
        },
        "_mode & Mode::Read.*ReadInt");
    // The first Build has already switched the record to reading, so the second fails the write
    // check before it can add another header.
    EXPECT_DEATH(
        {
            _QNNetworkPacket record(16);
            record.Build(1, 0);
            record.Build(1, 0);
        },
        "_mode & _QNPacket::Mode::Write.*Build.*QNNetworkPacket");
    // The message names GetContentData because WritePacket fetches the inner record's bytes
    // through it, and the mode check sits there.
    EXPECT_DEATH(
        {
            _QNNetworkPacket unbuilt(16);
            _QNNetworkPacket outer(16);
            outer.WritePacket(&unbuilt);
        },
        "_mode & Mode::Read.*GetContentData");
    // Append reaches the same check, so a record without a finished image cannot enter the queue.
    EXPECT_DEATH(
        {
            _QNPacket unbuilt(16);
            _QNByteBuffer queue;
            queue.Append(unbuilt);
        },
        "_mode & Mode::Read.*GetContentData");
    EXPECT_DEATH(
        {
            _QNPacket writing(16);
            writing.ResetOffset();
        },
        "_mode & Mode::Read.*ResetOffset");
}
