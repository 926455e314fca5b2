/*
 * Shows a list of players on a scroll window and lets the user remove entries. The first class
 * builds the views and handles edit mode, removal and the empty text; the second fills them with
 * the black list. Its BuildUI sends a request and shows the busy sign, and OnBlackList later
 * replaces _entries with the answer and reveals the table. The table reads _entries through the
 * data source methods, so a change to _entries has to be followed by ReloadData while the table is
 * visible. A removal is applied here at once, without waiting for an answer.
 */
#include "QNBlackList.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNQuestionMark.h"
#include "QNServerFields.h"
#include "QNStatisticsText.h"
#include "QNTableCallback.h"
#include "QNTouchCallback.h"

#include <string>

namespace {

// An Int id and a String of at least its length field.
constexpr uint64_t kEntryBytes = 8;

_QNGUITextBox* MakeText(const char* font, float alpha)
{
    auto* box = new _QNGUITextBox();
    box->SetFont(font, TabletOrPhone(18, 16));
    box->SetColor(120, 59, 29, alpha);
    box->SetVerticalAlignment(1);
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The player list

_QNFriendList::~_QNFriendList() = default;

void _QNFriendList::BuildUI()
{
    _QNBaseScrollWindow::BuildUI();
    _editButton = new _QNGUIButton();
    _editButton->_enabled = true;
    _editButton->_touchable = true;
    _QNButtonStateDescription look;
    look.SetName("edit_button.png", 0);
    look.SetColor(1, 255, 255, 255, 255);
    _editButton->AddImageState(look);
    _editButton->SetPosition(TabletOrPhone(71.0f, 35.0f), TabletOrPhone(8.0f, 4.0f));
    _editButton->SetSize(TabletOrPhone(54.0f, 27.0f), TabletOrPhone(34.0f, 17.0f));
    _editButton->SetTapThrottle(true);
    // There is nothing to edit yet: OnBlackList shows the button once entries have arrived, and
    // ShowEmpty hides it again.
    _editButton->_visible = false;
    _editButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNFriendList>(this, &_QNFriendList::OnEditTapped));
    _emptyText = new _QNGUITextBox();
    _emptyText->SetFont("1", TabletOrPhone(18, 16));
    _emptyText->SetColor(120, 59, 29, 255);
    _emptyText->_visible = false;
    _helpMark = new _QNQuestionMark(1);
    _table = new _QNGUITable();
    _table->_enabled = true;
    _table->_touchable = true;
    _table->SetPosition(TabletOrPhone(92.0f, 46.0f), TabletOrPhone(52.0f, 25.0f));
    _table->SetSize(TabletOrPhone(590.0f, 295.0f), TabletOrPhone(429.0f, 216.0f));
    _table->SetScrollbarStyle(0);
    _table->ShowScrollbar(true);
    // The casts give the braced list one element type, which the loop needs because the four
    // pointers differ in type.
    for (_QNGUIComponent* part : {static_cast<_QNGUIComponent*>(_editButton), static_cast<_QNGUIComponent*>(_emptyText),
                                  static_cast<_QNGUIComponent*>(_helpMark), static_cast<_QNGUIComponent*>(_table)})
        AddContent(part);
}

bool _QNFriendList::OnEditTapped(_QNGUIComponent*)
{
    ToggleEditMode();
    return true;
}

void _QNFriendList::ToggleEditMode()
{
    GameServices().PlaySound("button_sound");
    _editMode = !_editMode;
    // About half brightness marks edit mode as on. Both colours are set, so the button keeps the
    // mark in either state.
    const float grey = _editMode ? 127.0f : 255.0f;
    _QNButtonStateDescription& look = _editButton->GetStateDescription(_QNButtonStateDescription::kImage);
    look.SetColor(0, grey, grey, grey, 255);
    look.SetColor(1, grey, grey, grey, 255);
    _editButton->ApplyState();
    // Needed because the mode decides which kind of cell a row gets: one with a Remove button or
    // one with an arrow.
    _table->ReloadData();
    _table->SetContentOffset(0.0f, 0.0f);
}

void _QNFriendList::RemoveEntry(int index)
{
    if (index < 0 || size_t(index) >= _entries.size())
        return;
    _entries.erase(_entries.begin() + index);
    // Not only for display: each Remove button carries its row index, and the rows after the
    // erased one move up. When entry 2 goes, the former entry 3 becomes 2 and its button has to be
    // given the new index.
    _table->ReloadData();
    if (_entries.empty())
        ShowEmpty(_QNStatisticsText::Text("ListIsEmpty").c_str());
}

void _QNFriendList::ShowEmpty(const char* text)
{
    if (text == nullptr)
        return;
    // Table and edit button make way for the text; OnBlackList reverses this when a list with
    // entries arrives.
    _table->_visible = false;
    _editButton->_visible = false;
    _emptyText->SetText(text);
    const auto size = _emptyText->FitToWidth(9999.0f);
    _emptyText->SetSize(size.first, size.second);
    const float width = _content != nullptr ? _content->GetWidth() : size.first;
    const float height = _content != nullptr ? _content->GetHeight() : size.second;
    const float gap = TabletOrPhone(10.0f, 5.0f);
    // Text and question mark are centred as one group. In a content 800 wide, a text of 200, a gap
    // of 10 and a mark of 30 make 240, so the text starts at 280 and the mark at 490.
    const float total = size.first + gap + _helpMark->GetWidth();
    _emptyText->SetPosition((width - total) / 2.0f, (height - size.second) / 2.0f);
    _emptyText->_visible = true;
    _helpMark->SetPosition(_emptyText->GetMarginX() + size.first + gap, (height - _helpMark->GetHeight()) / 2.0f);
    _helpMark->_visible = true;
}

// ---------------------------------------------------------------------------------------------
// The black list

_QNBlackList::_QNBlackList()
{
    _type = kWindowBlackList;
    _style = kRegistration;
}

_QNBlackList::~_QNBlackList()
{
    // The handler holds a pointer to this window, so it has to go before the window does; a late
    // answer would otherwise call into a destroyed object.
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->RemoveHandler(kPacketList, this);
}

_QNBaseWindow* _QNBlackList::Make(_QNNetworkPacket* packet)
{
    // The factory is given the packet to free. Nothing is read from it, because the window
    // requests its own list in BuildUI.
    delete packet;
    return new _QNBlackList();
}

void _QNBlackList::Register()
{
    SetWindowFactory(kWindowBlackList, &_QNBlackList::Make);
}

void _QNBlackList::BuildUI()
{
    _QNFriendList::BuildUI();
    SetTitle(_QNStatisticsText::Text("BlackList").c_str());
    // Possible only after the base's BuildUI has created the table.
    _table->SetDataSource(new _QNDefaultTableCallback<_QNBlackList>(this, &_QNBlackList::Sections, &_QNBlackList::HeaderHeight,
                                                                    &_QNBlackList::Header, &_QNBlackList::Rows,
                                                                    &_QNBlackList::RowHeight, &_QNBlackList::Cell));
    const std::string where = _QNStatisticsText::Text("YouCanAddToBlackList");
    _helpMark->SetHelpText(_QNStatisticsText::Fill("OpenPlayerOptions", {where.c_str()}).c_str());
    // Comes last because the answer's handler uses the views and help text set up above.
    RequestBlackList();
}

void _QNBlackList::RequestBlackList()
{
    if (g_QNNetworkClient != nullptr)
    {
        // The request is sent without any fields; its packet kind says everything.
        g_QNNetworkClient->Send(kPacketRequest, new _QNNetworkPacket(16));
        g_QNNetworkClient->AddHandler(kPacketList, new _QNPacketCallback<_QNBlackList>(this, &_QNBlackList::OnBlackList));
    }
    ShowBusy(nullptr, nullptr, 60.0f);
}

bool _QNBlackList::OnBlackList(_QNNetworkPacket* packet)
{
    if (packet == nullptr)
        return false;
    // Takes ownership, so that each return below frees the packet.
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    // The old entries go first, so a further answer replaces the list instead of adding to it.
    _entries.clear();
    HideBusy();
    const int32_t announced = packet->ReadInt();
    if (announced < 1)
    {
        ShowEmpty(_QNStatisticsText::Text("ListIsEmpty").c_str());
        return true;
    }
    // A count the record cannot hold is cut to the entries it does.
    const int64_t count = CappedCount(*packet, announced, kEntryBytes);
    // With 8 bytes as the least size of an entry, 40 remaining bytes allow 5 entries, even if 1000
    // were announced.
    for (int64_t i = 0; i < count; ++i)
    {
        auto player = std::make_unique<_QNOnlinePlayer>();
        player->SetId(packet->ReadInt());
        const std::string name = ReadServerText(*packet);
        player->SetName(name.c_str());
        _entries.push_back(std::move(player));
    }
    // Reached when a positive count was announced but the packet had no room for even one entry.
    if (_entries.empty())
    {
        ShowEmpty(_QNStatisticsText::Text("ListIsEmpty").c_str());
        return true;
    }
    _table->ReloadData();
    _table->FadeIn(nullptr, true, 0.3f);
    _table->_visible = true;
    _helpMark->_visible = false;
    _emptyText->_visible = false;
    _editButton->_visible = true;
    return true;
}

int32_t _QNBlackList::Sections(_QNGUITable*)
{
    return 1;
}

int32_t _QNBlackList::HeaderHeight(_QNGUITable*, int32_t)
{
    return 22;
}

_QNGUITableCell* _QNBlackList::Header(_QNGUITable* table, int32_t)
{
    // Headers use reuse id -1 and rows use 0 and 1, so the table does not hand out a header cell
    // for a row.
    _QNGUITableCell* cell = table->DequeueReusableCell(-1);
    if (cell == nullptr)
    {
        cell = table->CreateCell(-1);
        // The same colour four times, once for each corner, which gives an even tint.
        const float tint[16] = {136, 203, 112, 76, 136, 203, 112, 76, 136, 203, 112, 76, 136, 203, 112, 76};
        auto* background = new _QNGUIComponent();
        background->SetCornerColors(tint);
        background->FillParent();
        cell->AddSubview(background);
        _QNGUITextBox* text = MakeText("1", 255);
        cell->AddSubview(text);
    }
    cell->SetSize(table->GetUsableWidth(), 22.0f);
    // Index 1 because the background was added first as 0; the order of the AddSubview calls above
    // has to stay. Size and text are set on each use, since the cell is kept while the number of
    // entries changes.
    auto* text = static_cast<_QNGUITextBox*>(cell->GetSubview(1));
    text->SetPosition(TabletOrPhone(10.0f, 5.0f), 0.0f);
    text->SetSize(table->GetUsableWidth() - 20.0f, 22.0f);
    text->SetText(_QNStatisticsText::Fill("InListPlayers", {int(_entries.size())}).c_str());
    return cell;
}

int32_t _QNBlackList::Rows(_QNGUITable*, int32_t)
{
    return int32_t(_entries.size());
}

int32_t _QNBlackList::RowHeight(_QNGUITable*, int32_t, int32_t)
{
    // Cell uses the same pair for the height of its views, so both have to change together.
    return TabletOrPhone(32, 26);
}

_QNGUITableCell* _QNBlackList::Cell(_QNGUITable* table, int32_t, int32_t row)
{
    // A row outside the list gets no cell, which also protects the lookup in _entries below.
    if (row < 0 || size_t(row) >= _entries.size())
        return nullptr;
    // The two modes build different cells, so each has its own reuse id and a recycled cell
    // already has the right third subview.
    const int32_t reuse = _editMode ? 1 : 0;
    const float height = float(TabletOrPhone(32, 26));
    _QNGUITableCell* cell = table->DequeueReusableCell(reuse);
    if (cell == nullptr)
    {
        cell = table->CreateCell(reuse);
        cell->_enabled = true;
        cell->_touchable = true;
        cell->_swallowTouches = false;
        cell->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBlackList>(this, &_QNBlackList::OnRowTapped));
        // The faint brown that still reads at 4.5:1 on the paper and the tinted rows.
        cell->AddSubview(MakeText("1", kStatisticsFaintBrown[3]));
        cell->AddSubview(MakeText("2", 255));
        if (_editMode)
        {
            auto* remove = new _QNGUIButton();
            remove->_enabled = true;
            remove->_touchable = true;
            remove->SetTapThrottle(true);
            remove->SetSize(TabletOrPhone(90.0f, 80.0f), TabletOrPhone(28.0f, 20.0f));
            _QNButtonStateDescription frame;
            frame.SetName("frame_white.png", 0);
            const float inset = TabletOrPhone(8.0f, 4.0f);
            frame.frameSizes[0] = frame.frameSizes[2] = inset;
            frame.frameSizes[3] = frame.frameSizes[5] = inset;
            frame.frameSizes[1] = frame.frameSizes[4] = 2.0f;
            frame.colorMode = _QNButtonStateDescription::kStateBrightness;
            remove->AddFrameState(frame);
            _QNGUITextBox* caption = MakeText("2", 255);
            caption->SetHorizontalAlignment(1);
            caption->SetText(_QNStatisticsText::Text("Remove").c_str());
            caption->FillParent();
            remove->AddSubview(caption);
            remove->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBlackList>(this, &_QNBlackList::OnRemoveTapped));
            cell->AddSubview(remove);
        }
        else
        {
            auto* arrow = new _QNGUIImage();
            arrow->SetImage("triangle.png");
            arrow->SetSize(11.0f, 11.0f);
            arrow->SetColor(120, 59, 29, 255);
            cell->AddSubview(arrow);
        }
    }
    // From here on everything is set on each use, because a recycled cell still shows the row it
    // had before.
    const float width = table->GetUsableWidth();
    cell->SetSize(width, height);
    // Rows with an odd index are tinted. The other branch is needed to clear a tint left from the
    // cell's former row.
    if (row % 2 == 1)
        cell->SetBackgroundColor(255, 244, 180, 76);
    else
        cell->SetBackgroundColor(0, 0, 0, 0);
    cell->SetAlpha(255.0f);
    const _QNOnlinePlayer& entry = *_entries[size_t(row)];
    // OnRowTapped reads the player's id from this tag and takes 0 as no player.
    cell->_tag = int(entry.GetId());
    auto* number = static_cast<_QNGUITextBox*>(cell->GetSubview(0));
    number->SetText(_QNStatisticsText::Printf("%d.", row + 1).c_str());
    const float numberWidth = number->FitToWidth(9999.0f).first;
    number->SetSize(numberWidth, height);
    number->SetPosition(TabletOrPhone(10.0f, 5.0f), 0.0f);
    auto* name = static_cast<_QNGUITextBox*>(cell->GetSubview(1));
    name->SetText(entry.GetName() != nullptr ? entry.GetName() : "");
    const float nameWidth = name->FitToWidth(9999.0f).first;
    name->SetSize(nameWidth, height);
    // The name follows the measured number: with the number at 10 and 20 wide, the name starts at
    // 10 + 20 + 10 = 40.
    name->SetPosition(number->GetMarginX() + numberWidth + TabletOrPhone(10.0f, 5.0f), 0.0f);
    // The third subview is the Remove button in edit mode and the arrow otherwise, matching the
    // order in which they were added above.
    _QNGUIComponent* end = cell->GetSubview(2);
    if (_editMode)
    {
        // Here the tag is the row index and not the player's id as on the cell, because
        // OnRemoveTapped uses it to look into _entries.
        end->_tag = row;
        // Centres the button by fixed numbers: (32 - 28) / 2 = 2 and (26 - 20) / 2 = 3. They have
        // to follow a change of the row or button height.
        end->SetPosition(width - end->GetWidth(), TabletOrPhone(2.0f, 3.0f));
    }
    else
    {
        end->SetPosition(width - end->GetWidth(), (height - end->GetHeight()) / 2.0f);
    }
    return cell;
}

