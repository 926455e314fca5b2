#pragma once

#include "QNGUIComponent.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class _QNCallback;
class _QNGUIButton;
class _QNGUIListBox;
class _QNGUITextBox;

// One item of a list, chosen from a list box that opens in a combo popover under the box.
class _QNComboBox : public _QNGUIComponent
{
public:
    _QNComboBox();
    ~_QNComboBox() override;

    // A null or empty text is ignored; the caption shows the newest item until one is selected.
    void AddItem(const char* text, std::int32_t id);
    // An unknown id changes nothing.
    void SelectById(std::int32_t id);
    // Owned; the one held before is deleted. Called with the chosen row.
    void SetChangeCallback(_QNCallback* callback);

    std::int32_t GetSelectedId() const { return _selectedId; }
    _QNGUITextBox* GetCaption() const { return _caption; }
    _QNGUIButton* GetButton() const { return _button; }
    std::size_t GetItemCount() const { return _items.size(); }

private:
    bool OpenList(_QNGUIComponent* sender);
    void OnChosen(void* row);

    _QNGUITextBox* _caption = nullptr;  // a child
    _QNGUIButton* _button = nullptr;    // a child
    std::vector<std::pair<std::int32_t, std::string>> _items;
    _QNCallback* _changeCallback = nullptr;
    std::int32_t _selectedId = -1;
};
