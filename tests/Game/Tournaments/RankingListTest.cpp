// The ranking list in a scrolling box as the weekly panel and the challenge window hold it: only
// the rows in view and near it exist, each where its entry puts it, and scrolling, resizing, taps
// and a new ranking keep it so.
#include "QNCallback.h"
#include "QNGUIButton.h"
#include "QNGUIVBox.h"
#include "QNOnlinePlayer.h"
#include "QNRankingList.h"
#include "QNTouchCallback.h"
#include "QNWeeklyParts.h"
#include "WidgetScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct RankingList : WidgetScene
{
    static constexpr float kView = 200.0f;

    // A screen with room for the view at twice its height: what lies off the screen is not in view.
    RankingList() : WidgetScene(320, 480) {}

    void SetUp() override
    {
        WidgetScene::SetUp();
        scroll = Add(new _QNGUIVBox());
        scroll->_enabled = true;
        scroll->_touchable = true;
        scroll->SetPosition(20, 0);
        scroll->SetSize(260, kView);
        // Something above the list, as the panels have.
        auto* header = new _QNGUIComponent();
        header->SetSize(240, 30);
        scroll->AddSubview(header);
        list = new _QNRankingList();
        list->SetSize(240, 1);
        list->SetPosition(0, 30);
        scroll->AddSubview(list);
        Show(1000);
        Frame();
    }

    // A ranking of `count` players, player i + 1 in row i; rows tell their maker's taps.
    void Show(int count)
    {
        std::vector<std::unique_ptr<_QNOnlinePlayer>> entries;
        for (int i = 0; i < count; ++i)
        {
            auto entry = std::make_unique<_QNOnlinePlayer>();
            entry->SetId(i + 1);
            entry->SetName(("Player " + std::to_string(i + 1)).c_str());
            entries.push_back(std::move(entry));
        }
        list->SetEntries(std::move(entries), [this](const _QNOnlinePlayer& entry, int index, float width, float) {
            auto* row = new _QNGUIButton();
            row->_swallowTouches = false;
            row->SetSize(width, RankingRowHeight(index));
            row->_tag = static_cast<int>(entry.GetId());
            row->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<RankingList>(this, &RankingList::OnTap));
            return row;
        });
        scroll->OnLayoutChanged();
    }

    bool OnTap(_QNGUIComponent* row)
    {
        tapped.push_back(row->_tag);
        return true;
    }

    void ScrollTo(float offset)
    {
        scroll->SetContentOffset(0, offset);
        Frame();
    }

    // Rows that exist: one run of entries, the list's only children in entry order, each where its
    // entry puts it and as wide as the list; every row the view shows is among them, and none a
    // whole view or more out of it. Returns the run.
    std::pair<int, int> ExpectRowsAroundTheView()
    {
        const auto& made = list->GetMadeRows();
        EXPECT_FALSE(made.empty());
        if (made.empty())
            return {0, 0};
        const int first = made.begin()->first;
        const int end = std::prev(made.end())->first + 1;
        EXPECT_EQ(end - first, static_cast<int>(made.size())) << "the rows made are one run";
        EXPECT_EQ(list->GetSubviewCount(), static_cast<int>(made.size()));
        const float viewTop = scroll->GetBounds()[1];
        const float viewBottom = scroll->GetBounds()[3];
        int child = 0;
        for (const auto& [index, row] : made)
        {
            EXPECT_EQ(list->GetSubview(child++), row) << index << " among the children in entry order";
            EXPECT_EQ(row->_tag, index + 1);
            EXPECT_FLOAT_EQ(row->GetY(), list->GetRowTop(index)) << index;
            EXPECT_FLOAT_EQ(row->GetWidth(), list->GetWidth()) << index;
            const float* b = row->GetBounds();
            EXPECT_FLOAT_EQ(b[1], list->GetBounds()[1] + list->GetRowTop(index)) << index << " placed on the screen";
            EXPECT_LT(b[1], viewBottom + kView) << index << " far below the view";
            EXPECT_GT(b[3], viewTop - kView) << index << " far above the view";
        }
        for (int i = 0; i < list->GetRowCount(); ++i)
        {
            const float top = list->GetBounds()[1] + list->GetRowTop(i);
            const float bottom = top + RankingRowHeight(i);
            if (bottom > viewTop && top < viewBottom)
                EXPECT_NE(list->GetRow(i), nullptr) << i << " is in view";
        }
        return {first, end};
    }

    _QNGUIVBox* scroll = nullptr;
    _QNRankingList* list = nullptr;
    std::vector<int> tapped;
};

