/*
 * Separates a sectioned table from the object that knows its contents. The table asks through the
 * abstract interface, passing itself along so that one target can serve several tables; the
 * template forwards each question to a member function chosen at construction. Each forward tests
 * target and member first, so a source may leave out questions by passing null.
 */
#pragma once

#include <cstdint>

class _QNGUITable;
class _QNGUITableCell;

// The data source of a sectioned table: six questions. The views it answers are cells the table
// handed out (DequeueReusableCell or CreateCell), filled for the entry.
class _QNTableCallback
{
public:
    // Virtual, so an adapter can be deleted through a pointer to the interface.
    virtual ~_QNTableCallback() = default;
    virtual std::int32_t GetSectionCount(_QNGUITable* table) = 0;
    virtual std::int32_t GetHeaderHeight(_QNGUITable* table, std::int32_t section) = 0;
    virtual _QNGUITableCell* GetHeaderView(_QNGUITable* table, std::int32_t section) = 0;
    virtual std::int32_t GetRowCount(_QNGUITable* table, std::int32_t section) = 0;
    virtual std::int32_t GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row) = 0;
    virtual _QNGUITableCell* GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row) = 0;
};

// The six questions bound to member functions of one target; a missing target or member answers
// -1 to a count or height and null to a view.
template <class T>
class _QNDefaultTableCallback : public _QNTableCallback
{
public:
    using Count = std::int32_t (T::*)(_QNGUITable*);
    using SectionHeight = std::int32_t (T::*)(_QNGUITable*, std::int32_t);
    using SectionView = _QNGUITableCell* (T::*)(_QNGUITable*, std::int32_t);
    using RowHeight = std::int32_t (T::*)(_QNGUITable*, std::int32_t, std::int32_t);
    using RowView = _QNGUITableCell* (T::*)(_QNGUITable*, std::int32_t, std::int32_t);

    // The header height and the row count members share one type, as both take a table and a
    // section, so swapping those two arguments still compiles. A pointer to a virtual member calls
    // the override of the target's real class.
    _QNDefaultTableCallback(T* target, Count sections, SectionHeight headerHeight, SectionView headerView,
                            SectionHeight rows, RowHeight rowHeight, RowView cell)
        : _target(target), _sections(sections), _headerHeight(headerHeight), _headerView(headerView), _rows(rows),
          _rowHeight(rowHeight), _cell(cell)
    {
    }

    std::int32_t GetSectionCount(_QNGUITable* table) override
    {
        // The -1 for a missing member stays distinct from a real count of 0. The brackets around
        // the member access are needed because a call binds tighter than the ->* operator.
        return _target && _sections ? (_target->*_sections)(table) : -1;
    }
    std::int32_t GetHeaderHeight(_QNGUITable* table, std::int32_t section) override
    {
        return _target && _headerHeight ? (_target->*_headerHeight)(table, section) : -1;
    }
    _QNGUITableCell* GetHeaderView(_QNGUITable* table, std::int32_t section) override
    {
        return _target && _headerView ? (_target->*_headerView)(table, section) : nullptr;
    }
    std::int32_t GetRowCount(_QNGUITable* table, std::int32_t section) override
    {
        return _target && _rows ? (_target->*_rows)(table, section) : -1;
    }
    std::int32_t GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row) override
    {
        return _target && _rowHeight ? (_target->*_rowHeight)(table, section, row) : -1;
    }
    _QNGUITableCell* GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row) override
    {
        return _target && _cell ? (_target->*_cell)(table, section, row) : nullptr;
    }

private:
    // Not owned: it must outlive the questions asked through this object.
    T* _target;
    Count _sections;
    SectionHeight _headerHeight;
    SectionView _headerView;
    SectionHeight _rows;
    RowHeight _rowHeight;
    RowView _cell;
};
