#pragma once

#include "QNGUIListBox.h"

#include <vector>

class _QNCallback;

// A list box of text rows, each with its own callback, shown in a cloud popover; a chosen row
// hides the popover and then fires its callback.
class _QNPopupMenu : public _QNGUIListBox
{
public:
    _QNPopupMenu();
    ~_QNPopupMenu() override;

    // A row of the text; the menu takes the callback and widens to the widest row.
    void AddItem(const char* text, _QNCallback* callback);
    // In a cloud popover at the anchor (offsets: left, top, right, bottom).
    void ShowAt(_QNGUIComponent* anchor, int placement, float left, float top, float right, float bottom);

    int GetRowCount() const { return static_cast<int>(_rowCallbacks.size()); }

private:
    void OnSelected(void* item);

    std::vector<_QNCallback*> _rowCallbacks;
};
