/*
 * Shows the chosen text in a caption and opens a popover list of all items when the button fires.
 * OpenList builds the list afresh from _items and _selectedId each time, so items added in between
 * simply appear at the next opening. A choice comes back through OnChosen, which selects the item
 * by the row's tag, hides the popover and then tells the change callback.
 */
#include "QNComboBox.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIListBox.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNPopover.h"
#include "QNSoundManager.h"

#include <algorithm>

_QNComboBox::_QNComboBox()
{
    _enabled = true;
    _touchable = true;
    const float width = TabletOrPhone(193.0f, 157.0f), height = TabletOrPhone(41.0f, 27.0f);
    SetSize(width, height);
    auto* background = new _QNGUIImage();
    background->SetImage("button_combobox_back.png");
    AddSubview(background);
    background->FillParent();

    _caption = new _QNGUITextBox();
    _caption->SetFont("2", TabletOrPhone(18, 16));
    _caption->_minFontSize = 11;
    _caption->_autoShrink = true;
    _caption->SetSize(TabletOrPhone(145.0f, 127.0f), height);
    _caption->SetColor(200.0f, 200.0f, 200.0f, 255.0f);
    _caption->SetVerticalAlignment(1);
    _caption->SetHorizontalAlignment(1);
    _caption->SetPosition(TabletOrPhone(14.0f, 7.0f), TabletOrPhone(-2.0f, -1.0f));
    AddSubview(_caption);

    _button = new _QNGUIButton();
    // The button covers the whole combo box, so a tap on the caption's area opens the list too.
    // Its arrow picture is pushed to the right edge by the left margin: 134 + 23 = 157 on a phone
    // and 159 + 34 = 193 on a tablet, the full width in both cases.
    _button->SetSize(width, height);
    _QNButtonStateDescription arrow;
    arrow.SetName("button_combobox.png", 0);
    arrow.colorMode = _QNButtonStateDescription::kStateBrightness;
    arrow.layoutFlags = kLayoutLeft | kLayoutTop;
    arrow.width = TabletOrPhone(34.0f, 23.0f);
    arrow.height = height;
    arrow.SetMargins(TabletOrPhone(159.0f, 134.0f), 0.0f, 0.0f, 0.0f);
    _button->AddImageState(arrow);
    _button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNComboBox>(this, &_QNComboBox::OpenList));
    // The timer shares the tap's handler, so both routes open the same list; each gets a callback
    // object of its own.
    _button->SetTimerCallback(new _QNDefaultTouchCallback<_QNComboBox>(this, &_QNComboBox::OpenList), 0.5f, true);
    AddSubview(_button);
}

_QNComboBox::~_QNComboBox()
{
    delete _changeCallback;
}

void _QNComboBox::AddItem(const char* text, std::int32_t id)
{
    // Null and empty texts are dropped, so the list has no blank rows.
    if (!text || !*text)
        return;
    _items.emplace_back(id, text);
    // The caption follows the latest item added, but _selectedId does not change. Call SelectById
    // after filling the box to set both.
    _caption->SetText(text);
}

void _QNComboBox::SelectById(std::int32_t id)
{
    // The first item with the id wins if there are duplicates. An unknown id changes neither the
    // selection nor the caption, and the change callback is not called from here.
    for (const auto& [itemId, text] : _items)
    {
        if (itemId != id)
            continue;
        _selectedId = id;
        if (!text.empty())
            _caption->SetText(text.c_str());
        return;
    }
}

void _QNComboBox::SetChangeCallback(_QNCallback* callback)
{
    ReplaceOwned(_changeCallback, callback);
}

bool _QNComboBox::OpenList(_QNGUIComponent*)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound("button_sound", 1.0f, 1.0f);
    auto* list = new _QNGUIListBox();
    list->SetHighlightColor(255.0f, 0.0f, 0.0f, 35.0f);
    list->SetSelectCallback(new _QNDefaultCallback<_QNComboBox>(this, &_QNComboBox::OnChosen));
    // This is the least width of the list; the loop raises it to the widest row. On a phone, rows
    // of 90 and 150 give max(134, 150) = 150.
    float width = TabletOrPhone(157.0f, 134.0f);
    _QNGUIComponent* selected = nullptr;
    for (const auto& [id, text] : _items)
    {
        auto* row = new _QNGUITextBox();
        row->SetFont(_caption->GetFont(), _caption->GetFontSize());
        row->SetColor(66.0f, 44.0f, 43.0f, 255.0f);
        row->SetVerticalAlignment(1);
        row->SetHorizontalAlignment(1);
        row->SetText(text.c_str());
        // Measured before it is stretched across: a stretched width is the parent's.
        width = std::max(width, row->FitToBox(9999.0f, 24.0f).first);
        row->SetLayout(kLayoutLeft | kLayoutTop | kLayoutRight, 0.0f, 0.0f, 0.0f, 0.0f);
        // OnChosen expects this id back in the row's _tag.
        list->AddItem(row, id);
        if (id == _selectedId)
            selected = row;
    }
    // The height is read only now, when all the rows are in the list.
    list->SetSize(width, list->GetContentHeight());
    // The rows follow the list's width; their texts are laid out again for it.
    for (int i = 0; i < list->GetSubviewCount(); ++i)
    {
        _QNGUIComponent* row = list->GetSubview(i);
        row->SetSize(row->GetWidth(), row->GetHeight());
    }
    // Still null when no item has the selected id; the list then opens without a marked row.
    list->SetHighlight(selected);
    if (!g_QNGUIManager)
    {
        // With no manager to show it, the list has no one to pass to and is deleted here.
        delete list;
        return true;
    }
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCombo;
    description.bubbleKind = 0;
    description.placement = 12;
    // The popover is placed relative to the combo box itself, not to the arrow button.
    description.anchor = this;
    description.offsets[0] = 0.0f;
    description.offsets[1] = TabletOrPhone(6.0f, 3.0f);
    description.offsets[2] = 0.0f;
    description.offsets[3] = TabletOrPhone(-16.0f, -9.0f);
    g_QNGUIManager->ShowPopover(list, description);
    return true;
}

void _QNComboBox::OnChosen(void* row)
{
    if (!row)
        return;
    // The void pointer must come from a _QNGUIComponent pointer for this cast to hold. Selecting
    // first means the caption and _selectedId already show the choice when the change callback
    // runs.
    SelectById(static_cast<_QNGUIComponent*>(row)->_tag);
    if (g_QNGUIManager)
        g_QNGUIManager->HidePopover();
    if (_changeCallback)
        _changeCallback->Invoke(row);
}
