/*
 * Checks how the content catalogue turns "items.xml" into typed items, and which values its
 * built-in board styles carry. The fixture points the file layer at temporary folders through
 * environment variables; a test then writes a document there, calls LoadItems on a local catalogue
 * and looks the items up by id, using dynamic_cast to see which class was made for each. Items
 * come from the document and can be reloaded, while the board styles are there without one. The
 * file manager, the log and the catalogue hooks are shared by the whole process, so they are set
 * up and put back around the tests.
 */
#include "QNBoardContentInfo.h"
#include "QNCheckerContentInfo.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNDiceContentInfo.h"
#include "QNEmoteContentInfo.h"
#include "QNFileManager.h"
#include "QNLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A file layer over temporary folders; "items.xml" is written as a packaged asset.
class ContentCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string; the
        // result is a folder no other run shares.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-shop-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
        std::filesystem::create_directories(_dir + "/assets");
        // The variables are in place before the file manager is made, so its folders are the
        // temporary ones even if it reads them on construction. The last argument replaces a value
        // inherited from the shell.
        setenv("VELMORA_DATA_DIR", (_dir + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (_dir + "/cache").c_str(), 1);
        setenv("VELMORA_ASSET_DIR", (_dir + "/assets").c_str(), 1);
        g_QNFileManager = new _QNFileManager();
        // The log is one instance for the process; without this, Contains could find a line left
        // by an earlier test.
        _QNLog::Instance().Clear();
    }
    void TearDown() override
    {
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        unsetenv("VELMORA_ASSET_DIR");
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    // Opening the stream truncates the file, so a second call replaces the document. The stream is
    // a temporary and closes at the end of the statement, which leaves the whole text on disk
    // before LoadItems runs.
    void WriteItems(const std::string& body)
    {
        std::ofstream(_dir + "/assets/items.xml") << "<?xml version=\"1.0\"?>\n<items>" << body << "</items>\n";
    }

    std::string _dir;
};

// Takes ids on both sides of each boundary: below 2000, negative ids included, gives checkers,
// then each block of a thousand gives boards, dice and emotes, and 5000 gives nothing.
TEST_F(ContentCatalogTest, IdRangesPickTheKind)
{
    WriteItems(R"(<item id="1999"/><item id="2000"/><item id="2999"/><item id="3000"/><item id="3999"/>
                  <item id="4000"/><item id="4999"/><item id="5000"/><item id="-3"/><item source="x"/>)");
    _QNContentCatalog catalog;
    catalog.LoadItems();
    struct Case {
        int id;
        const char* kind;
    };
    for (const Case& c : {Case{1999, "checker"}, {-3, "checker"}, {2000, "board"}, {2999, "board"}, {3000, "dice"},
                          {3999, "dice"}, {4000, "emote"}, {4999, "emote"}, {5000, "none"}}) {
        // A null result reads as "none" and an item of an unexpected class as "?", so a wrong kind
        // shows up by name in the failure instead of passing as absent.
        const _QNBaseContentInfo* info = catalog.FindContent(c.id);
        const std::string kind = info == nullptr                                            ? "none"
                                 : dynamic_cast<const _QNCheckerContentInfo*>(info) != nullptr ? "checker"
                                 : dynamic_cast<const _QNBoardContentInfo*>(info) != nullptr   ? "board"
                                 : dynamic_cast<const _QNDiceContentInfo*>(info) != nullptr    ? "dice"
                                 : dynamic_cast<const _QNEmoteContentInfo*>(info) != nullptr   ? "emote"
                                                                                              : "?";
        EXPECT_EQ(kind, c.kind) << c.id;
        if (info != nullptr) {
            EXPECT_EQ(info->_id, c.id);
        }
    }
    // Ten elements are written; 5000 lies outside the ranges and one has no id, which leaves
    // eight.
    EXPECT_EQ(catalog.CountItems(), 8u);  // the item without an id is skipped
}

