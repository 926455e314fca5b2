#pragma once

#include "QNGUIScroll.h"
#include "QNMath.h"

#include <cstdint>
#include <vector>

class _QNGUITableCell;
class _QNTableCallback;

// A sectioned list that asks its data source for sections, heights, header views and cells, and
// makes views only for the entries inside the view, handing out cells that scrolled away again.
// Entries are numbered across sections by a global index: a section's header, then its rows.
// Row -1 stands for the header in every (section, row) pair.
class _QNGUITable : public _QNGUIScroll
{
public:
    _QNGUITable();
    ~_QNGUITable() override;

    void OffsetChanged() override;
    void MoveChild(_QNGUIComponent* child, float dx, float dy) override;

    // Owned from now on; set once, while the table is built.
    _QNGUITable* SetDataSource(_QNTableCallback* dataSource);
    // Rebuilds the layout from the data source and lays out the visible entries.
    void ReloadData();
    // A pooled cell of that reuse id that is free (no parent, or scrolled out of the table and no
    // longer any visible entry's view); null when none is.
    _QNGUITableCell* DequeueReusableCell(std::int32_t reuseId);
    // A new cell in the pool, owned by the table.
    _QNGUITableCell* CreateCell(std::int32_t reuseId);
    // Row -1: the header. 0 out of range.
    float GetRowHeight(std::int32_t section, std::int32_t row) const;
    float GetHeaderHeight(std::int32_t section) const;
    // (0, the heights of rows 0 .. n - 1 of the section).
    _QNPoint GetRowsHeight(std::int32_t section, std::int32_t n) const;
    // The entry at a content y: above the first header the first header; past the last entry the
    // last row of the last section (its header when it has none); (0, 0) without sections.
    void FindEntryAt(float y, std::int32_t& section, std::int32_t& row) const;
    void LayoutVisibleCells();
    void RemoveHiddenCells();
    void PlaceCell(_QNGUITableCell* view, float y, std::int32_t section, std::int32_t row, std::int32_t index);

    std::int32_t GetSectionCount() const { return _sectionCount; }
    std::int32_t GetGlobalIndex(std::int32_t section, std::int32_t row) const;
    // Content y of an entry's top and bottom.
    float GetEntryTop(std::int32_t section, std::int32_t row) const;
    float GetEntryBottom(std::int32_t section, std::int32_t row) const;
    const std::vector<_QNGUITableCell*>& GetPool() const { return _pool; }
    std::int32_t GetFirstVisibleIndex() const { return _visibleIndex[0]; }
    std::int32_t GetLastVisibleIndex() const { return _visibleIndex[1]; }

private:
    // The entry after (section, row): the next row, or the next section's header.
    void NextEntry(std::int32_t& section, std::int32_t& row) const;
    std::int32_t RowCount(std::int32_t section) const;
    void AddEntries(std::int32_t from, std::int32_t to, std::int32_t section, std::int32_t row);
    // Whether the cell lies outside the table's rectangle, from where it stands now.
    bool LiesOutside(const _QNGUITableCell* cell) const;
    bool InVisibleRange(std::int32_t index) const;

    _QNTableCallback* _dataSource = nullptr;
    // Per section: [global index of the header, section top, header bottom, row 0 bottom, ...].
    std::vector<std::vector<std::int32_t>> _layout;
    std::vector<_QNGUITableCell*> _pool;
    std::int32_t _sectionCount = 0;
    std::int32_t _runningY = 0;
    std::int32_t _runningIndex = 0;
    // First and last visible (section, row), and their global indexes; -1 after a reload.
    std::int32_t _visibleEntry[4] = {-1, -1, -1, -1};
    std::int32_t _visibleIndex[2] = {-1, -1};
    bool _reloading = false;
};
