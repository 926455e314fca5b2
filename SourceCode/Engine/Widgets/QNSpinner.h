#pragma once

#include "QNGUIComponent.h"

class _QNCallback;
class _QNGUIButton;

// A carousel: the selected item in the middle at full size, its neighbours smaller, greyer and
// darker the farther they are; tap areas left and right step the selection.
class _QNSpinner : public _QNGUIComponent
{
public:
    static constexpr float kStepSeconds = 0.35f;

    _QNSpinner();
    ~_QNSpinner() override;

    // Onto the strip; placed by Select.
    void AddItem(_QNGUIComponent* item);
    // Takes the callback (called with the spinner after each animated step), makes the tap areas
    // and selects the index without animation or callback. Nothing without items.
    void Start(int index, _QNCallback* callback);
    void Select(int index, bool animated);
    // Drops the callback and every item.
    void Clear();

    int GetSelectedIndex() const { return _selectedIndex; }
    _QNGUIComponent* GetStrip() const { return _strip; }
    _QNGUIButton* GetPreviousArea() const { return _previous; }
    _QNGUIButton* GetNextArea() const { return _next; }

private:
    _QNGUIButton* MakeTapArea(float width, bool (_QNSpinner::*step)(_QNGUIComponent*));
    bool OnPrevious(_QNGUIComponent* sender);
    bool OnNext(_QNGUIComponent* sender);

    _QNGUIComponent* _strip = nullptr;  // a child
    _QNCallback* _changeCallback = nullptr;
    int _selectedIndex = -1;
    _QNGUIButton* _previous = nullptr;  // children once started
    _QNGUIButton* _next = nullptr;
};