// Brightness, contrast and saturation are given in percent, so 25 becomes 0.25 and 150 becomes
// 1.5. The hues fit degrees limited to 180 either way and divided by 360: 200 gives 0.5, -400
// gives -0.5 and 90 gives 0.25.
TEST_F(ContentCatalogTest, AttributesAndDefaults)
{
    WriteItems(R"(<item id="3001" source="dice_a" anim="roll_a" b="25" c="-50" s="150" h="200"/>
                  <item id="3002" h="-400" c="10"/>
                  <item id="3003" h="90"/>
                  <item id="2001" source="wood" colorful="YES"/>
                  <item id="2002" flipable="no" colorful="0"/>
                  <item id="4001" source="emote" sound="notification" clip="true" pausedTime="1.25"/>
                  <item id="4002" source=""/>)");
    _QNContentCatalog catalog;
    catalog.LoadItems();
    // The cast gives null both for an unknown id and for an item of another class, so one null
    // check covers the two.
    auto dice = [&](int id) { return dynamic_cast<const _QNDiceContentInfo*>(catalog.FindContent(id)); };
    ASSERT_NE(dice(3001), nullptr);
    EXPECT_EQ(dice(3001)->_source, "dice_a");
    EXPECT_EQ(dice(3001)->_anim, "roll_a");
    EXPECT_FLOAT_EQ(dice(3001)->_brightness, 0.25f);
    EXPECT_FLOAT_EQ(dice(3001)->_contrast, -0.5f);
    EXPECT_FLOAT_EQ(dice(3001)->_saturation, 1.5f);
    EXPECT_FLOAT_EQ(dice(3001)->_hue, 0.5f);
    EXPECT_FLOAT_EQ(dice(3002)->_hue, -0.5f);
    EXPECT_FLOAT_EQ(dice(3002)->_brightness, 0.0f);  // missing counts as 0
    EXPECT_FLOAT_EQ(dice(3003)->_hue, 0.25f);
    EXPECT_TRUE(dice(3002)->_source.empty());
    EXPECT_TRUE(dice(3002)->_anim.empty());

    auto board = [&](int id) { return dynamic_cast<const _QNBoardContentInfo*>(catalog.FindContent(id)); };
    // Flags are read from words as well as digits: "YES" in capitals is true, "no" and "0" are
    // false.
    EXPECT_TRUE(board(2001)->_colorful);
    EXPECT_TRUE(board(2001)->_flipable);  // missing: flipable
    EXPECT_FALSE(board(2002)->_flipable);
    EXPECT_FALSE(board(2002)->_colorful);

    auto emote = [&](int id) { return dynamic_cast<const _QNEmoteContentInfo*>(catalog.FindContent(id)); };
    EXPECT_EQ(emote(4001)->_source, "emote");
    EXPECT_EQ(emote(4001)->_sound, "notification");
    EXPECT_TRUE(emote(4001)->_clip);
    EXPECT_DOUBLE_EQ(emote(4001)->_pausedTime, 1.25);
    EXPECT_TRUE(emote(4002)->_source.empty());
    EXPECT_FALSE(emote(4002)->_clip);
    EXPECT_DOUBLE_EQ(emote(4002)->_pausedTime, 0.0);
}

// With a duplicate id the earlier element in the document wins. A reload drops the items of the
// previous document instead of merging the two.
TEST_F(ContentCatalogTest, FirstItemOfAnIdStaysAndReloadReplacesItemsOnly)
{
    WriteItems(R"(<item id="7" source="first"/><item id="7" source="second"/>)");
    _QNContentCatalog catalog;
    catalog.LoadItems();
    ASSERT_NE(catalog.FindContent(7), nullptr);
    EXPECT_EQ(catalog.FindContent(7)->_source, "first");

    // The pointer itself is compared later, not the values: a style obtained before a reload must
    // still be the same object after it.
    const _QNBoardStyle* style = catalog.GetBoardStyle(1);
    WriteItems(R"(<item id="8" source="other"/>)");
    catalog.LoadItems();
    EXPECT_EQ(catalog.FindContent(7), nullptr);
    ASSERT_NE(catalog.FindContent(8), nullptr);
    EXPECT_EQ(catalog.GetBoardStyle(1), style);

    // Item 8 is still loaded at this point, so a count of zero shows that a failed load also
    // clears what was there.
    std::filesystem::remove(_dir + "/assets/items.xml");
    catalog.LoadItems();  // no document: empty
    EXPECT_EQ(catalog.CountItems(), 0u);
    EXPECT_EQ(catalog.GetBoardStyle(6)->_id, 6);
}

