/*
 * Checks the help from its row texts up to the screen: how a row string is split, how many
 * sections and rows a topic has, and what taps, links and the close key do. The first two need
 * only static functions of _QNHelp; the others run a live screen with a fixed text table and a
 * link launcher that records addresses instead of opening them. Cells are found through the
 * table's pool, so a row has to be scrolled into view before it can be tapped or examined.
 */
#include "MenuScene.h"

#include "LinkOpener.h"
#include "QNBackButton.h"
#include "QNBaseScrollWindow.h"
#include "QNFormat.h"
#include "QNGUIImage.h"
#include "QNGUILinkTextBox.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNHelp.h"
#include "QNHelpScreen.h"
#include "QNKeyCode.h"
#include "QNLog.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Texts of the test: topic 0 holds the three row forms and a name that must not become a file.
const char* Texts(const char* key)
{
    // Static, so the returned pointers stay valid for the whole run. The section number in a cell
    // key is one lower than in the table, whose section 0 has no rows: help_0_cell_2_0 is looked
    // up below as section 3, row 0.
    static const std::map<std::string, std::string> kTexts = {
        {"CodeOfConductURL", "https://velmora.example/conduct"},
        {"PrivacyPolicyURL", "https://velmora.example/privacy"},
        {"Site", "velmora.example"},
        {"help_0_cell_0_0", "Word#web_icon"},
        {"help_0_cell_0_1", "Word#"},
        {"help_0_cell_1_0", "Go^https://x"},
        {"help_0_cell_2_0", "Look#../../secret"},
        {"help_0_cell_3_0", "Plain words"},
    };
    const auto it = kTexts.find(key);
    return it == kTexts.end() ? nullptr : it->second.c_str();
}

class HelpScreen : public MenuScene
{
public:
    explicit HelpScreen(bool tablet = false) : MenuScene(tablet) {}

    void SetUp() override
    {
        MenuScene::SetUp();
        SetTextLookup(&Texts);
        // The last argument is the address; returning true reports the launch as done. The lambda
        // holds this, so TearDown has to remove it before the fixture is gone.
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            opened.push_back(arguments.back());
            return true;
        });
    }
    void TearDown() override
    {
        SetLinkLauncher(nullptr);
        SetTextLookup(nullptr);
        MenuScene::TearDown();
    }

    _QNHelp* Open()
    {
        manager->SwitchScreen(kScreenHelp);
        Wait(1.0f);
        // Null when the manager is showing another screen, which is why the tests assert on the
        // result before using it.
        auto* screen = dynamic_cast<_QNHelpScreen*>(manager->GetScreen());
        return screen ? screen->GetHelp() : nullptr;
    }
    // The shown cell of the table for the entry; null when it is not shown.
    static _QNGUITableCell* Cell(_QNGUITable* table, int section, int row)
    {
        // The pool can also hold cells that are not attached to the table, so the parent is
        // compared before section and row. Headers are skipped because they could otherwise be
        // taken for a row.
        for (_QNGUITableCell* cell : table->GetPool())
            if (cell->GetParent() == table && !cell->IsHeader() && cell->GetSection() == section &&
                cell->GetRow() == row)
                return cell;
        return nullptr;
    }
    template <class T>
    static T* Find(_QNGUIComponent* parent)
    {
        // Looks at direct children only and returns the first of the type. A null parent ends the
        // loop at once and gives null.
        for (int i = 0; parent && i < parent->GetSubviewCount(); ++i)
            if (auto* found = dynamic_cast<T*>(parent->GetSubview(i)))
                return found;
        return nullptr;
    }

    std::vector<std::string> opened;
};

class HelpOnATablet : public HelpScreen
{
public:
    HelpOnATablet() : HelpScreen(true) {}
};

TEST(HelpRows, TheImageFormWinsThenLinksThenPlainText)
{
    // A '#' with something after it makes a picture row, and the rest is its target even when it
    // contains '^': "Both#pic^..." is a picture, not a link. With nothing after the '#', the row
    // is plain and keeps the sign, so "Word#" is shown whole. A null text becomes an empty plain
    // row.
    const struct
    {
        const char* text;
        _QNHelp::Row::Kind kind;
        const char* shown;
        const char* target;
    } cases[] = {
        {"Word#pic", _QNHelp::Row::kImage, "Word", "pic"},
        {"Word#", _QNHelp::Row::kPlain, "Word#", ""},
        {"Go^https://x", _QNHelp::Row::kLink, "Go", "https://x"},
        {"Both#pic^https://x", _QNHelp::Row::kImage, "Both", "pic^https://x"},
        {"Odd#^https://x", _QNHelp::Row::kImage, "Odd", "^https://x"},
        {"Just words", _QNHelp::Row::kPlain, "Just words", ""},
        {nullptr, _QNHelp::Row::kPlain, "", ""},
    };
    for (const auto& c : cases)
    {
        const _QNHelp::Row row = _QNHelp::ParseRow(c.text);
        EXPECT_EQ(row.kind, c.kind) << (c.text ? c.text : "(null)");
        EXPECT_EQ(row.text, c.shown);
        EXPECT_EQ(row.target, c.target);
    }
    for (const char* name : {"pic", "dice_6", "board-1"})
        EXPECT_TRUE(_QNHelp::IsPlainImageName(name)) << name;
    // A dot is refused as well as a slash, which rules out both a parent folder and a name that
    // brings its own extension.
    for (const char* name : {"", "../x", "a/b", "a\\b", "pic.png", "^https://x", "x y"})
        EXPECT_FALSE(_QNHelp::IsPlainImageName(name)) << name;
}

