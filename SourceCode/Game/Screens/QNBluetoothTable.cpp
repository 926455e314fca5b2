/*
 * Shows the nearby devices as a table that follows the reports of the Bluetooth search. The window
 * registers itself as the search view; reports then change _peers and schedule a refresh, which
 * reloads the table, and the table asks back through the Table methods for its header and rows. A
 * tap on a row's button sends an invitation by the device's name. Cells are reused by kind, so
 * what differs from row to row is written again on each request. Registration and the timer hold
 * plain pointers to the window and must be undone before it goes.
 */
#include "QNBluetoothTable.h"

#include "QNBaseAlertObject.h"
#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUIAnimatedTextBox.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNMessageAlertObject.h"
#include "QNNetworkPacket.h"
#include "QNScreensCommon.h"
#include "QNTableCallback.h"
#include "QNTextFit.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <string>

using screens::Text;

namespace {

// Long enough to gather reports that arrive together into one reload, too short to be noticed.
constexpr float kRefreshSeconds = 0.01f;
constexpr std::uint64_t kInvitationFlags = kAlertPicture1 | kAlertUnique | kAlertLargeWindow;
constexpr int kTitleTag = 1;

void Brown(_QNGUITextBox* box)
{
    box->SetColor(120, 59, 29, 255);
}

_QNGUIStretchedImage* WhiteFrame(float width, float height)
{
    auto* frame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.SetImage("frame_white.png");
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = 8.0f;
    look.middleWidth = look.middleHeight = 8.0f;
    frame->Apply(look);
    frame->SetSize(width, height);
    return frame;
}

// The invitation's answer outlives the window: the board may replace it before the player answers.
class InvitationAnswer final : public _QNCallback
{
public:
    // Only the button tagged 1 accepts. Any other button, or no button at all, declines the
    // invitation.
    void Invoke(void* argument) override
    {
        const auto* button = static_cast<const _QNGUIComponent*>(argument);
        _QNBluetoothGame::RespondToInvitation(button != nullptr && button->_tag == 1);
    }
    // No target, because the answer uses no object: it goes through a static call and needs
    // nothing of the window.
    void* GetTarget() const override { return nullptr; }
};

} // namespace

_QNBluetoothTable::_QNBluetoothTable()
{
    _type = kWindowBluetoothTable;
    _style = kLogin;
}

_QNBluetoothTable::~_QNBluetoothTable()
{
    // The timer's callback points at this window, so a pending refresh must not outlive it.
    _refresh.Cancel();
    // Covers a window destroyed without OnWillClose. The comparison keeps it from removing another
    // window that has registered since.
    if (_QNBluetoothGame::GetSearchView() == this)
        _QNBluetoothGame::SetSearchView(nullptr);
}

_QNBaseWindow* _QNBluetoothTable::Make(_QNNetworkPacket* packet)
{
    // The factory owns the packet it is given. This window needs nothing from it, and deleting
    // null is harmless.
    delete packet;
    return new _QNBluetoothTable();
}

void _QNBluetoothTable::Register()
{
    SetWindowFactory(kWindowBluetoothTable, &_QNBluetoothTable::Make);
}

void _QNBluetoothTable::BuildUI()
{
    _QNBaseScrollWindow::BuildUI();
    _refresh.Reset();
    SetTitle(Text("PlayerSearch"));
    _table = new _QNGUITable();
    _table->SetSize(TabletOrPhone(494.0f, 247.0f), TabletOrPhone(264.0f, 132.0f));
    _table->SetPosition(TabletOrPhone(86.0f, 43.0f), TabletOrPhone(48.0f, 24.0f));
    _table->_topSpace = _table->_bottomSpace = TabletOrPhone(10.0f, 5.0f);
    _table->_enabled = true;
    _table->_touchable = true;
    _table->SetDataSource(new _QNDefaultTableCallback<_QNBluetoothTable>(
        this, &_QNBluetoothTable::TableSections, &_QNBluetoothTable::TableHeaderHeight, &_QNBluetoothTable::TableHeader,
        &_QNBluetoothTable::TableRows, &_QNBluetoothTable::TableRowHeight, &_QNBluetoothTable::TableCell));
    AddContent(_table);
    // The first load runs with no devices, so it shows the header with a count of 0 and the
    // searching row.
    _table->ReloadData();
    _table->SetContentOffset(0.0f, 0.0f);
    // Registered before the search starts, so that a device reported right away already finds its
    // view.
    _QNBluetoothGame::SetSearchView(this);
    _QNBluetoothGame::StartSearch();
}

