/*
 * Shows a long sectioned list with views only for the entries in sight. ReloadData asks the data
 * source for all counts and heights and stores them as running edges in _layout; from then on each
 * offset change leads to LayoutVisibleCells, which compares the new range of global indexes with
 * the old one, detaches cells that left and has AddEntries fetch and place those that came in.
 * Detached cells stay in _pool, from which the data source can take them again through
 * DequeueReusableCell. After the source's counts or heights change, ReloadData must run again,
 * since lookups read only _layout.
 */
#include "QNGUITable.h"

#include "QNCallback.h"
#include "QNGUITableCell.h"
#include "QNTableCallback.h"

#include <algorithm>
#include <cmath>

_QNGUITable::_QNGUITable()
{
    // Only entries in sight are children, so the content size cannot be measured from them;
    // ReloadData sets it from the layout.
    _autoContentSize = false;
}

_QNGUITable::~_QNGUITable()
{
    for (_QNGUITableCell* cell : _pool)
    {
        // Detached first, so that the component tree keeps no pointer to a deleted cell.
        cell->RemoveFromParent();
        delete cell;
    }
    _pool.clear();
    delete _dataSource;
}

_QNGUITable* _QNGUITable::SetDataSource(_QNTableCallback* dataSource)
{
    ReplaceOwned(_dataSource, dataSource);
    return this;
}

// ---- layout ----

void _QNGUITable::ReloadData()
{
    if (!_dataSource)
        return;
    _layout.clear();
    _runningY = static_cast<std::int32_t>(std::trunc(_topSpace));
    _runningIndex = 0;
    // Counts and heights below 0 (a source bound to nothing answers -1) count as 0.
    _sectionCount = std::max(0, _dataSource->GetSectionCount(this));
    _layout.reserve(_sectionCount);
    for (std::int32_t s = 0; s < _sectionCount; ++s)
    {
        std::int32_t headerHeight = std::max(0, _dataSource->GetHeaderHeight(this, s));
        std::int32_t rows = std::max(0, _dataSource->GetRowCount(this, s));
        // With a top space of 10, a header of 20 and two rows of 30, the first section becomes [0,
        // 10, 30, 60, 90]; the next one starts at index 3 and y 90.
        std::vector<std::int32_t> section;
        section.reserve(3 + rows);
        section.push_back(_runningIndex);
        section.push_back(_runningY);
        _runningIndex += rows + 1;
        _runningY += headerHeight;
        section.push_back(_runningY);
        for (std::int32_t r = 0; r < rows; ++r)
        {
            _runningY += std::max(0, _dataSource->GetRowHeight(this, s, r));
            section.push_back(_runningY);
        }
        _layout.push_back(std::move(section));
    }
    _runningY = static_cast<std::int32_t>(std::trunc(_bottomSpace + static_cast<float>(_runningY)));
    // The offset this may clamp is laid out once, below, from the new layout.
    _reloading = true;
    SetContentSize(_size[0], static_cast<float>(_runningY));
    _reloading = false;
    for (_QNGUITableCell* cell : _pool)
        if (cell->GetParent())
            cell->RemoveFromParent();
    // No real section is -1, so the next layout pass cannot mistake the new range for the old one
    // and return early.
    std::fill(std::begin(_visibleEntry), std::end(_visibleEntry), -1);
    _visibleIndex[0] = _visibleIndex[1] = -1;
    LayoutVisibleCells();
}

std::int32_t _QNGUITable::RowCount(std::int32_t section) const
{
    // The three leading entries are the header's index, top and bottom. The section must be valid;
    // callers check it.
    return static_cast<std::int32_t>(_layout[section].size()) - 3;
}

std::int32_t _QNGUITable::GetGlobalIndex(std::int32_t section, std::int32_t row) const
{
    if (section < 0 || section >= static_cast<std::int32_t>(_layout.size()))
        return -1;
    return _layout[section][0] + (row < 0 ? 0 : 1 + row);
}

float _QNGUITable::GetEntryTop(std::int32_t section, std::int32_t row) const
{
    if (section < 0 || section >= static_cast<std::int32_t>(_layout.size()) || row >= RowCount(section))
        return 0.0f;
    const std::vector<std::int32_t>& s = _layout[section];
    // An entry's top is the bottom of the one before it: in [0, 10, 30, 60, 90] row 1 starts at
    // s[3] = 60 and ends at s[4] = 90.
    return static_cast<float>(row < 0 ? s[1] : s[2 + row]);
}