TEST(HelpTopics, SectionsAndRowsOfTheTopicTable)
{
    // Section 0 has no rows in any of these topics, so the rows proper begin at section 1. Topics
    // 7 and 23 have that one section and nothing else.
    const struct
    {
        int topic;
        std::vector<int> rows;  // of sections 0, 1, ...
    } cases[] = {
        {0, {0, 2, 1, 1, 1}},
        {1, {0, 2, 1, 3, 2, 2, 1, 1}},
        {4, {0, 1, 1, 1, 2, 1}},
        {13, {0, 2, 1, 1, 1, 2, 3, 2, 1}},
        {14, {0, 1, 1, 2, 1, 3}},
        {20, {0, 1}},
        {7, {0}},
        {23, {0}},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(_QNHelp::GetTopicSections(c.topic), static_cast<int>(c.rows.size())) << c.topic;
        for (int s = 0; s < static_cast<int>(c.rows.size()); ++s)
            EXPECT_EQ(_QNHelp::GetTopicRows(c.topic, s), c.rows[s]) << c.topic << " " << s;
    }
    EXPECT_EQ(_QNHelp::GetTopicSections(10), 15);
    EXPECT_EQ(_QNHelp::GetTopicRows(10, 10), 5);
    EXPECT_EQ(_QNHelp::GetTopicRows(12, 15), 2);
}

TEST_F(HelpScreen, TheIndexHasThirteenEntriesTaggedBySectionAndRow)
{
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetTopic(), _QNHelp::kNoTopic);
    _QNGUITable* index = help->GetIndexTable();
    EXPECT_EQ(help->GetSectionCount(index), 3);
    // 5 + 5 + 3 gives the thirteen entries.
    const int rows[] = {5, 5, 3};
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(help->GetRowCount(index, s), rows[s]);
    _QNGUITableCell* first = Cell(index, 0, 0);
    _QNGUITableCell* second = Cell(index, 0, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->_tag, 0);
    EXPECT_EQ(second->_tag, 1);
    EXPECT_TRUE(help->GetWindow()->_visible);
    EXPECT_FALSE(help->GetTopicPanel()->_visible);
}

TEST_F(HelpScreen, TheCodeOfConductOpensInTheBrowserAndTheIndexStays)
{
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    _QNGUITable* index = help->GetIndexTable();
    // The conduct entry is in the last section, and Cell finds only rows that are shown, so the
    // index is scrolled to its end first.
    index->SetContentOffset(0.0f, index->GetContentHeight() - index->GetHeight());
    Wait(0.2f);
    _QNGUITableCell* conduct = Cell(index, 2, 1);
    ASSERT_NE(conduct, nullptr);
    EXPECT_EQ(conduct->_tag, _QNHelp::kCodeOfConduct);
    TapOn(conduct);
    Wait(0.5f);
    EXPECT_EQ(opened, std::vector<std::string>{"https://velmora.example/conduct"});
    EXPECT_EQ(help->GetTopic(), _QNHelp::kNoTopic);
    EXPECT_TRUE(help->GetWindow()->_visible);
    EXPECT_FALSE(help->GetTopicPanel()->_visible);

    // Selecting the privacy policy also goes to the launcher rather than to a topic. The Site text
    // has no scheme, and the address expected from OpenSite has https put in front of it.
    help->SelectTopic(_QNHelp::kPrivacyPolicy);
    help->OpenSite(nullptr);
    const std::vector<std::string> expected = {"https://velmora.example/conduct", "https://velmora.example/privacy",
                                               "https://velmora.example"};
    EXPECT_EQ(opened, expected);
}

