#pragma once

#include "QNGUIComponent.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class _QNGUIButton;
class _QNOnlinePlayer;

// A weekly ranking of any length: the rows of its entries stacked without gaps, in entry order,
// each as high as RankingRowHeight gives. Only the rows in view and a margin around them exist:
// they are made as they come near the view and deleted once well out of it, so a frame costs the
// same for ten players as for ten thousand, and a new ranking makes only the rows it shows. The
// view is the screen within every scrolling ancestor; the list is moved and scaled, never turned.
class _QNRankingList : public _QNGUIComponent
{
public:
    // Makes the row of entry `index`, `width` wide (the list places it), `shownFor` seconds after
    // the ranking came.
    using RowMaker = std::function<_QNGUIButton*(const _QNOnlinePlayer& entry, int index, float width, float shownFor)>;

    _QNRankingList();
    ~_QNRankingList() override;

    // Replaces the entries and the maker of their rows; the old rows go, and the list becomes as
    // high as all the rows (at least 1).
    void SetEntries(std::vector<std::unique_ptr<_QNOnlinePlayer>> entries, RowMaker maker);
    int GetRowCount() const { return static_cast<int>(_entries.size()); }
    // The row of entry `index` while it exists (in view or near it), else null.
    _QNGUIButton* GetRow(int index) const;
    // The top of the row of entry `index` in the list.
    float GetRowTop(int index) const;
    // The rows that exist now, by entry index.
    const std::map<int, _QNGUIButton*>& GetMadeRows() const { return _rows; }

    void Update(float seconds) override;
    void OnLayoutChanged() override;

private:
    // The list's part in view, in its own units: top and bottom (empty when bottom <= top).
    std::pair<float, float> VisibleSpan() const;
    // The entries whose rows overlap [top, bottom): first and end index.
    std::pair<int, int> RowsBetween(float top, float bottom) const;
    // Makes the missing rows in view and the margin; with `drop`, deletes those well out of view.
    void PlaceRows(bool drop);
    void TakeInherited(_QNGUIComponent* row) const;
    void DropRow(std::map<int, _QNGUIButton*>::iterator row);
    void DropAllRows();

    std::vector<std::unique_ptr<_QNOnlinePlayer>> _entries;
    RowMaker _maker;
    std::vector<float> _tops;  // each row's top, then the bottom of the last
    std::map<int, _QNGUIButton*> _rows;
    float _rowWidth = 0.0f;  // the width the rows were made for
    float _shownFor = 0.0f;  // seconds of updates since the entries came
    bool _placing = false;   // adding and removing rows reports layout changes of the list itself
};
