/*
 * Fills the options column beside the board with a title and a list of check boxes, each tied to
 * one stored game option. A toggle's number links everything: it indexes kRows and _toggles,
 * selects the field in GetOption and SetOption, and travels in the box's tag to OnToggled. A flip
 * is stored first and then announced on the event bus where the row names an event. One event
 * comes the other way and brings the emotes box back in line with its option. BuildUI leaves the
 * content hidden until ShowContent.
 */
#include "QNBoardRightPanel.h"

#include "QNBoardScreen.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNMatch.h"
#include "QNOnlinePlayer.h"
#include "QNSidePanel.h"

#include <typeinfo>

namespace {

// One row of the list. The row's index is the toggle's number, so the table must keep the order of
// the toggle constants.
struct ToggleRow
{
    const char* key;
    float gapPhone, gapTablet;  // before the row
    int busEvent;               // posted after a flip; 0 none
};

constexpr ToggleRow kRows[_QNBoardRightPanel::kToggleCount] = {
    {"AutoShake", 5, 20, 0},
    {"AutoBearoff", 0, 0, 0},
    {"OneTouchMove", 0, 0, 0},
    {"EndTurnByClick", 0, 0, 0},
    {"Tips", 10, 20, kEventTipsToggled},
    {"Pips", 0, 0, 0},
    {"InvertCheckers", 0, 0, kEventInvertCheckersToggled},
    {"FieldsNumeration", 0, 0, kEventFieldsNumerationToggled},
    {"EmotionsUnmuted", 0, 0, 0},
    {"ShowCustomBoard", 0, 0, kEventShowCustomBoardToggled},
};

// Stores the toggle's option; nothing without options.
void SetOption(int toggle, bool on)
{
    _QNConfig* c = g_QNConfig;
    if (c == nullptr)
        return;
    switch (toggle)
    {
    case _QNBoardRightPanel::kAutoShake: c->_autoShake = on; break;
    case _QNBoardRightPanel::kAutoBearoff: c->_autoBearoff = on; break;
    case _QNBoardRightPanel::kOneTouchMove: c->_oneTouchMove = on; break;
    case _QNBoardRightPanel::kEndTurnByClick: c->_endTurnByClick = on; break;
    case _QNBoardRightPanel::kTips: c->_tips = on; break;
    case _QNBoardRightPanel::kPips: c->_pips = on; break;
    // Kept as a number, unlike the other options here: this writes 1 or 0, and GetOption takes any
    // nonzero value as on.
    case _QNBoardRightPanel::kInvertCheckers: c->_invertCheckers = on ? 1 : 0; break;
    case _QNBoardRightPanel::kFieldsNumeration: c->_fieldsNumeration = on; break;
    case _QNBoardRightPanel::kEmotionsUnmuted: c->_emotionsUnmuted = on; break;
    case _QNBoardRightPanel::kShowCustomBoard: c->_showCustomBoard = on; break;
    default: break;
    }
}

}  // namespace

// The reading side of SetOption; a new toggle needs a case in both. An unknown number reads as
// off.
bool _QNBoardRightPanel::GetOption(int toggle)
{
    const _QNConfig& c = GameOptions();
    switch (toggle)
    {
    case kAutoShake: return c._autoShake;
    case kAutoBearoff: return c._autoBearoff;
    case kOneTouchMove: return c._oneTouchMove;
    case kEndTurnByClick: return c._endTurnByClick;
    case kTips: return c._tips;
    case kPips: return c._pips;
    case kInvertCheckers: return c._invertCheckers != 0;
    case kFieldsNumeration: return c._fieldsNumeration;
    case kEmotionsUnmuted: return c._emotionsUnmuted;
    case kShowCustomBoard: return c._showCustomBoard;
    default: return false;
    }
}

_QNBoardRightPanel::_QNBoardRightPanel() = default;

_QNBoardRightPanel::~_QNBoardRightPanel()
{
    // Only a panel that added the online rows has subscribed, and _listening remembers that.
    if (_listening && g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventEmotionsUnmuted, this);
}

// Gives null for a number out of range, so callers need not check it first.
_QNCheckBox* _QNBoardRightPanel::GetToggle(int toggle) const
{
    return toggle >= 0 && toggle < kToggleCount ? _toggles[toggle] : nullptr;
}

