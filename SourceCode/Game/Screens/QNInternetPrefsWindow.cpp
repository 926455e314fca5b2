/*
 * Lets the player choose the quick game variants, rank them and set the bet lock. The order of the
 * rows inside the list container is the order of preference, both on screen and in the saved
 * settings. A row's tag is its index in the offered variants copied while the window is built, so
 * a row keeps its variant wherever it moves. A variant toggle or a move rebuilds the enabled list
 * from the rows, saves it and posts an event at once, so closing the window has nothing left to
 * store.
 */
#include "QNInternetPrefsWindow.h"

#include "QNBackButton.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNScreensCommon.h"

#include <algorithm>

using screens::ByDevice;
using screens::MakeContainer;

namespace {

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A failed save is only logged: the changed values stay in g_QNConfig and the window carries on.
void SaveOptions()
{
    if (g_QNConfig && !g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "The online game settings could not be saved to config.bin");
}

}  // namespace

_QNInternetPrefsWindow::_QNInternetPrefsWindow()
{
    _type = kWindowInternetPrefs;
    _style = kAlertNotification;
}

// The factory owns the packet it is given. This window takes nothing from it, so it is deleted
// here unread.
_QNBaseWindow* _QNInternetPrefsWindow::Make(_QNNetworkPacket* packet)
{
    delete packet;
    return new _QNInternetPrefsWindow();
}

void _QNInternetPrefsWindow::Register()
{
    SetWindowFactory(kWindowInternetPrefs, &_QNInternetPrefsWindow::Make);
}

// `key` names a text to look up, not the text itself. The box comes back without a width or
// position; callers fit it first, because the next element is placed from its height.
_QNGUITextBox* _QNInternetPrefsWindow::MakeText(const char* key, const char* font, int size, int alpha, bool outlined)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, size);
    text->SetColor(255, 255, 255, static_cast<float>(alpha));
    if (outlined)
    {
        text->SetOutline(true);
        text->SetOutlineColor(0, 0, 0, 100);
    }
    text->SetText(screens::Text(key));
    return text;
}

void _QNInternetPrefsWindow::BuildUI()
{
    // Comes before the title and _content are used below.
    _QNBaseAlertWindow::BuildUI();
    SetTitle(screens::Text("GameSettings"));
    auto* back = new _QNBackButton();
    back->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNInternetPrefsWindow>(this, &_QNInternetPrefsWindow::OnBackTapped));
    AddSubview(back);
    _backButton = back;

    // The notes' dim white reads well only on a darker felt.
    _content->SetBackgroundColor(0, 0, 0, 110);
    const float paper = _content->GetWidth();
    _QNGUITextBox* description = MakeText("SelectStyleDescription", "2", ByDevice(16, 23), 230, true);
    description->FitToWidth(9999.0f);
    const float textX = ByDevice(15.0f, 17.0f);
    description->SetPosition(textX, ByDevice(25.0f, 35.0f));
    AddContent(description);

    _list = MakeContainer();
    AddContent(_list);
    // Without a configuration nothing is offered: the list has no rows and zero height, and the
    // notes close up beneath it.
    _offered = g_QNConfig ? g_QNConfig->_quickGameVariants : std::vector<int>{};
    const std::vector<int> enabled = GetEnabledVariants();
    float rowHeight = 0.0f;
    for (std::size_t i = 0; i < _offered.size(); ++i)
    {
        _QNGUIComponent* row = MakeRow(static_cast<int>(i), _offered[i], enabled);
        rowHeight = row->GetHeight();
        _list->AddSubview(row);
    }
    _list->SetPosition(textX + 20.0f, description->GetMarginY() + description->GetHeight() + ByDevice(5.0f, 10.0f));
    // The row height is taken from the last row made and applied to all: five rows of 30 give 150.
    // The size must be set here because the note below is placed from the list's height.
    _list->SetSize(paper - 2.0f * textX, rowHeight * static_cast<float>(_offered.size()));

    _QNGUITextBox* note = MakeText("SelectStyleNote", "1", ByDevice(12, 18), 130, false);
    note->SetMultiline(true);
    note->FitToWidth(paper - 2.0f * textX);
    note->SetPosition(textX, _list->GetMarginY() + _list->GetHeight());
    AddContent(note);

    // The preferred variants first, in their order; the others after them in the offered order.
    for (auto it = enabled.rbegin(); it != enabled.rend(); ++it)
        for (_QNGUIComponent* row : GetRows())
            if (VariantOf(row) == *it)
            {
                // Each row sent goes ahead of those sent earlier, hence the reversed walk. With 1,
                // 2, 3 offered and 3, 1 enabled, sending 1 leaves 1, 2, 3 and sending 3 then gives
                // 3, 1, 2. An enabled variant that is not offered matches no row.
                _list->SendSubviewToBack(row);
                break;
            }

    _QNGUIComponent* lockRow = MakeContainer();
    _betLockBox = new _QNCheckBox();
    _betLockBox->_swallowTouches = false;
    _betLockBox->SetChecked(g_QNConfig && g_QNConfig->_betLock);
    _QNGUITextBox* lockLabel = MakeText("BetLock", "2", ByDevice(16, 18), 230, true);
    lockLabel->FitToWidth(9999.0f);
    _betLockBox->SetLabel(lockLabel, false);
    _betLockBox->SetCallbacks(
        new _QNDefaultCallback<_QNInternetPrefsWindow>(this, &_QNInternetPrefsWindow::OnBetLockToggled), nullptr);
    lockRow->AddSubview(_betLockBox);
    lockRow->SetSize(_betLockBox->GetWidth(), _betLockBox->GetHeight());
    // Shares the list's left margin, so the bet lock box lines up with the variant boxes.
    lockRow->SetPosition(_list->GetMarginX(), note->GetMarginY() + note->GetHeight() + ByDevice(10.0f, 20.0f));
    AddContent(lockRow);

    _QNGUITextBox* lockNote = MakeText("BetLockDescription", "1", ByDevice(12, 18), 130, false);
    lockNote->SetMultiline(true);
    lockNote->FitToWidth(paper - 2.0f * textX);
    lockNote->SetPosition(textX, lockRow->GetMarginY() + lockRow->GetHeight());
    AddContent(lockNote);

    // Has to follow the reordering above, since positions come from the order of the subviews.
    LayoutRows();
}

