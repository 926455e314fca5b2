/*
 * Adds highlighting and selection to a scrolling stack. The touch handlers call the plain
 * component's handler and then the scroll's drag step themselves, so that the highlight and the
 * choice can be worked out around them. Whether a release selects depends on the drag flag that
 * the scroll sets once the content is dragged.
 */
#include "QNGUIListBox.h"

#include "QNCallback.h"
#include "QNGUIStretchedImage.h"

_QNGUIListBox::~_QNGUIListBox()
{
    delete _selectCallback;
}

void _QNGUIListBox::SetSelectCallback(_QNCallback* callback)
{
    ReplaceOwned(_selectCallback, callback);
}

void _QNGUIListBox::SetHighlightColor(float r, float g, float b, float a)
{
    _highlightColor[0] = r;
    _highlightColor[1] = g;
    _highlightColor[2] = b;
    _highlightColor[3] = a;
}

void _QNGUIListBox::AddItem(_QNGUIComponent* item, int tag)
{
    AppendFullWidth(item);
    item->_tag = tag == -1 ? GetSubviewCount() : tag;
}

_QNGUIComponent* _QNGUIListBox::FindItemAt(const _QNInputManager::Touch* touch) const
{
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it)
    {
        _QNGUIComponent* item = *it;
        if (item == _scrollbar || !item->_visible || item->IsCulled())
            continue;
        if (item->ContainsPoint(touch->x, touch->y))
            return item;
    }
    return nullptr;
}

void _QNGUIListBox::SetHighlight(_QNGUIComponent* item)
{
    if (item == _highlighted)
        return;
    // The old item's background becomes fully transparent, not the colour it had before, so items
    // should not rely on a background of their own.
    if (_highlighted)
        _highlighted->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    _highlighted = item;
    if (item)
        item->SetBackgroundColor(_highlightColor[0], _highlightColor[1], _highlightColor[2], _highlightColor[3]);
}

bool _QNGUIListBox::OnTouchDown(_QNInputManager::Touch* touch)
{
    SetHighlight(FindItemAt(touch));
    _QNGUIComponent::OnTouchDown(touch);
    DragBegan(touch);
    return true;
}

bool _QNGUIListBox::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    // Once a drag has begun the highlight stays off, as OffsetChanged clears it and this test
    // keeps it from returning.
    if (!_fingerMoved)
        SetHighlight(FindItemAt(touch));
    _QNGUIComponent::OnTouchMovedInside(touch);
    DragMoved(touch);
    return true;
}

bool _QNGUIListBox::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    SetHighlight(nullptr);
    return _QNGUIScroll::OnTouchMovedOutside(touch);
}

bool _QNGUIListBox::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    // Read before DragEnded, which resets the moved flag; afterwards a drag would look like a tap.
    const bool select = !_fingerMoved && _selectCallback;
    _QNGUIComponent* item = select ? FindItemAt(touch) : nullptr;
    _QNGUIComponent::OnTouchUpInside(touch);
    DragEnded(touch);
    // Last: a choice may replace the popover that holds the list, deleting it.
    if (select)
        _selectCallback->Invoke(item);
    return false;
}

void _QNGUIListBox::OffsetChanged()
{
    _QNGUIScroll::OffsetChanged();
    SetHighlight(nullptr);
}