void _QNBoardRightPanel::BuildUI()
{
    _enabled = true;
    _container = AddPanelBackdrop(*this);

    auto* glow = new _QNGUIImage;
    glow->SetImage("lobby_top_pannel_active_shine.png");
    glow->SetFlipY(true);
    glow->SetSize(TabletOrPhone(202.0f, 141.0f), TabletOrPhone(40.0f, 25.0f));
    glow->SetAlignment(kLayoutTop | kLayoutCenterX, 0, 0);
    _container->AddSubview(glow);
    _QNGUIPulseAnimation* pulse = glow->Pulse();
    pulse->_period = 3.0f;
    pulse->_brightnessAmplitude = 0.5f;
    pulse->_pulseBrightness = true;

    _list = new _QNGUIVBox;
    _list->SetSize(GetWidth(), GetHeight());
    _list->FillParent();
    _list->ShowScrollbar(false);
    _container->AddSubview(_list);

    auto* title = new _QNGUITextBox;
    title->SetFont("2", TabletOrPhone(23, 16));
    title->SetText(LookupText("Options"));
    title->SetColor(255, 255, 255, 240);
    // Outlined as the lobby's page titles are: the white word stands on the glow.
    title->SetOutline(true);
    title->SetOutlineColor(0, 0, 0, 100);
    title->SetHorizontalAlignment(1);
    title->SetVerticalAlignment(2);
    title->SetSize(GetWidth(), TabletOrPhone(40.0f, 25.0f));
    title->SetPosition(0, 0);
    _list->AppendWithGap(title, 0);

    auto* divider = new _QNGUIImage;
    divider->SetImage("menu_limiter_top.png");
    divider->SetAlpha(170);
    divider->SetFlipX(true);
    divider->SetSize(TabletOrPhone(189.0f, 126.0f), TabletOrPhone(9.0f, 6.0f));
    // Centred, with the fraction cut off to land on a whole unit: a panel 201 wide and a divider
    // of 126 give 37.5, placed at 37.
    divider->SetPosition(static_cast<float>(static_cast<int>((GetWidth() - divider->GetWidth()) * 0.5f)), 0);
    _list->AppendWithGap(divider, 2);

    // Covers the rows that do not depend on the player. kRows holds the phone gap first while
    // TabletOrPhone takes the tablet value first, hence the order: "Tips" gets 20 on tablets and
    // 10 on phones.
    for (int toggle = kAutoShake; toggle <= kFieldsNumeration; ++toggle)
        AddToggle(toggle, TabletOrPhone(kRows[toggle].gapTablet, kRows[toggle].gapPhone));

    AddPanelShadow(*this, _mirrored ? kLayoutRight : kLayoutLeft);

    // The last two rows concern a player known to the server: the exact online player record, and
    // for emotes an online match.
    const _QNMatch* match = GetCurrentMatch();
    const _QNBasePlayer* local = match != nullptr ? match->PlayerOfSide(0) : nullptr;
    // typeid compares the exact class, so an object of a class derived from _QNOnlinePlayer does
    // not get these rows.
    if (local != nullptr && typeid(*local) == typeid(_QNOnlinePlayer))
    {
        if (_QNGameMode::IsOnline(match->_mode))
            AddToggle(kEmotionsUnmuted, 0);
        AddToggle(kShowCustomBoard, 0);
        if (g_QNEventBus != nullptr)
        {
            g_QNEventBus->Subscribe(kEventEmotionsUnmuted,
                                    new _QNDefaultCallback<_QNBoardRightPanel>(this, &_QNBoardRightPanel::OnEmotesMuted));
            _listening = true;
        }
    }

    // Starts hidden, with the flag in step, so the first ShowContent(true) is a real change.
    _contentShown = false;
    _container->_visible = false;
}

void _QNBoardRightPanel::AddToggle(int toggle, float gap)
{
    auto* box = new _QNCheckBox;
    box->SetSwallowTouches(false);
    box->_tag = toggle;
    box->SetCallbacks(new _QNDefaultCallback<_QNBoardRightPanel>(this, &_QNBoardRightPanel::OnToggled), nullptr);
    // The box starts from the stored option; afterwards OnToggled flips the option on each report
    // from the box.
    box->SetChecked(GetOption(toggle));
    auto* label = new _QNGUITextBox;
    label->SetFont("1", TabletOrPhone(20, 16));
    label->SetColor(255, 255, 255, 200);
    label->SetText(LookupText(kRows[toggle].key));
    label->FitToBox(9999, 9999);
    box->SetLabel(label, false);
    box->SetPosition(TabletOrPhone(20.0f, 15.0f), 0);
    _list->AppendWithGap(box, gap);
    _toggles[toggle] = box;
}

void _QNBoardRightPanel::OnToggled(void* box)
{
    // The callback's argument is used as the check box itself, and its tag tells which option it
    // stands for.
    const int toggle = static_cast<_QNCheckBox*>(box)->_tag;
    if (toggle < 0 || toggle >= kToggleCount)
        return;
    // Flips the stored option rather than asking the box for its state, so the two stay in step
    // only while each callback means exactly one flip.
    const bool on = !GetOption(toggle);
    SetOption(toggle, on);
    // Posted after the option is stored, so a listener that reads it sees the new value. Rows with
    // event 0 change the option silently.
    if (kRows[toggle].busEvent != 0)
        PostGameBusEvent(kRows[toggle].busEvent, nullptr);
    // "Pips" shows or hides the board screen's pip bars; without a board screen only the option
    // changes.
    if (toggle == kPips)
        if (_QNBoardScreen* screen = _QNBoardScreen::GetCurrent())
            screen->ShowPipBars(on);
}

void _QNBoardRightPanel::OnEmotesMuted(void* argument)
{
    (void)argument;
    // The panel also subscribes when the match is not online, and then there is no emotes row to
    // update.
    if (_QNCheckBox* box = _toggles[kEmotionsUnmuted])
        box->SetChecked(GetOption(kEmotionsUnmuted));
}

// Does nothing until BuildUI has made the container.
void _QNBoardRightPanel::ShowContent(bool show, bool animate)
{
    // Unlike the left panel's, the fade does not wait for the panel to be visible.
    if (_container != nullptr)
        ShowPanelContent(*_container, _contentShown, show, animate);
}
