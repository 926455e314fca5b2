#include "ListScene.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNTableCallback.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

// A data source over plain vectors: rows and a header height per section, row heights from a rule,
// and a record of the entries it was asked for (by global index).
struct Source
{
    std::vector<int> rows;
    std::vector<int> headers;
    int (*rowHeight)(int section, int row) = [](int, int) { return 10; };
    bool reuse = true;
    std::vector<int> asked;

    int Sections(_QNGUITable*) { return static_cast<int>(rows.size()); }
    int HeaderHeight(_QNGUITable*, int s) { return headers[s]; }
    int Rows(_QNGUITable*, int s) { return rows[s]; }
    int RowHeight(_QNGUITable*, int s, int r) { return rowHeight(s, r); }
    _QNGUITableCell* Header(_QNGUITable* table, int s) { return View(table, s, -1, 1); }
    _QNGUITableCell* Cell(_QNGUITable* table, int s, int r) { return View(table, s, r, 2); }

    _QNGUITableCell* View(_QNGUITable* table, int s, int r, int reuseId)
    {
        asked.push_back(table->GetGlobalIndex(s, r));
        _QNGUITableCell* cell = reuse ? table->DequeueReusableCell(reuseId) : nullptr;
        return cell ? cell : table->CreateCell(reuseId);
    }

    _QNTableCallback* Bind()
    {
        return new _QNDefaultTableCallback<Source>(this, &Source::Sections, &Source::HeaderHeight, &Source::Header,
                                                   &Source::Rows, &Source::RowHeight, &Source::Cell);
    }
};

struct Tables : ListScene
{
    _QNGUITable* Make(float width, float height)
    {
        table = Add(new _QNGUITable);
        table->SetPosition(10, 10);
        table->SetSize(width, height);
        table->SetDataSource(source.Bind());
        return table;
    }

    // Cells on the table, by global index.
    std::map<int, _QNGUITableCell*> Shown() const
    {
        std::map<int, _QNGUITableCell*> shown;
        for (_QNGUITableCell* cell : table->GetPool())
            if (cell->GetParent() == table)
                shown[cell->GetIndex()] = cell;
        return shown;
    }
    std::set<int> Keys(const std::map<int, _QNGUITableCell*>& cells) const
    {
        std::set<int> keys;
        for (const auto& [index, cell] : cells)
            keys.insert(index);
        return keys;
    }

    // The children are the visible range's entries at their layout y minus the offset, headers
    // still inside the bounds and the bar; what a jump left behind lies outside and is free.
    void ExpectExactlyTheVisibleEntries()
    {
        int s0, r0, s1, r1;
        table->FindEntryAt(std::ceil(table->GetOffsetY()), s0, r0);
        table->FindEntryAt(std::floor(table->GetOffsetY() + table->GetHeight()), s1, r1);
        const int g0 = table->GetGlobalIndex(s0, r0), g1 = table->GetGlobalIndex(s1, r1);
        ASSERT_EQ(table->GetFirstVisibleIndex(), g0);
        ASSERT_EQ(table->GetLastVisibleIndex(), g1);
        std::set<int> inRange;
        for (int i = 0; i < table->GetSubviewCount(); ++i)
        {
            _QNGUIComponent* child = table->GetSubview(i);
            if (child == table->GetScrollbar())
                continue;
            auto* cell = dynamic_cast<_QNGUITableCell*>(child);
            ASSERT_NE(cell, nullptr);
            const float y = cell->GetMarginY();
            const bool inside = y + cell->GetHeight() > 0 && y < table->GetHeight();
            if (cell->GetIndex() >= g0 && cell->GetIndex() <= g1)
            {
                ASSERT_TRUE(inRange.insert(cell->GetIndex()).second) << "two views of entry " << cell->GetIndex();
                ASSERT_EQ(y, table->GetEntryTop(cell->GetSection(), cell->GetRow()) - table->GetOffsetY());
                ASSERT_EQ(cell->GetHeight(), table->GetRowHeight(cell->GetSection(), cell->GetRow()));
                ASSERT_EQ(cell->IsHeader(), cell->GetRow() == -1);
            }
            else if (cell->IsHeader() && inside)
            {
                continue;
            }
            else
            {
                ASSERT_FALSE(inside) << "entry " << cell->GetIndex() << " outside the range is on view";
            }
        }
        ASSERT_EQ(static_cast<int>(inRange.size()), g1 - g0 + 1);
    }

    Source source;
    _QNGUITable* table = nullptr;
};