void _QNBluetoothTable::OnWillClose()
{
    _QNBaseScrollWindow::OnWillClose();
    // Unregistered before the search stops, so reports made while it is stopping no longer reach a
    // closing window.
    if (_QNBluetoothGame::GetSearchView() == this)
        _QNBluetoothGame::SetSearchView(nullptr);
    _QNBluetoothGame::StopSearch();
}

// ---- the link's reports ----

std::vector<_QNBluetoothTable::Peer>::iterator _QNBluetoothTable::Find(const char* name)
{
    // An absent name equals the empty text.
    const std::string wanted = name != nullptr ? name : "";
    // A device without a name matches both null and "", so there is at most one such entry in the
    // list.
    return std::find_if(_peers.begin(), _peers.end(),
                        [&](const Peer& peer) { return peer.name.value_or(std::string()) == wanted; });
}

// A device reported again is removed and appended, which moves it to the end and sets its state
// back to 0. With A and B listed, a new report of A gives B, A.
void _QNBluetoothTable::AddPeer(const char* name)
{
    if (auto it = Find(name); it != _peers.end())
        _peers.erase(it);
    Peer peer;
    if (name != nullptr && *name != '\0')
        peer.name = name;
    _peers.push_back(std::move(peer));
    ScheduleRefresh();
}

void _QNBluetoothTable::RemovePeer(const char* name)
{
    auto it = Find(name);
    if (it == _peers.end())
        return;
    _peers.erase(it);
    ScheduleRefresh();
}

void _QNBluetoothTable::SetPeerState(const char* name, int state)
{
    // An unknown name changes nothing in the list and adds no entry; the refresh is still
    // scheduled.
    if (auto it = Find(name); it != _peers.end())
        it->state = state;
    ScheduleRefresh();
}

void _QNBluetoothTable::ShowInvitation()
{
    screens::PlaySound("request");
    if (g_QNGUIManager == nullptr)
        return;
    auto* model = new _QNMessageAlertObject();
    model->SetText(Text("YouHaveInvitation"));
    model->SetTitle(Text("AlertInvation"));
    model->SetLeftButtonText(Text("Cancel"));
    model->SetRightButtonText(Text("Yes"));
    model->AddFlags(kInvitationFlags);
    // A separate callback object instead of one bound to this window, so the player can still
    // answer after the window has closed.
    model->SetCallback(new InvitationAnswer());
    g_QNGUIManager->EnqueueAlert(model);
}

// Each call replaces the pending timer, so several reports in quick succession cause one reload,
// counted from the last. Without a timer manager the reload happens at once.
void _QNBluetoothTable::ScheduleRefresh()
{
    _refresh.Cancel();
    if (g_QNTimerManager == nullptr)
    {
        OnRefresh(nullptr);
        return;
    }
    _refresh = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNBluetoothTable>(this, &_QNBluetoothTable::OnRefresh),
                                          nullptr, false, kRefreshSeconds);
}

void _QNBluetoothTable::OnRefresh(void*)
{
    // The one-shot timer has fired, so its handle is dropped and IsRefreshPending turns false.
    _refresh.Reset();
    if (_table == nullptr)
        return;
    _table->ReloadData();
    // Each reload also returns the list to the top.
    _table->SetContentOffset(0.0f, 0.0f);
}

bool _QNBluetoothTable::OnConnectTapped(_QNGUIComponent* sender)
{
    screens::PlaySound("button_sound");
    const int row = sender != nullptr ? sender->_tag : -1;
    // The row comes from the button's tag, set when the cell was filled, and the list may have
    // become shorter since. A missing sender counts as -1 and ends here too.
    if (row < 0 || row >= static_cast<int>(_peers.size()))
        return true;
    // The name is copied: the link may report back into the list at once.
    const std::string name = _peers[static_cast<size_t>(row)].name.value_or(std::string());
    _QNBluetoothGame::InvitePeer(name.c_str());
    return true;
}

// ---- the table ----

