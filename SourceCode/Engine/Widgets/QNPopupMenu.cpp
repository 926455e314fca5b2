/*
 * Builds a menu of text rows and sends a choice to the callback stored for that row. AddItem
 * measures the text, grows the menu and tags the row with its index in _rowCallbacks; OnSelected
 * uses that tag to find the callback.
 */
#include "QNPopupMenu.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUIManager.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNPopover.h"

#include <algorithm>

_QNPopupMenu::_QNPopupMenu()
{
    SetSelectCallback(new _QNDefaultCallback<_QNPopupMenu>(this, &_QNPopupMenu::OnSelected));
    SetSize(240.0f, 0.0f);
    SetHighlightColor(127.0f, 0.0f, 0.0f, 65.0f);
}

_QNPopupMenu::~_QNPopupMenu()
{
    // Deleting a null entry is harmless, so rows without a callback need no test.
    for (_QNCallback* callback : _rowCallbacks)
        delete callback;
}

void _QNPopupMenu::AddItem(const char* text, _QNCallback* callback)
{
    auto* row = new _QNGUITextBox();
    row->SetFont("2", TabletOrPhone(21, 18));
    row->SetColor(37.0f, 106.0f, 8.0f, 255.0f);
    row->SetVerticalAlignment(1);
    row->SetHorizontalAlignment(1);
    row->SetText(text);
    _QNTextMetrics metrics;
    // The limits of 9999 keep ordinary texts from wrapping, so the row gets its natural width.
    _QNGUITextBox::MeasureText(metrics, text, row->GetFont(), row->GetFontSize(), kLineBreakWord, false, 9999.0f,
                               9999.0f, 0.0f, 0.0f);
    row->SetSize(metrics.width + 2.0f, metrics.height + 5.0f);
    // Width is the maximum and height the sum: rows 20 and 25 high make 45.
    SetSize(std::max(_size[0], row->GetWidth()), _size[1] + row->GetHeight());
    // The rows laid before keep up with a wider menu, so every text stays centred.
    for (_QNGUIComponent* earlier : _subviews)
        if (earlier != _scrollbar)
            earlier->SetSize(GetUsableWidth(), earlier->GetHeight());
    // Taken before push_back, so the tag matches the callback's position.
    const int index = static_cast<int>(_rowCallbacks.size());
    _QNGUIListBox::AddItem(row, -1);
    row->_tag = index;
    _rowCallbacks.push_back(callback);
}

void _QNPopupMenu::ShowAt(_QNGUIComponent* anchor, int placement, float left, float top, float right, float bottom)
{
    if (!g_QNGUIManager)
        return;
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCloud;
    description.bubbleKind = 1;
    description.placement = placement;
    description.anchor = anchor;
    description.offsets[0] = left;
    description.offsets[1] = top;
    description.offsets[2] = right;
    description.offsets[3] = bottom;
    g_QNGUIManager->ShowPopover(this, description);
}

void _QNPopupMenu::OnSelected(void* item)
{
    if (!item)
        return;
    // Read before the popover is hidden, so the row is not touched afterwards. The menu itself
    // must outlive HidePopover, as its callbacks are read next.
    const int tag = static_cast<_QNGUIComponent*>(item)->_tag;
    if (g_QNGUIManager)
        g_QNGUIManager->HidePopover();
    if (tag >= 0 && tag < static_cast<int>(_rowCallbacks.size()) && _rowCallbacks[tag])
        _rowCallbacks[tag]->Invoke(nullptr);
}