// `index` is the place in _offered, not the place on screen; VariantOf reads it back from the
// row's tag. The check box must be added first and the button second, because GetCheckBox and
// GetUpButton fetch them by those positions.
_QNGUIComponent* _QNInternetPrefsWindow::MakeRow(int index, int variant, const std::vector<int>& enabled)
{
    _QNGUIComponent* row = MakeContainer();
    row->_tag = index;

    auto* box = new _QNCheckBox();
    box->_tag = index;
    box->_swallowTouches = false;
    box->SetChecked(Contains(enabled, variant));
    auto* label = new _QNGUITextBox();
    label->SetFont("2", ByDevice(16, 18));
    label->SetColor(255, 255, 255, 230);
    label->SetText(GetVariantName(variant));
    label->FitToWidth(9999.0f);
    box->SetLabel(label, false);
    box->SetCallbacks(new _QNDefaultCallback<_QNInternetPrefsWindow>(this, &_QNInternetPrefsWindow::OnVariantToggled),
                      new _QNDefaultCheckCallback<_QNInternetPrefsWindow>(this, &_QNInternetPrefsWindow::MayToggleVariant));
    row->AddSubview(box);

    auto* up = new _QNGUIButton();
    up->_tag = index;
    up->SetSize(ByDevice(30.0f, 36.0f), ByDevice(28.0f, 33.0f));
    up->SetTapThrottle(true);
    _QNButtonStateDescription picture;
    picture.SetName("button_increase.png", _QNGUIButton::kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    picture.brightness[_QNGUIButton::kPressed] = 0.3f;
    up->AddImageState(picture);
    up->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNInternetPrefsWindow>(this, &_QNInternetPrefsWindow::OnMoveUp));
    row->SetSize(box->GetWidth() + up->GetWidth() + 5.0f, box->GetHeight());
    row->AddSubview(up);
    up->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, 0.0f);
    return row;
}

// Returns a separate list of pointers in the current order, so a caller may reorder the container
// while walking it. Empty until the list container exists.
std::vector<_QNGUIComponent*> _QNInternetPrefsWindow::GetRows() const
{
    std::vector<_QNGUIComponent*> rows;
    if (!_list)
        return rows;
    for (int i = 0; i < _list->GetSubviewCount(); ++i)
        rows.push_back(_list->GetSubview(i));
    return rows;
}