std::int32_t _QNBluetoothTable::TableSections(_QNGUITable*)
{
    return 1;
}

std::int32_t _QNBluetoothTable::TableHeaderHeight(_QNGUITable*, std::int32_t)
{
    return TabletOrPhone(30, 21);
}

_QNGUITableCell* _QNBluetoothTable::TableHeader(_QNGUITable* table, std::int32_t section)
{
    // The header is built once and kept; later calls only rewrite the count in its title. Its id,
    // 3, lies outside the row kinds, so the header is not mistaken for a row cell.
    if (_header == nullptr)
    {
        _header = table->CreateCell(kSearchingCell + 1);
        _header->SetSize(table->GetUsableWidth(), static_cast<float>(TableHeaderHeight(table, section)));
        _header->AddSubview(WhiteFrame(table->GetUsableWidth(), _header->GetHeight()));
        auto* title = new _QNGUITextBox();
        title->_tag = kTitleTag;
        title->SetFont("2", TabletOrPhone(18, 16));
        Brown(title);
        title->SetVerticalAlignment(1);
        title->SetSize(table->GetUsableWidth() - 20.0f, _header->GetHeight());
        title->SetPosition(TabletOrPhone(10.0f, 5.0f), 0.0f);
        _header->AddSubview(title);
    }
    auto* title = static_cast<_QNGUITextBox*>(_header->FindSubviewByTag(kTitleTag));
    title->SetText(screens::Format("PlayersHaveBeenFound", {static_cast<int>(_peers.size())}).c_str());
    return _header;
}

std::int32_t _QNBluetoothTable::TableRows(_QNGUITable*, std::int32_t)
{
    // One more than the devices, for the searching row: with three devices there are four rows,
    // and row 3 is the searching one.
    return static_cast<std::int32_t>(_peers.size()) + 1;
}

// One height for all rows. The cell builders rely on this when they ask for the height of row 0.
std::int32_t _QNBluetoothTable::TableRowHeight(_QNGUITable*, std::int32_t, std::int32_t)
{
    return TabletOrPhone(32, 24);
}

// Its content is the same at every use, so a reused searching cell needs no filling.
_QNGUITableCell* _QNBluetoothTable::MakeSearchingCell(_QNGUITable* table)
{
    _QNGUITableCell* cell = table->CreateCell(kSearchingCell);
    const float height = static_cast<float>(TableRowHeight(table, 0, 0));
    cell->SetSize(table->GetUsableWidth(), height);
    auto* searching = new _QNGUIAnimatedTextBox();
    searching->SetFont("1", TabletOrPhone(18, 16));
    Brown(searching);
    searching->SetVerticalAlignment(1);
    searching->SetText(Text("SearchingPlayers"));
    searching->SetSuffix("...");
    searching->SetSize(table->GetUsableWidth(), height);
    searching->SetPosition(TabletOrPhone(10.0f, 5.0f), 0.0f);
    cell->AddSubview(searching);
    return cell;
}

