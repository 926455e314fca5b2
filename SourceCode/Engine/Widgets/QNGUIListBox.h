#pragma once

#include "QNGUIVBox.h"

class _QNCallback;

// A vertical stack of tappable items: the item under the finger is highlighted, and a tap that
// did not scroll the content selects it (null over the gap between items).
class _QNGUIListBox : public _QNGUIVBox
{
public:
    ~_QNGUIListBox() override;

    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;
    void OffsetChanged() override;

    // Owned; set once, while the list box is built. Called with the chosen item.
    void SetSelectCallback(_QNCallback* callback);
    // Appended full width; the tag, or for -1 the number of children after adding.
    void AddItem(_QNGUIComponent* item, int tag);
    // The topmost shown item containing the touch's point; null over no item.
    _QNGUIComponent* FindItemAt(const _QNInputManager::Touch* touch) const;
    void SetHighlight(_QNGUIComponent* item);
    void SetHighlightColor(float r, float g, float b, float a);

    _QNGUIComponent* GetHighlight() const { return _highlighted; }

protected:
    float _highlightColor[4] = {255.0f, 255.0f, 255.0f, 65.0f};
    _QNCallback* _selectCallback = nullptr;
    _QNGUIComponent* _highlighted = nullptr;  // one of the items
};
