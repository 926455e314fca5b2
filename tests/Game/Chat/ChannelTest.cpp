// A channel on its own: colour codes, the order of the conversation list, the unit operations the
// chat window and the inbox use, and the picture addresses of news units.

#include "DeviceClass.h"
#include "QNCommunicationChannel.h"
#include "QNCommunicationMessage.h"
#include "QNFileManager.h"
#include "QNNewsMessage.h"
#include "QNSettings.h"

#include <gtest/gtest.h>

namespace {

// Three rules meet here. One digit picks from a fixed table, so "1" gives 0xFF0000. Six characters
// are read as hexadecimal up to the first character that is no hex digit, so "12zzzz" gives 0x12
// and "zzzzzz" gives 0. Anything else, including null, empty and seven characters, falls back to
// white.
TEST(Channel, ColourCodes)
{
    struct Case
    {
        const char* code;
        int32_t colour;
    } cases[] = {
        {nullptr, 0xFFFFFF}, {"1E90FF", 0x1E90FF}, {"1e90ff", 0x1E90FF}, {"000000", 0},
        {"12zzzz", 0x12},    {"zzzzzz", 0},        {"1", 0xFF0000},      {"2", 0x7CFC00},
        {"3", 0x1E90FF},     {"4", 0xFFFF00},      {"5", 0x9370DB},      {"6", 0xFF69B4},
        {"7", 0xFFA500},     {"8", 0x3EAC04},      {"9", 0x00FFFF},      {"0", 0xFFFFFF},
        {"x", 0xFFFFFF},     {"12", 0xFFFFFF},     {"", 0xFFFFFF},       {"1E90FF0", 0xFFFFFF},
        // Six characters, not six bytes.
        {"ab\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0xAB},
    };
    // Streaming a null char pointer is undefined, so the null case is printed as a word.
    for (const Case& c : cases)
        EXPECT_EQ(_QNCommunicationChannel::ColorFromCode(c.code), c.colour) << (c.code ? c.code : "null");
}

TEST(Channel, ConversationsWithNewerUnitsComeFirst)
{
    // The first unit of newer (50) is earlier than the one of older (100), so only its later unit
    // at 200 can win the comparison. A channel without units ranks behind one with units, and two
    // empty ones give false both ways, as a sort predicate must.
    _QNCommunicationChannel empty(1, 4), older(2, 4), newer(3, 4);
    older.AddTextUnit(1, 7, "a", 100, 0);
    newer.AddTextUnit(1, 7, "b", 50, 0);
    newer.AddTextUnit(2, 7, "c", 200, 0);
    EXPECT_TRUE(_QNCommunicationChannel::IsNewerConversation(&newer, &older));
    EXPECT_FALSE(_QNCommunicationChannel::IsNewerConversation(&older, &newer));
    EXPECT_TRUE(_QNCommunicationChannel::IsNewerConversation(&older, &empty));
    EXPECT_FALSE(_QNCommunicationChannel::IsNewerConversation(&empty, &older));
    EXPECT_FALSE(_QNCommunicationChannel::IsNewerConversation(&empty, &empty));
}

TEST(Channel, UnitsAreFoundCountedMarkedAndCleared)
{
    _QNCommunicationChannel channel(57, 4);
    channel.AddTextUnit(5, 7, "first", 100, 0);
    channel.AddEmoteUnit(5, 7, 4003, 101);
    channel.AddTextUnit(6, 7, "removed", 102, 0)->SetFlag(kUnitRemoved, true);
    // The text and the emote share id 5; the one added first is found.
    EXPECT_EQ(channel.FindUnit(5), channel.GetUnits()[0].get());
    EXPECT_EQ(channel.FindUnit(8), nullptr);
    EXPECT_EQ(channel.FindLastUnitOfKind(0), channel.GetUnits()[0].get()) << "the newest text is removed";
    EXPECT_EQ(channel.FindLastUnitOfKind(5), channel.GetUnits()[1].get());
    EXPECT_EQ(channel.FindLastUnitOfKind(1), nullptr);
    // Three units are unread, but the removed one is not counted.
    EXPECT_EQ(channel.GetUnreadCount(), 2);
    channel.MarkAllRead();
    EXPECT_EQ(channel.GetUnreadCount(), 0);
    for (const auto& unit : channel.GetUnits())
        EXPECT_EQ(unit->GetChannel(), &channel);
    channel.MarkAllRemoved();
    for (const auto& unit : channel.GetUnits())
        EXPECT_TRUE(unit->HasFlag(kUnitRemoved | kUnitRead));
    channel.ClearUnits();
    EXPECT_TRUE(channel.GetUnits().empty());
    // Clearing drops the units but keeps the highest id seen.
    EXPECT_EQ(channel.GetLargestUnitId(), 6);
    channel.SetPendingText("typed");
    EXPECT_STREQ(channel.GetPendingText(), "typed");
    channel.SetPendingText("");
    // An empty text reads back as null, so callers need only one test for nothing typed.
    EXPECT_EQ(channel.GetPendingText(), nullptr);
}

TEST(Channel, NewsPicturesAreAddressedBySizeAndDevice)
{
    setenv("VELMORA_DATA_DIR", ::testing::TempDir().c_str(), 1);
    _QNFileManager files;
    _QNSettings settings;
    g_QNFileManager = &files;
    g_QNSettings = &settings;
    settings.LoadDocuments(_QNFileManager::kLocationAssets);
    // The flags are global to the process, so they are put back at the end. The checks in between
    // are EXPECTs, which let a failed case still reach that cleanup.
    const uint32_t saved = DeviceClassFlags;
    _QNNewsMessage news;
    news.GetImages() = {"summer"};
    // A phone takes the picture one step below its screen scale (2x loads ~1x, 3x loads ~2x),
    // while a tablet takes its own scale. A thumbnail ignores the scale.
    struct Case
    {
        uint32_t device;
        bool thumbnail;
        const char* url;
    } cases[] = {
        {kDeviceClassPhone | kDeviceClassScale2x, false, "http://127.0.0.1:29800/assets/summer~1x.jpg"},
        {kDeviceClassPhone | kDeviceClassScale3x, false, "http://127.0.0.1:29800/assets/summer~2x.jpg"},
        {kDeviceClassTablet | kDeviceClassScale1x, false, "http://127.0.0.1:29800/assets/summer~1x.jpg"},
        {kDeviceClassTablet | kDeviceClassScale2x, false, "http://127.0.0.1:29800/assets/summer~2x.jpg"},
        {kDeviceClassTablet | kDeviceClassScale3x, true, "http://127.0.0.1:29800/assets/summer~thumb.jpg"},
    };
    for (const Case& c : cases) {
        DeviceClassFlags = c.device;
        EXPECT_EQ(news.GetImageUrl(0, c.thumbnail), c.url);
    }
    // With one picture, index 1 is just past the end; it and a negative index give an empty
    // address.
    EXPECT_EQ(news.GetImageUrl(1, false), "");
    EXPECT_EQ(news.GetImageUrl(-1, false), "");
    DeviceClassFlags = saved;
    // Both globals point at locals of this test and must not outlive them.
    g_QNSettings = nullptr;
    g_QNFileManager = nullptr;
    unsetenv("VELMORA_DATA_DIR");
}

}  // namespace