TEST_F(ContentCatalogTest, BrokenDocumentLeavesTheCatalogEmpty)
{
    // The text ends inside the first element, after a complete id and source; nothing of it may be
    // kept.
    std::ofstream(_dir + "/assets/items.xml") << "<items><item id=\"3001\" source=\"a\"";
    _QNContentCatalog catalog;
    catalog.LoadItems();
    EXPECT_EQ(catalog.CountItems(), 0u);
    // The same catalogue loads again after the failure. "abc" is not a number, so that element is
    // skipped and its value logged, while 12 counts although it has no source.
    WriteItems(R"(<item id="abc" source="a"/><item id="12"/>)");
    catalog.LoadItems();
    EXPECT_EQ(catalog.CountItems(), 1u);
    EXPECT_TRUE(_QNLog::Instance().Contains("abc"));
}

// Names that become file names or name formats stay plain: no conversion, no path.
TEST_F(ContentCatalogTest, UnsafeNamesCountAsAbsentAndAreLogged)
{
    // Covers a format conversion, a parent folder, a space, a slash and a backslash. "ok-Name_9"
    // shows that letters, digits, hyphen and underscore pass.
    WriteItems(R"(<item id="3001" source="dice_%s" anim="../roll"/>
                  <item id="3002" source="ok-Name_9" anim="roll 1"/>
                  <item id="2001" source="a/b"/>
                  <item id="4001" source="em%dote"/>
                  <item id="1001" source="..\x"/>)");
    _QNContentCatalog catalog;
    catalog.LoadItems();
    auto dice = [&](int id) { return dynamic_cast<const _QNDiceContentInfo*>(catalog.FindContent(id)); };
    EXPECT_TRUE(dice(3001)->_source.empty());
    EXPECT_TRUE(dice(3001)->_anim.empty());
    EXPECT_EQ(dice(3002)->_source, "ok-Name_9");
    EXPECT_TRUE(dice(3002)->_anim.empty());
    // Only the name is dropped: the item itself stays in the catalogue with an empty source.
    for (int id : {2001, 4001, 1001}) {
        ASSERT_NE(catalog.FindContent(id), nullptr) << id;
        EXPECT_TRUE(catalog.FindContent(id)->_source.empty()) << id;
    }
    EXPECT_TRUE(_QNLog::Instance().Contains("item 3001: source"));
    EXPECT_TRUE(_QNLog::Instance().Contains("item 3001: anim"));
    EXPECT_TRUE(_QNLog::Instance().Contains("item 4001: source"));
}

// No document is loaded here, so the styles must come with the catalogue's construction. Ids run
// from 1 to 6, and the neighbours 0 and 7 give null.
TEST_F(ContentCatalogTest, BuiltInBoardStyles)
{
    _QNContentCatalog catalog;
    EXPECT_EQ(catalog.GetMaxBoardStyleId(), 6);
    EXPECT_EQ(catalog.GetBoardStyle(7), nullptr);
    EXPECT_EQ(catalog.GetBoardStyle(0), nullptr);
    const _QNBoardStyle& one = *catalog.GetBoardStyle(1);
    EXPECT_EQ(one._id, 1);
    EXPECT_EQ(one._flag, 0);
    // Block(false) holds the phone layout and Block(true) the tablet one.
    const _QNBoardStyleBlock& phone = one.Block(false);
    EXPECT_FLOAT_EQ(phone.side1TrayNardeX, 8);
    EXPECT_FLOAT_EQ(phone.side1TrayNardeY, 32);
    EXPECT_FLOAT_EQ(phone.side0TrayX, 446);
    EXPECT_FLOAT_EQ(phone.side0TrayY, 183);
    EXPECT_FLOAT_EQ(phone.unnamed10, -12);
    EXPECT_FLOAT_EQ(phone.trayStep, 7);
    EXPECT_FLOAT_EQ(phone.side1BarY, 198);
    EXPECT_FLOAT_EQ(phone.timerAnchorX, 20);
    EXPECT_FLOAT_EQ(phone.timerAnchorY, 163);
    EXPECT_FLOAT_EQ(phone.cubeAnchorX, 21);
    EXPECT_FLOAT_EQ(phone.cubeAnchorY, 161);
    EXPECT_FLOAT_EQ(phone.numbersY, 6);
    const _QNBoardStyleBlock& tablet = one.Block(true);
    EXPECT_FLOAT_EQ(tablet.side0TrayX, 940);
    EXPECT_FLOAT_EQ(tablet.side0TrayY, 456);
    EXPECT_FLOAT_EQ(tablet.cubeAnchorY, 385);
    EXPECT_FLOAT_EQ(tablet.numbersY, 35);
    EXPECT_FLOAT_EQ(one._whiteShine.mode, 1);
    EXPECT_FLOAT_EQ(one._whiteShine.saturation, 0.3f);
    EXPECT_FLOAT_EQ(one._blackShine.saturation, 0.75f);
    // The values where the styles differ.
    const _QNBoardStyle& two = *catalog.GetBoardStyle(2);
    EXPECT_FLOAT_EQ(two.Block(false).side1TrayNardeY, 38);
    EXPECT_FLOAT_EQ(two.Block(false).trayStep, 6.5f);
    EXPECT_FLOAT_EQ(two.Block(true).numbersY, 17);
    EXPECT_FLOAT_EQ(two._whiteShine.saturation, -0.5f);
    const _QNBoardStyle& six = *catalog.GetBoardStyle(6);
    EXPECT_FLOAT_EQ(six.Block(false).side0BadgeRefY, 184);
    EXPECT_FLOAT_EQ(six.Block(false).side0TrayY, 182);
    EXPECT_FLOAT_EQ(six.Block(false).lightOffset, 2);
    EXPECT_FLOAT_EQ(six.Block(true).lightOffset, 5);
    EXPECT_FLOAT_EQ(six._blackShine.saturation, -0.5f);
    EXPECT_FLOAT_EQ(catalog.GetBoardStyle(5)->_blackShine.brightness, 1.2f);
    EXPECT_FLOAT_EQ(catalog.GetBoardStyle(3)->_whiteShine.alpha, 65);
}