// The cast is unchecked and relies on MakeRow adding the box first.
_QNCheckBox* _QNInternetPrefsWindow::GetCheckBox(const _QNGUIComponent* row) const
{
    return row ? static_cast<_QNCheckBox*>(row->GetSubview(0)) : nullptr;
}

_QNGUIButton* _QNInternetPrefsWindow::GetUpButton(const _QNGUIComponent* row) const
{
    return row ? static_cast<_QNGUIButton*>(row->GetSubview(1)) : nullptr;
}

// Gives -1 for a null row or a tag outside _offered. With 4, 7, 2 offered, a row tagged 1 yields 7
// even after it has moved to the top.
int _QNInternetPrefsWindow::VariantOf(const _QNGUIComponent* row) const
{
    const int index = row ? row->_tag : -1;
    return index >= 0 && index < static_cast<int>(_offered.size()) ? _offered[index] : -1;
}

void _QNInternetPrefsWindow::LayoutRows()
{
    const std::vector<_QNGUIComponent*> rows = GetRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        rows[i]->SetPosition(0.0f, static_cast<float>(i) * rows[i]->GetHeight());
        // Set on every row, not just the first: the top row has nowhere to rise, and a row pushed
        // off the top needs its button back.
        GetUpButton(rows[i])->_visible = i != 0;
    }
}

// Rebuilds the enabled list from the checked rows, top to bottom. The places of unchecked rows are
// not kept: at the next opening they follow the checked ones in offered order. The event comes
// last, so listeners find the new list in place, and it is posted even when saving failed.
void _QNInternetPrefsWindow::StorePreferences()
{
    if (!g_QNConfig)
        return;
    g_QNConfig->_enabledVariants.clear();
    for (_QNGUIComponent* row : GetRows())
        if (GetCheckBox(row)->IsChecked())
            g_QNConfig->_enabledVariants.push_back(VariantOf(row));
    LayoutRows();
    SaveOptions();
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventQuickGameChoicesChanged, nullptr);
}

// Asked before the box changes, so a checked box here means the player wants to uncheck it.
// Checking is always allowed; unchecking is refused for the last enabled variant.
bool _QNInternetPrefsWindow::MayToggleVariant(_QNCheckBox* box)
{
    if (!box || !box->IsChecked())
        return true;
    const std::vector<int> enabled = GetEnabledVariants();
    if (enabled.size() == 1)
        return false;
    // Narde goes only together with Nardegammon, which leaves with it: Backgammon must stay.
    return VariantOf(box->GetParent()) != kNarde || Contains(enabled, kBackgammon);
}

void _QNInternetPrefsWindow::OnVariantToggled(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    if (!box)
        return;
    const int variant = VariantOf(box->GetParent());
    // Checking either of Narde and Nardegammon checks the other; unchecking Narde unchecks both.
    int partner = -1;
    // By now the box holds its new state, which the partner copies. Unchecking Nardegammon alone
    // sets no partner, so Narde stays checked.
    bool partnerChecked = box->IsChecked();
    if (variant == kNardegammon && box->IsChecked())
        partner = kNarde;
    else if (variant == kNarde)
        partner = kNardegammon;
    if (partner >= 0)
        for (_QNGUIComponent* row : GetRows())
            if (VariantOf(row) == partner)
                GetCheckBox(row)->SetChecked(partnerChecked);
    // Runs after the partner is set, so both changes are stored in one save.
    StorePreferences();
}

// Takes the row straight to the top rather than up one place: tapping C in A, B, C gives C, A, B.
bool _QNInternetPrefsWindow::OnMoveUp(_QNGUIComponent* button)
{
    screens::PlaySound("button_sound");
    if (_QNGUIComponent* row = button ? button->GetParent() : nullptr)
        _list->SendSubviewToBack(row);
    LayoutRows();
    StorePreferences();
    return true;
}

// Saves the bet lock alone; unlike a variant change, it posts no event.
void _QNInternetPrefsWindow::OnBetLockToggled(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    if (!g_QNConfig || !box)
        return;
    g_QNConfig->_betLock = box->IsChecked();
    SaveOptions();
}

bool _QNInternetPrefsWindow::OnBackTapped(_QNGUIComponent*)
{
    // Leaves through the base window's close handling.
    return OnCloseTapped(_backButton);
}