TEST_F(RankingList, OnlyTheRowsInViewAndNearItExistWhereverTheListIsScrolled)
{
    EXPECT_FLOAT_EQ(list->GetHeight(), 5 * RankingRowHeight(0) + 995 * RankingRowHeight(5));
    EXPECT_FLOAT_EQ(list->GetRowTop(6), 5 * RankingRowHeight(0) + RankingRowHeight(5));
    const float end = scroll->GetContentHeight() - kView;
    struct Case
    {
        const char* where;
        float offset;
    };
    for (const Case c : {Case{"top", 0.0f}, Case{"middle", 18000.0f}, Case{"end", end}, Case{"back at the top", 0.0f}})
    {
        SCOPED_TRACE(c.where);
        ScrollTo(c.offset);
        const auto [first, last] = ExpectRowsAroundTheView();
        if (c.offset == 0.0f)
            EXPECT_EQ(first, 0);
        if (c.offset == end)
        {
            EXPECT_EQ(last, 1000) << "the last row at the end";
            EXPECT_FLOAT_EQ(list->GetRow(999)->GetBounds()[3], scroll->GetBounds()[3]);
        }
    }

    // Moving a few points at a time keeps the rows made: nothing is made and dropped again.
    ScrollTo(9000.0f);
    const _QNGUIButton* row = list->GetRow(250);
    ASSERT_NE(row, nullptr);
    for (int step = 0; step < 10; ++step)
        ScrollTo(9000.0f + (step % 2 == 0 ? 20.0f : -20.0f));
    EXPECT_EQ(list->GetRow(250), row);
}

TEST_F(RankingList, AResizedViewOrListShowsItsRowsAgain)
{
    ScrollTo(5000.0f);
    const int before = static_cast<int>(list->GetMadeRows().size());
    scroll->SetSize(260, 2 * kView);
    Frame();
    ExpectRowsAroundTheView();
    EXPECT_GT(static_cast<int>(list->GetMadeRows().size()), before) << "a taller view shows more rows";

    // Rows are made as wide as the list: a narrower list makes them again.
    list->SetSize(200, list->GetHeight());
    Frame();
    ExpectRowsAroundTheView();
    for (const auto& made : list->GetMadeRows())
        EXPECT_FLOAT_EQ(made.second->GetWidth(), 200.0f);
}

TEST_F(RankingList, ARowInViewTakesTapsAndANewRankingReplacesTheRows)
{
    ScrollTo(3000.0f);
    const auto [first, end] = ExpectRowsAroundTheView();
    // The middle of the first row wholly in view.
    int shown = first;
    while (list->GetRow(shown)->GetBounds()[1] < scroll->GetBounds()[1])
        ++shown;
    ASSERT_LT(shown, end);
    const float* b = list->GetRow(shown)->GetBounds();
    Tap((b[0] + b[2]) / 2, (b[1] + b[3]) / 2);
    EXPECT_EQ(tapped, std::vector<int>{shown + 1});

    Show(3);
    Frame();
    EXPECT_EQ(list->GetRowCount(), 3);
    EXPECT_FLOAT_EQ(list->GetHeight(), 3 * RankingRowHeight(0));
    ScrollTo(0.0f);
    ExpectRowsAroundTheView();
    EXPECT_EQ(list->GetMadeRows().size(), 3u);

    Show(0);
    Frame();
    EXPECT_EQ(list->GetSubviewCount(), 0);
    EXPECT_FLOAT_EQ(list->GetHeight(), 1.0f);
}

}  // namespace