// Builds the fixed parts of a device row; FillPeerCell adds what depends on the device. The order
// of the AddSubview calls matters, since the parts are later found by index and not by tag.
_QNGUITableCell* _QNBluetoothTable::MakePeerCell(_QNGUITable* table, std::int32_t kind)
{
    _QNGUITableCell* cell = table->CreateCell(kind);
    const float height = static_cast<float>(TableRowHeight(table, 0, 0));
    cell->SetSize(table->GetUsableWidth(), height);
    cell->_enabled = true;
    cell->_touchable = true;
    cell->_swallowTouches = false;
    // First the number, then the name. Both are sized and placed only when the cell is filled,
    // because their widths depend on the row.
    for (int part = 0; part < 2; ++part)
    {
        auto* text = new _QNGUITextBox();
        text->SetFont("1", TabletOrPhone(18, 16));
        Brown(text);
        text->SetVerticalAlignment(1);
        cell->AddSubview(text);
    }
    const float edge = TabletOrPhone(10.0f, 5.0f);
    if (kind == kPeerCell)
    {
        auto* button = new _QNGUIButton();
        button->SetTapThrottle(true);
        _QNButtonStateDescription frame;
        frame.SetName("frame_white.png", _QNGUIButton::kNormal);
        const float sizes[6] = {8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f};
        std::copy(std::begin(sizes), std::end(sizes), frame.frameSizes);
        frame.colorMode = _QNButtonStateDescription::kStateBrightness;
        button->AddFrameState(frame);
        _QNButtonStateDescription caption;
        caption.SetName("2", _QNGUIButton::kNormal);
        caption.fontSizes[0] = caption.fontSizes[1] = TabletOrPhone(18, 12);
        caption.SetColor(0, 120, 59, 29, 255);
        caption.SetColor(1, 90, 44, 22, 255);
        button->AddCaptionState(caption);
        button->SetSize(TabletOrPhone(110.0f, 80.0f), TabletOrPhone(28.0f, 20.0f));
        button->SetText(Text("Connect"), 1, 1);
        button->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNBluetoothTable>(this, &_QNBluetoothTable::OnConnectTapped));
        cell->AddSubview(button);
        button->SetAlignment(kLayoutRight | kLayoutTop, edge, 2.0f);
    }
    else
    {
        auto* connecting = new _QNGUIAnimatedTextBox();
        connecting->SetFont("1", TabletOrPhone(18, 16));
        Brown(connecting);
        connecting->SetVerticalAlignment(1);
        connecting->SetText(Text("Connecting"));
        connecting->SetSuffix("...");
        const float width = connecting->FitToWidth(9999.0f).first;
        // FillPeerCell reads this width to work out the room for the name, so it has to be set
        // here.
        connecting->SetSize(width + 15.0f, height);
        cell->AddSubview(connecting);
        connecting->SetAlignment(kLayoutRight | kLayoutTop, edge, 0.0f);
    }
    return cell;
}

void _QNBluetoothTable::FillPeerCell(_QNGUITableCell* cell, std::int32_t row)
{
    const Peer& peer = _peers[static_cast<size_t>(row)];
    const float edge = TabletOrPhone(10.0f, 5.0f);
    // A peer cell's parts in the order they were added: number, name, control.
    auto* number = static_cast<_QNGUITextBox*>(cell->GetSubview(0));
    // Rows count from 0, but the player sees them from 1.
    number->SetText((std::to_string(row + 1) + ".").c_str());
    const float numberWidth = number->FitToWidth(9999.0f).first;
    number->SetSize(numberWidth, cell->GetHeight());
    number->SetPosition(edge, 0.0f);
    _QNGUIComponent* control = cell->GetSubview(2);
    // In a connecting cell the third part is a text box, so the cast gives null and no tag is set.
    if (auto* button = dynamic_cast<_QNGUIButton*>(control))
        button->_tag = row;  // the row the tap invites
    auto* name = static_cast<_QNGUITextBox*>(cell->GetSubview(1));
    const float left = edge + numberWidth + edge;
    // With a cell 480 wide, edges of 10, a number 15 wide and a button of 110, the name starts at
    // 35 and has 480 - 110 - 10 - 35 - 10 = 315 left.
    const float room = cell->GetWidth() - control->GetWidth() - edge - left - edge;
    // At least 1, so a narrow cell with a wide control does not give the name a zero or negative
    // width.
    name->SetSize(std::max(room, 1.0f), cell->GetHeight());
    name->SetPosition(left, 0.0f);
    ShowShortened(name, peer.name ? peer.name->c_str() : "My Device", std::max(room, 1.0f));
}

_QNGUITableCell* _QNBluetoothTable::TableCell(_QNGUITable* table, std::int32_t, std::int32_t row)
{
    // The row after the last device is the searching row.
    if (row < 0 || row >= static_cast<std::int32_t>(_peers.size()))
    {
        _QNGUITableCell* cell = table->DequeueReusableCell(kSearchingCell);
        return cell != nullptr ? cell : MakeSearchingCell(table);
    }
    // The two kinds have different third parts, so each has its own reuse id. A device whose state
    // changes gets a cell of the other kind at the next reload.
    const std::int32_t kind = _peers[static_cast<size_t>(row)].state != 0 ? kConnectingCell : kPeerCell;
    _QNGUITableCell* cell = table->DequeueReusableCell(kind);
    if (cell == nullptr)
        cell = MakePeerCell(table, kind);
    // Filled whether new or reused, since a reused cell still holds the number, name and tag of
    // its former row.
    FillPeerCell(cell, row);
    return cell;
}