// Once the hooks are installed, constructing the options creates the global catalogue and
// destroying them sets the pointer back to null; the inner scope forces that destruction.
TEST_F(ContentCatalogTest, TheOptionsOwnTheCatalog)
{
    _QNContentCatalog::InstallInOptions();
    {
        _QNConfig options;
        ASSERT_NE(g_QNContentCatalog, nullptr);
        EXPECT_NE(g_QNContentCatalog->GetBoardStyle(1), nullptr);
    }
    EXPECT_EQ(g_QNContentCatalog, nullptr);
    // The hooks are static and would outlive this test, so they are taken out again; options made
    // afterwards leave the global null.
    _QNConfig::SetCatalogHooks(nullptr, nullptr);
    _QNConfig bare;
    EXPECT_EQ(g_QNContentCatalog, nullptr);
}

// Runs the real document through the same loader and checks the ids by kind.
TEST_F(ContentCatalogTest, ShippedItemsReadCleanly)
{
    std::filesystem::copy_file(std::string(VELMORA_SOURCE_DIR) + "/Resources/cards/items.xml", _dir + "/assets/items.xml");
    _QNContentCatalog catalog;
    catalog.LoadItems();
    for (int id : {3001, 3002, 3003, 3004, 3005}) {
        auto dice = dynamic_cast<const _QNDiceContentInfo*>(catalog.FindContent(id));
        ASSERT_NE(dice, nullptr) << id;
        EXPECT_FALSE(dice->_source.empty());
        EXPECT_FALSE(dice->_anim.empty());
    }
    for (int id : {1001, 1002, 1003}) {
        auto checkers = dynamic_cast<const _QNCheckerContentInfo*>(catalog.FindContent(id));
        ASSERT_NE(checkers, nullptr) << id;
        EXPECT_FALSE(checkers->_source.empty());
    }
    // The gallery's two kinds of overlay: a colourful one, and one that is never mirrored.
    auto colourful = dynamic_cast<const _QNBoardContentInfo*>(catalog.FindContent(2001));
    auto fixed = dynamic_cast<const _QNBoardContentInfo*>(catalog.FindContent(2002));
    ASSERT_NE(colourful, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(colourful->_colorful);
    EXPECT_TRUE(colourful->_flipable);
    EXPECT_FALSE(fixed->_colorful);
    EXPECT_FALSE(fixed->_flipable);
    for (int id = 4001; id <= 4008; ++id)
        EXPECT_NE(dynamic_cast<const _QNEmoteContentInfo*>(catalog.FindContent(id)), nullptr) << id;
    auto emote = dynamic_cast<const _QNEmoteContentInfo*>(catalog.FindContent(4001));
    ASSERT_NE(emote, nullptr);
    EXPECT_EQ(emote->_source, "emote");
    // SetUp cleared the log, so a line naming the document could only come from this test's load.
    EXPECT_FALSE(_QNLog::Instance().Contains("items.xml"));
}

} // namespace