// Ten sections of 1,000 rows between them: section 3 without rows, section 5 with a header of
// height 0; rows of 20, 25 or 30.
struct LongTable : Tables
{
    void SetUp() override
    {
        Tables::SetUp();
        source.rows = {120, 110, 115, 0, 105, 125, 100, 110, 105, 110};
        source.headers = {30, 30, 30, 30, 30, 0, 30, 30, 30, 30};
        source.rowHeight = [](int, int r) { return 20 + (r % 3) * 5; };
        Make(200, 100);
        table->ShowScrollbar(true);
        table->ReloadData();
        Frame();
    }

    void FramesChecked(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            ASSERT_NO_FATAL_FAILURE(ExpectExactlyTheVisibleEntries());
            // A view of 100 meets seven entries at most (rows of 20 or more), a header of 0 besides.
            ASSERT_LE(table->GetPool().size(), 10u) << "the pool outgrew a screenful";
        }
    }
};

}  // namespace

TEST_F(LongTable, ScrolledEndToEndByDragsInertiaAndJumpsItShowsExactlyTheVisibleEntries)
{
    float height = 0;
    for (std::size_t s = 0; s < source.rows.size(); ++s)
    {
        height += static_cast<float>(source.headers[s]);
        for (int r = 0; r < source.rows[s]; ++r)
            height += static_cast<float>(source.rowHeight(static_cast<int>(s), r));
    }
    ASSERT_EQ(table->GetContentHeight(), height);
    ASSERT_NO_FATAL_FAILURE(ExpectExactlyTheVisibleEntries());
    const float end = height - 100;

    // Flicks upwards through the input manager, each coasting after the release.
    for (int flick = 0; flick < 200 && table->GetOffsetY() < end; ++flick)
    {
        Touch(kTouchBegan, 110, 105);
        for (int i = 1; i <= 6; ++i)
        {
            ASSERT_NO_FATAL_FAILURE(FramesChecked(1));
            Touch(kTouchMoved, 110, 105 - 16.0f * i);
            ASSERT_NO_FATAL_FAILURE(ExpectExactlyTheVisibleEntries());
        }
        Touch(kTouchEnded);
        ASSERT_NO_FATAL_FAILURE(FramesChecked(30));
    }
    ASSERT_EQ(table->GetOffsetY(), end);

    // Jumps anywhere, near and far.
    std::mt19937 jumps(7);
    for (int i = 0; i < 80; ++i)
    {
        table->SetContentOffset(0, static_cast<float>(jumps() % static_cast<unsigned>(end)));
        ASSERT_NO_FATAL_FAILURE(ExpectExactlyTheVisibleEntries());
        ASSERT_NO_FATAL_FAILURE(FramesChecked(1));
    }

    // Pan gestures all the way back.
    table->OnGesture(0, 100, 50, 0, 0);
    while (table->GetOffsetY() > 0)
    {
        table->OnGesture(1, 100, 50, 0, 47.5f);
        ASSERT_NO_FATAL_FAILURE(FramesChecked(1));
    }
    EXPECT_EQ(table->GetFirstVisibleIndex(), 0);
}

