#include "QNRankingList.h"

#include "QNGUIButton.h"
#include "QNGUIScroll.h"
#include "QNOnlinePlayer.h"
#include "QNWeeklyParts.h"

#include <algorithm>
#include <iterator>

// A container of rows: taps reach them and go on to what lies under the list.
_QNRankingList::_QNRankingList()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
}

// The rows are children: the component's destructor deletes them.
_QNRankingList::~_QNRankingList() = default;

void _QNRankingList::SetEntries(std::vector<std::unique_ptr<_QNOnlinePlayer>> entries, RowMaker maker)
{
    DropAllRows();
    _entries = std::move(entries);
    _maker = std::move(maker);
    _shownFor = 0.0f;
    _tops.assign(1, 0.0f);
    _tops.reserve(_entries.size() + 1);
    for (std::size_t i = 0; i < _entries.size(); ++i)
        _tops.push_back(_tops.back() + RankingRowHeight(static_cast<int>(i)));
    SetSize(GetWidth(), std::max(1.0f, _tops.back()));
    PlaceRows(false);
}

_QNGUIButton* _QNRankingList::GetRow(int index) const
{
    const auto found = _rows.find(index);
    return found != _rows.end() ? found->second : nullptr;
}

float _QNRankingList::GetRowTop(int index) const
{
    if (_tops.empty())
        return 0.0f;
    return _tops[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(_tops.size()) - 1))];
}

void _QNRankingList::Update(float seconds)
{
    _shownFor += seconds;
    if (_transformDirty)
        UpdateTransform();
    PlaceRows(true);
    _QNGUIComponent::Update(seconds);
}

// Called as the list's place on the screen is worked out, before its children's: rows coming into
// view are made then, so they are placed and drawn in the same frame.
void _QNRankingList::OnLayoutChanged()
{
    if (!_placing)
        PlaceRows(false);
}

std::pair<float, float> _QNRankingList::VisibleSpan() const
{
    float top = 0.0f;
    float bottom = ScreenHeight();
    for (const _QNGUIComponent* up = GetParent(); up != nullptr; up = up->GetParent())
    {
        if (dynamic_cast<const _QNGUIScroll*>(up) != nullptr)
        {
            top = std::max(top, up->GetBounds()[1]);
            bottom = std::min(bottom, up->GetBounds()[3]);
        }
    }
    float x = 0.0f, origin = 0.0f, unit = 0.0f;
    TransformPoint(GetMatrix(), 0.0f, 0.0f, x, origin);
    TransformPoint(GetMatrix(), 0.0f, 1.0f, x, unit);
    const float scale = unit - origin;
    if (!(scale > 0.0f))
        return {0.0f, 0.0f};
    return {(top - origin) / scale, (bottom - origin) / scale};
}

std::pair<int, int> _QNRankingList::RowsBetween(float top, float bottom) const
{
    if (_entries.empty() || !(bottom > top))
        return {0, 0};
    // Row i spans [_tops[i], _tops[i + 1]).
    const auto first = std::upper_bound(_tops.begin() + 1, _tops.end(), top);
    const auto end = std::lower_bound(_tops.begin(), _tops.end() - 1, bottom);
    const int a = static_cast<int>(first - (_tops.begin() + 1));
    const int b = static_cast<int>(end - _tops.begin());
    return {a, std::max(a, b)};
}

void _QNRankingList::PlaceRows(bool drop)
{
    if (_placing || !_maker)
        return;
    _placing = true;
    const auto [top, bottom] = VisibleSpan();
    // Half a view beyond each edge is made ahead; rows go once a whole view away, so that a list
    // moved to and fro does not make and delete the same rows.
    const float margin = std::max(0.0f, bottom - top) * 0.5f;
    if (drop)
    {
        const auto [keepFirst, keepEnd] = RowsBetween(top - 2.0f * margin, bottom + 2.0f * margin);
        while (!_rows.empty() && _rows.begin()->first < keepFirst)
            DropRow(_rows.begin());
        while (!_rows.empty() && std::prev(_rows.end())->first >= keepEnd)
            DropRow(std::prev(_rows.end()));
    }
    // Rows are made as wide as the list.
    if (GetWidth() != _rowWidth)
    {
        DropAllRows();
        _rowWidth = GetWidth();
    }
    const auto [first, end] = RowsBetween(top - margin, bottom + margin);
    for (int i = first; i < end; ++i)
    {
        auto at = _rows.lower_bound(i);
        if (at != _rows.end() && at->first == i)
            continue;
        _QNGUIButton* row = _maker(*_entries[static_cast<std::size_t>(i)], i, _rowWidth, _shownFor);
        if (row == nullptr)
            continue;
        const auto made = _rows.emplace_hint(at, i, row);
        row->SetPosition(0.0f, _tops[static_cast<std::size_t>(i)]);
        // In entry order among the children, as the rows are drawn and offered taps.
        AddSubview(row, static_cast<int>(std::distance(_rows.begin(), made)));
        TakeInherited(row);
    }
    _placing = false;
}

// What the ancestors pass down when they change (a dimmed or greyed panel) reaches only the
// children they have then: a row made later takes it here.
void _QNRankingList::TakeInherited(_QNGUIComponent* row) const
{
    row->SetAlpha(row->GetAlpha());
    const _QNColor& own = row->GetOwnColor();
    row->SetColor(own.r, own.g, own.b, own.a);
    row->SetBrightness(row->GetBrightness());
    row->SetContrast(row->GetContrast());
    row->SetSaturation(row->GetSaturation());
    const float* multiplier = GetColorMultiplier();
    if (multiplier[0] != 1.0f || multiplier[1] != 1.0f || multiplier[2] != 1.0f || multiplier[3] != 1.0f)
        row->SetColorMultiplier(multiplier[0], multiplier[1], multiplier[2], multiplier[3]);
}

void _QNRankingList::DropRow(std::map<int, _QNGUIButton*>::iterator row)
{
    _QNGUIButton* gone = row->second;
    _rows.erase(row);
    RemoveSubview(gone);
    delete gone;
}

void _QNRankingList::DropAllRows()
{
    const bool placing = _placing;
    _placing = true;
    while (!_rows.empty())
        DropRow(_rows.begin());
    _placing = placing;
}