bool _QNBlackList::OnRowTapped(_QNGUIComponent* cell)
{
    // Without a player id or a connection the tap counts as handled, but nothing is sent.
    if (cell == nullptr || cell->_tag == 0 || g_QNNetworkClient == nullptr)
        return true;
    auto* packet = new _QNNetworkPacket(16);
    packet->WriteInt(cell->_tag);
    g_QNNetworkClient->Send(kPacketProfile, packet);
    return true;
}

bool _QNBlackList::OnRemoveTapped(_QNGUIComponent* button)
{
    if (button == nullptr || button->_tag < 0 || size_t(button->_tag) >= _entries.size())
        return true;
    GameServices().PlaySound("button_sound");
    // Copied from the tag because RemoveEntry reloads the table, which can give this button to
    // another row.
    const int index = button->_tag;
    // Read before RemoveEntry, which destroys the entry that holds it.
    const int32_t id = int32_t(_entries[size_t(index)]->GetId());
    if (g_QNNetworkClient != nullptr)
    {
        auto* packet = new _QNNetworkPacket(16);
        packet->WriteInt(id);
        g_QNNetworkClient->Send(kPacketRemove, packet);
        // Keeps the session's own black list in step with the request just sent.
        if (g_QNNetworkClient->_session != nullptr)
            g_QNNetworkClient->_session->RemoveFromBlackList(id);
    }
    RemoveEntry(index);
    // Posted last, so that listeners find the entry already gone from the session and from this
    // list.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventBlackListChanged, nullptr);
    return true;
}