float _QNGUITable::GetEntryBottom(std::int32_t section, std::int32_t row) const
{
    if (section < 0 || section >= static_cast<std::int32_t>(_layout.size()) || row >= RowCount(section))
        return 0.0f;
    const std::vector<std::int32_t>& s = _layout[section];
    return static_cast<float>(row < 0 ? s[2] : s[3 + row]);
}

float _QNGUITable::GetRowHeight(std::int32_t section, std::int32_t row) const
{
    return GetEntryBottom(section, row) - GetEntryTop(section, row);
}

float _QNGUITable::GetHeaderHeight(std::int32_t section) const
{
    return GetRowHeight(section, -1);
}

_QNPoint _QNGUITable::GetRowsHeight(std::int32_t section, std::int32_t n) const
{
    _QNPoint sum;
    for (std::int32_t r = 0; r < n; ++r)
        sum.y += GetRowHeight(section, r);
    return sum;
}

void _QNGUITable::FindEntryAt(float y, std::int32_t& section, std::int32_t& row) const
{
    section = row = 0;
    if (_layout.empty())
        return;
    for (std::int32_t s = 0; s < static_cast<std::int32_t>(_layout.size()); ++s)
    {
        const std::vector<std::int32_t>& bounds = _layout[s];
        if (static_cast<float>(bounds.back()) <= y)
            continue;
        section = s;
        // The header, then the rows: the first whose bottom lies below y.
        for (std::size_t i = 2; i < bounds.size(); ++i)
            if (static_cast<float>(bounds[i]) > y)
            {
                // Slot 2 is the header's bottom, hence the 3. A y on an edge belongs to the entry
                // below: in [0, 10, 30, 60, 90] y = 29 gives the header and y = 30 gives row 0.
                row = static_cast<std::int32_t>(i) - 3;
                return;
            }
    }
    section = static_cast<std::int32_t>(_layout.size()) - 1;
    row = RowCount(section) - 1;
}

void _QNGUITable::NextEntry(std::int32_t& section, std::int32_t& row) const
{
    if (row + 1 < RowCount(section))
    {
        ++row;
        return;
    }
    // This may step past the last section, so callers must check the section before using it.
    ++section;
    row = -1;
}

// ---- the visible entries ----

void _QNGUITable::LayoutVisibleCells()
{
    if (!_dataSource || _layout.empty() || _reloading)
        return;
    std::int32_t s0, r0, s1, r1;
    FindEntryAt(std::ceil(_contentOffset[1]), s0, r0);
    FindEntryAt(std::floor(_contentOffset[1] + _size[1]), s1, r1);
    if (s0 == _visibleEntry[0] && r0 == _visibleEntry[1] && s1 == _visibleEntry[2] && r1 == _visibleEntry[3])
        return;
    const std::int32_t g0 = GetGlobalIndex(s0, r0), g1 = GetGlobalIndex(s1, r1);
    std::int32_t o0 = _visibleIndex[0], o1 = _visibleIndex[1];
    // Nothing is laid out yet. Taking the new range as the old one leads to the first branch
    // below, which adds every entry.
    if (o0 == -1 && o1 == -1)
    {
        o0 = g0;
        o1 = g1;
    }
    const std::int32_t oldLastSection = _visibleEntry[2], oldLastRow = _visibleEntry[3];
    // Stored before any cell is removed or added, because RemoveHiddenCells and
    // DequeueReusableCell test against the new range.
    _visibleIndex[0] = g0;
    _visibleIndex[1] = g1;
    _visibleEntry[0] = s0;
    _visibleEntry[1] = r0;
    _visibleEntry[2] = s1;
    _visibleEntry[3] = r1;

    if (o0 == g0 && o1 == g1)
    {
        AddEntries(g0, g1, s0, r0);
    }
    else if (o0 > g0 && o0 > g1)
    {
        // Jumped up past the old range: everything is new, and the old cells are free for reuse.
        AddEntries(g0, g1, s0, r0);
    }
    else if (o0 > g0)
    {
        // Scrolled up with an overlap: going from 5..9 to 3..7 adds 3 and 4. Removing first frees
        // cells that the new entries can reuse.
        RemoveHiddenCells();
        AddEntries(g0, o0 - 1, s0, r0);
    }
    else if (o1 >= g1)
    {
        RemoveHiddenCells();
    }
    else if (o1 < g0)
    {
        AddEntries(g0, g1, s0, r0);
    }
    else
    {
        // Scrolled down with an overlap: going from 3..7 to 5..9 adds 8 and 9, starting at the
        // entry after the old last one.
        RemoveHiddenCells();
        std::int32_t s = oldLastSection, r = oldLastRow;
        NextEntry(s, r);
        AddEntries(o1 + 1, g1, s, r);
    }
}