TEST_F(Tables, TheSixBranchesOfTheVisibleRangeUpdate)
{
    // One section: a header of 10 and 100 rows of 10; a view of 50 shows six entries.
    source.rows = {100};
    source.headers = {10};
    source.reuse = false;
    Make(100, 50);
    const struct
    {
        const char* name;
        float from, to;
        float height;  // the view's height after the move
        std::vector<int> added;
        std::vector<int> removed;  // null: nothing leaves
    } cases[] = {
        {"reload adds the whole range", -1, 0, 50, {0, 1, 2, 3, 4, 5}, {}},
        {"a jump up past the range adds it all, removes nothing", 500, 0, 50, {0, 1, 2, 3, 4, 5}, {}},
        {"up with overlap adds above, removes below", 500, 480, 50, {48, 49}, {54, 55}},
        {"a shrink inside the range adds nothing", 500, 500, 30, {}, {54, 55}},
        {"a jump down past the range adds it all, removes nothing", 0, 500, 50, {50, 51, 52, 53, 54, 55}, {}},
        {"down with overlap adds below the old last", 500, 520, 50, {56, 57}, {50, 51}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        table->SetSize(100, 50);
        table->SetContentOffset(0, c.from < 0 ? 0 : c.from);
        table->ReloadData();
        if (c.from < 0)
        {
            EXPECT_EQ(source.asked, c.added);
            continue;
        }
        std::map<int, _QNGUITableCell*> before = Shown();
        source.asked.clear();
        if (c.height != 50)
        {
            table->SetSize(100, c.height);
            table->LayoutVisibleCells();
        }
        else
        {
            table->SetContentOffset(0, c.to);
        }
        EXPECT_EQ(source.asked, c.added);
        std::vector<int> removed;
        for (const auto& [index, cell] : before)
            if (cell->GetParent() != table)
                removed.push_back(index);
        EXPECT_EQ(removed, c.removed);
    }
}

TEST_F(Tables, FindingTheEntryAtAContentY)
{
    source.rows = {2, 0, 3};
    source.headers = {20, 15, 0};
    Make(100, 50);
    table->_topSpace = 5;
    table->ReloadData();
    // Section 0: top 5, header to 25, rows to 35, 45; section 1: 45, header to 60; section 2: header
    // 60 to 60, rows to 70, 80, 90.
    const struct
    {
        float y;
        int section, row;
    } cases[] = {
        {-50, 0, -1}, {0, 0, -1},  {24.9f, 0, -1}, {25, 0, 0},  {35, 0, 1},  {45, 1, -1},
        {59, 1, -1},  {60, 2, 0},  {79, 2, 1},     {89, 2, 2},  {90, 2, 2},  {1e6f, 2, 2},
    };
    for (const auto& c : cases)
    {
        int s = -9, r = -9;
        table->FindEntryAt(c.y, s, r);
        EXPECT_EQ(s, c.section) << c.y;
        EXPECT_EQ(r, c.row) << c.y;
    }
    EXPECT_EQ(table->GetHeaderHeight(1), 15);
    EXPECT_EQ(table->GetHeaderHeight(2), 0);
    EXPECT_EQ(table->GetRowHeight(0, 1), 10);
    EXPECT_EQ(table->GetRowHeight(0, 2), 0);
    EXPECT_EQ(table->GetRowHeight(7, 0), 0);
    EXPECT_EQ(table->GetRowsHeight(2, 2).y, 20);
    EXPECT_EQ(table->GetContentHeight(), 90);

    // Past the end of a table whose last section has no rows: its header.
    source.rows = {2, 0};
    table->ReloadData();
    int s, r;
    table->FindEntryAt(1e6f, s, r);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(r, -1);
    source.rows = {};
    table->ReloadData();
    table->FindEntryAt(10, s, r);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Tables, AReloadWithFewerRowsClampsTheOffset)
{
    source.rows = {100};
    source.headers = {10};
    Make(100, 50);
    table->ReloadData();
    table->SetContentOffset(0, 900);
    ASSERT_EQ(table->GetOffsetY(), 900);
    source.rows = {20};
    table->ReloadData();
    EXPECT_EQ(table->GetContentHeight(), 210);
    EXPECT_EQ(table->GetOffsetY(), 160);
    EXPECT_EQ(Keys(Shown()), (std::set<int>{16, 17, 18, 19, 20}));
    ExpectExactlyTheVisibleEntries();
}

TEST_F(Tables, CellsOutsideTheBoundsAreReusedAndTheTableOwnsThemAll)
{
    source.rows = {100};
    source.headers = {10};
    Make(100, 50);
    table->ReloadData();
    const std::size_t pool = table->GetPool().size();
    ASSERT_EQ(pool, 6u);
    // A jump leaves the old cells where they were, outside the view: the five rows serve five of
    // the six new rows (the header's cell is of another kind).
    table->SetContentOffset(0, 600);
    EXPECT_EQ(table->GetPool().size(), pool + 1);
    ExpectExactlyTheVisibleEntries();

    // A source bound to nothing reloads to an empty table.
    table->SetDataSource(new _QNDefaultTableCallback<Source>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                             nullptr));
    table->ReloadData();
    EXPECT_EQ(table->GetContentHeight(), 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Tables, AHighlightedCellDarkensWhilePressed)
{
    source.rows = {5};
    source.headers = {0};
    Make(100, 50);
    table->ReloadData();
    Frame();
    _QNGUITableCell* cell = Shown().at(1);
    cell->_highlight = 1;
    cell->_touchable = true;
    cell->_enabled = true;
    Touch(kTouchBegan, 20, 15);
    EXPECT_EQ(cell->GetOwnColor().r, 0);
    EXPECT_EQ(cell->GetOwnColor().a, 127);
    Touch(kTouchEnded);
    EXPECT_EQ(cell->GetOwnColor().r, 255);
}