TEST_F(HelpScreen, RowFormsShowAPictureALinkOrPlainTextAndRefuseAPathAsAPicture)
{
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    // Emptied before the topic is built, so the message looked for at the end can only come from
    // this topic's rows.
    _QNLog::Instance().Clear();
    TapOn(Cell(help->GetIndexTable(), 0, 0));
    Wait(0.5f);
    ASSERT_EQ(help->GetTopic(), 0);
    EXPECT_FALSE(help->GetWindow()->_visible);
    EXPECT_TRUE(help->GetTopicPanel()->_visible);
    // Half strength over a topic; the index has it at 255 again.
    EXPECT_FLOAT_EQ(help->GetBackButton()->GetAlpha(), 127.0f);
    _QNGUITable* topic = help->GetTopicTable();

    _QNGUITableCell* picture = Cell(topic, 1, 0);
    ASSERT_NE(picture, nullptr);
    auto* image = Find<_QNGUIImage>(picture);
    ASSERT_NE(image, nullptr);
    // The row text names the picture without an extension, and .png is added to it.
    EXPECT_EQ(image->GetImageName(), "web_icon.png");
    // Each row form has its own reuse id: 0 for plain, 1 for picture, 2 for link. A recycled cell
    // therefore comes back with the subviews its form needs.
    EXPECT_EQ(picture->GetReuseId(), 1);

    _QNGUITableCell* plain = Cell(topic, 1, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Find<_QNGUIImage>(plain), nullptr);
    EXPECT_EQ(plain->GetReuseId(), 0);

    _QNGUITableCell* link = Cell(topic, 2, 0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetReuseId(), 2);
    EXPECT_FLOAT_EQ(topic->GetRowHeight(2, 0), 26.0f);
    auto* text = Find<_QNGUILinkTextBox>(link);
    ASSERT_NE(text, nullptr);
    TapOn(text);
    EXPECT_EQ(opened, std::vector<std::string>{"https://x"});

    // This text has the picture form, but its target contains dots and slashes. The row falls back
    // to the plain cell, without an image and with reuse id 0, and the refusal is logged.
    _QNGUITableCell* refused = Cell(topic, 3, 0);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(Find<_QNGUIImage>(refused), nullptr);
    EXPECT_EQ(refused->GetReuseId(), 0);
    EXPECT_TRUE(_QNLog::Instance().Contains("not a plain name"));
}

TEST_F(HelpOnATablet, ALinkRowIsThirtyEightHigh)
{
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    help->SelectTopic(0);
    Wait(0.5f);
    // The same link row is 26 high on the phone, and the header of section 0 is 26 there against
    // 52 here.
    EXPECT_FLOAT_EQ(help->GetTopicTable()->GetRowHeight(2, 0), 38.0f);
    EXPECT_FLOAT_EQ(help->GetTopicTable()->GetHeaderHeight(0), 52.0f);
}

TEST_F(HelpScreen, TopicThirteenHasNineSectionsAndTopicTwentyNoHeaders)
{
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    help->SelectTopic(13);
    Wait(0.5f);
    _QNGUITable* topic = help->GetTopicTable();
    // The live table has to agree with the static counts: nine sections, the last with a single
    // row.
    EXPECT_EQ(help->GetSectionCount(topic), 9);
    EXPECT_EQ(help->GetRowCount(topic, 8), 1);
    EXPECT_FLOAT_EQ(topic->GetHeaderHeight(0), 26.0f);
    EXPECT_GT(topic->GetHeaderHeight(1), 0.0f);
    // The back button's height is added below the last row.
    EXPECT_GE(topic->GetContentHeight(), topic->GetEntryBottom(8, 0) + help->GetBackButton()->GetHeight());

    // The same table object serves both topics, so the pointer taken above is still used after the
    // switch.
    help->OnBack(nullptr);
    help->SelectTopic(20);
    Wait(0.5f);
    EXPECT_EQ(help->GetSectionCount(topic), 2);
    // The section is there and has a row, but its header takes no space.
    EXPECT_FLOAT_EQ(topic->GetHeaderHeight(1), 0.0f);
    _QNGUITableCell* cell = Cell(topic, 1, 0);
    ASSERT_NE(cell, nullptr);
    auto* text = Find<_QNGUITextBox>(cell);
    ASSERT_NE(text, nullptr);
    // Centred at the top of the cell.
    EXPECT_EQ(text->GetLayoutFlags(), kLayoutTop | kLayoutCenterX);
}

TEST_F(HelpScreen, EscapeClosesTheTopicThenReturnsToTheMenu)
{
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    help->SelectTopic(11);
    Wait(0.5f);
    // The first press is used up by the open topic: the index returns and the screen kind stays
    // the same. Only the second press, with no topic open, leaves for the menu.
    Key(kKeyClose);
    Wait(0.5f);
    EXPECT_EQ(help->GetTopic(), _QNHelp::kNoTopic);
    EXPECT_TRUE(help->GetWindow()->_visible);
    EXPECT_FALSE(help->GetTopicPanel()->_visible);
    EXPECT_FLOAT_EQ(help->GetBackButton()->GetAlpha(), 255.0f);
    EXPECT_EQ(manager->_currentKind, kScreenHelp);

    Key(kKeyClose);
    Wait(1.5f);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
}

}  // namespace