void _QNGUITable::AddEntries(std::int32_t from, std::int32_t to, std::int32_t section, std::int32_t row)
{
    const auto sections = static_cast<std::int32_t>(_layout.size());
    if (section < 0 || section >= sections)
        return;
    float y = GetEntryTop(section, row);
    for (std::int32_t index = from; index <= to && section < sections; ++index)
    {
        _QNGUITableCell* view =
            row < 0 ? _dataSource->GetHeaderView(this, section) : _dataSource->GetCell(this, section, row);
        PlaceCell(view, y, section, row, index);
        // Advances even when the source gave no view, so a missing cell leaves a gap and the
        // entries after it keep their places.
        y += GetRowHeight(section, row);
        NextEntry(section, row);
    }
}

bool _QNGUITable::LiesOutside(const _QNGUITableCell* cell) const
{
    // Half-open overlap on both axes, as the component tree culls.
    auto overlaps = [](float low, float extent, float viewExtent) {
        return (low <= 0.0f && 0.0f < low + extent) || (0.0f <= low && low < viewExtent);
    };
    return !overlaps(cell->GetMarginX(), cell->GetWidth(), _size[0]) ||
           !overlaps(cell->GetMarginY(), cell->GetHeight(), _size[1]);
}

bool _QNGUITable::InVisibleRange(std::int32_t index) const
{
    return index >= _visibleIndex[0] && index <= _visibleIndex[1];
}

void _QNGUITable::RemoveHiddenCells()
{
    for (_QNGUITableCell* cell : _pool)
    {
        if (!cell->GetParent() || InVisibleRange(cell->GetIndex()))
            continue;
        // A header out of range stays while it still stands inside the table's rectangle;
        // PlaceCell detaches it once another view takes its index.
        if (cell->IsHeader() && !LiesOutside(cell))
            continue;
        cell->RemoveFromParent();
    }
}

void _QNGUITable::PlaceCell(_QNGUITableCell* view, float y, std::int32_t section, std::int32_t row,
                            std::int32_t index)
{
    if (!view)
        return;
    // A view the table did not hand out joins the pool: the table owns every view it shows.
    if (std::find(_pool.begin(), _pool.end(), view) == _pool.end())
        _pool.push_back(view);
    // One view per entry: a header kept in the bounds while out of range gives way to the new one.
    for (_QNGUITableCell* cell : _pool)
        if (cell != view && cell->GetParent() == this && cell->GetIndex() == index)
            cell->RemoveFromParent();
    view->_header = row < 0;
    if (view->_header)
    {
        const std::vector<std::int32_t>& bounds = _layout[section];
        view->_sectionTop = y;
        view->_sectionBottom = y + static_cast<float>(bounds.back() - bounds[1]);
    }
    // Placed in content coordinates, then shifted by the whole offset: y = 60 at an offset of 40
    // ends up at 20 with a shift of -40.
    view->SetBasePosition(0.0f, y);
    view->MoveBy(0.0f, -_contentOffset[1]);
    view->SetSize(GetUsableWidth(), GetRowHeight(section, row));
    view->SetSection(section);
    view->SetRow(row);
    view->SetIndex(index);
    AddSubview(view);
    view->SetAlpha(view->GetAlpha());
}

_QNGUITableCell* _QNGUITable::DequeueReusableCell(std::int32_t reuseId)
{
    for (_QNGUITableCell* cell : _pool)
    {
        if (cell->GetReuseId() != reuseId)
            continue;
        // The second case covers cells still attached after a jump. A returned cell is not marked
        // as taken, so until it is placed another call can return the same one.
        if (!cell->GetParent() || (LiesOutside(cell) && !InVisibleRange(cell->GetIndex())))
            return cell;
    }
    return nullptr;
}

_QNGUITableCell* _QNGUITable::CreateCell(std::int32_t reuseId)
{
    auto* cell = new _QNGUITableCell();
    cell->SetReuseId(reuseId);
    // Pooled at once, so PlaceCell finds it there and does not add it twice.
    _pool.push_back(cell);
    return cell;
}

// ---- scrolling ----

void _QNGUITable::OffsetChanged()
{
    _QNGUIScroll::OffsetChanged();
    // Runs after the base class has handled the change, as new cells are placed with the current
    // offset already applied.
    LayoutVisibleCells();
}

void _QNGUITable::MoveChild(_QNGUIComponent* child, float dx, float dy)
{
    // Cells go through MoveBy so that their shift keeps count of the scrolling; other children,
    // such as the bar, take the base path.
    if (auto* cell = dynamic_cast<_QNGUITableCell*>(child))
        cell->MoveBy(dx, dy);
    else
        _QNGUIScroll::MoveChild(child, dx, dy);
}
