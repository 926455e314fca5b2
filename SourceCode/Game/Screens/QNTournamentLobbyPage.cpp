/*
 * Keeps the tournaments received from the server as owned records and shows them as table rows
 * under a fixed header. A lobby state replaces the whole list, while an update merges into one
 * record, adds it or drops it; both decode through ReadTournament and end in Reload. Rows are
 * bound to plain pointers into the list, so a change to the list must be followed by Reload before
 * the rows are used again. Build must run before there is a table to show, but packets may already
 * arrive earlier. A confirmed tap comes back through SendConfirmed, which checks the record again
 * before sending.
 */
#include "QNTournamentLobbyPage.h"

#include "QNCallback.h"
#include "QNClock.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNQuestionMark.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNTableCallback.h"
#include "QNTournament.h"
#include "QNTournamentLobbyItem.h"

#include <algorithm>
#include <cmath>

namespace {

// The fewest bytes a tournament image takes (a finished one without a winner): counts in the lobby
// state cannot promise more images than the record has room for.
constexpr uint64_t kSmallestImage = 30;

// A row cell holds its item and nothing else.
_QNTournamentLobbyItem* ItemOf(const _QNGUITableCell* cell)
{
    // The cast also gives null for a cell whose first subview is something else, such as the
    // header with its title, so callers can pass cells of either kind.
    return cell && cell->GetSubviewCount() > 0 ? dynamic_cast<_QNTournamentLobbyItem*>(cell->GetSubview(0)) : nullptr;
}

}  // namespace

// The token is a shared pointer to a pointer to this page. Whoever keeps a copy can outlive the
// page and must test the inner pointer before using it.
_QNTournamentLobbyPage::_QNTournamentLobbyPage() : _token(std::make_shared<_QNTournamentLobbyPage*>(this)) {}

_QNTournamentLobbyPage::~_QNTournamentLobbyPage()
{
    *_token = nullptr;
    // The subscription holds a callback bound to this page, so it has to go before the page does.
    // The records are members and are freed only after this body, hence after the rows that point
    // at them.
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventDisconnected, this);
    // The rows go with the table; they must not outlive their records' page.
    DeleteTable(_table);
}

void _QNTournamentLobbyPage::Build()
{
    _table = AddTable(this);

    _placeholder = screens::MakeContainer();
    const float top = static_cast<float>(TableHeaderHeight(_table, 0));
    // The placeholder covers just the area below the header, because the header with its title
    // stays visible when the list is empty.
    _placeholder->SetSize(GetWidth(), GetHeight() - top);
    _placeholder->SetPosition(0.0f, top);
    _placeholder->_visible = false;
    AddContent(_placeholder);

    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventDisconnected,
                                new _QNDefaultCallback<_QNTournamentLobbyPage>(this, &_QNTournamentLobbyPage::OnDisconnected));
    // No time-out: the overlay stays until the first lobby state.
    ShowLoading(nullptr, nullptr, 60.0f);
    _table->ReloadData();
}

// ---- records ----

_QNTournament* _QNTournamentLobbyPage::ReadTournament(_QNPacket& packet)
{
    // The reads below follow the order of the fields in the packet. Moving, adding or skipping one
    // shifts every later field and, in a lobby state, the following tournaments too.
    auto* record = new _QNTournament();
    record->SetId(packet.ReadInt());
    record->SetType(packet.ReadByte());
    const std::string key = ReadServerText(packet);
    // The server sends a text key rather than the name itself. An empty key skips the lookup and
    // gives the literal "None".
    record->SetName(key.empty() ? "None" : CutServerName(screens::Text(key.c_str())).c_str());
    const int32_t seconds = packet.ReadInt();
    // The packet holds the seconds left, which are turned into a moment on the local clock: 90
    // seconds received at clock 1000 are stored as 1090. Zero or a negative number is stored as 0.
    record->SetStartTime(seconds >= 1 ? _QNClock::Now() + static_cast<float>(seconds) : 0.0f);
    record->SetFee(packet.ReadInt());
    record->SetMaxPlayers(packet.ReadInt());
    record->SetFinished(packet.ReadBool());
    // A finished image is shorter: it has no started flag and no player lists, and the name,
    // colour and reward follow only when the winner id is at least 1. Returning here leaves the
    // read position at the next image.
    if (record->IsFinished())
    {
        record->SetFinalPlayers(packet.ReadInt());
        record->SetWinnerId(packet.ReadInt());
        if (record->GetWinnerId() >= 1)
        {
            record->SetWinnerName(ReadServerText(packet).c_str());
            record->SetWinnerColor(packet.ReadByte());
            record->SetReward(packet.ReadInt());
        }
        return record;
    }
    record->SetStarted(packet.ReadBool());
    if (record->IsStarted())
    {
        record->SetRound(packet.ReadInt());
        record->SetRounds(packet.ReadInt());
        record->SetRoundPaused(packet.ReadBool());
    }
    // Each id takes 4 bytes, so the announced count is capped by what the packet can still hold.
    const int64_t registered = CappedCount(packet, packet.ReadInt(), 4);
    for (int64_t i = 0; i < registered; ++i)
        record->AddRegistered(packet.ReadInt());
    // A pair is two ids, hence 8 bytes an entry. They are stored flat: pair k has its players at
    // positions 2k and 2k + 1.
    const int64_t pairs = CappedCount(packet, packet.ReadInt(), 8);
    for (int64_t i = 0; i < pairs; ++i)
    {
        record->AddPairPlayer(packet.ReadInt());
        record->AddPairPlayer(packet.ReadInt());
    }
    return record;
}

void _QNTournamentLobbyPage::ClearTournaments()
{
    // Rows may still point at the freed records, so the caller has to run Reload before anything
    // uses them.
    _tournaments.clear();
}

_QNTournament* _QNTournamentLobbyPage::FindTournament(int64_t id) const
{
    for (const auto& record : _tournaments)
        if (record->GetId() == id)
            return record.get();
    return nullptr;
}

// Registering needs a player who is not registered yet and an unchanged fee; cancelling needs a
// registered one and ignores the fee; other packet types are refused. If the player agreed to a
// fee of 100 and an update has since made it 200, nothing is sent and the result is false.
bool _QNTournamentLobbyPage::SendConfirmed(int64_t id, int packetType, int32_t fee)
{
    // The record is looked up by id and not by row or pointer, since updates can move or free
    // records while the confirmation is open.
    const _QNTournament* record = FindTournament(id);
    if (!record || record->IsFinished() || record->IsStarted() || !g_QNNetworkClient)
        return false;
    const bool registered = _QNTournamentLobbyItem::IsRegistered(*record);
    const bool asked = packetType == _QNTournamentLobbyItem::kPacketCancel
                           ? registered
                           : packetType == _QNTournamentLobbyItem::kPacketRegister && !registered && record->GetFee() == fee;
    if (!asked)
        return false;
    auto* packet = new _QNNetworkPacket(64);
    // The narrowing loses nothing: the id equals that of a listed record, which was itself read as
    // a 32-bit value.
    packet->WriteInt(static_cast<int32_t>(id));
    g_QNNetworkClient->Send(packetType, packet);
    return true;
}

void _QNTournamentLobbyPage::OnLobbyState(_QNNetworkPacket* packet)
{
    HideBusy();
    // The state is a full list, so old records go first. A null packet therefore leaves an empty
    // list and the placeholder.
    ClearTournaments();
    if (packet)
    {
        const int64_t count = packet->ReadInt();
        // Rounded down, plus one for a partial remainder: 95 bytes left give 3 + 1 = 4 attempts,
        // even if the count says 1000. The loop also ends once no bytes remain.
        const int64_t room = static_cast<int64_t>(packet->GetRemaining() / kSmallestImage) + 1;
        // Inserting at the front reverses the packet's order, so its last tournament becomes row
        // 0.
        for (int64_t i = 0; i < std::min(count, room) && packet->GetRemaining() > 0; ++i)
            _tournaments.emplace(_tournaments.begin(), ReadTournament(*packet));
    }
    Reload();
}

bool _QNTournamentLobbyPage::OnLobbyUpdate(int kind, _QNNetworkPacket* packet)
{
    // False means the update was not handled; the packet has not been read at that point.
    if (kind != kUpdateKind || !packet)
        return false;
    std::unique_ptr<_QNTournament> update(ReadTournament(*packet));
    const auto found = std::find_if(_tournaments.begin(), _tournaments.end(),
                                    [&update](const auto& record) { return record->GetId() == update->GetId(); });
    if (found != _tournaments.end())
    {
        // The listed record is changed in place, which keeps its row and its address. Its id, type
        // and name stay as first received.
        _QNTournament& kept = **found;
        kept.SetStartTime(update->GetStartTime());
        kept.SetFee(update->GetFee());
        kept.SetMaxPlayers(update->GetMaxPlayers());
        kept.SetFinished(update->IsFinished());
        if (update->IsFinished())
        {
            // A finished tournament stays listed with its result only if its type is 0. After the
            // erase, "kept" refers to a freed record and must not be used.
            if (kept.GetType() != 0)
                _tournaments.erase(found);
            else
            {
                kept.SetFinalPlayers(update->GetFinalPlayers());
                kept.SetWinnerId(update->GetWinnerId());
                if (update->GetWinnerId() > 0)
                {
                    kept.SetWinnerName(update->GetWinnerName().c_str());
                    kept.SetWinnerColor(update->GetWinnerColor());
                    kept.SetReward(update->GetReward());
                }
            }
        }
        else
        {
            kept.SetStarted(update->IsStarted());
            if (update->IsStarted())
            {
                kept.SetRound(update->GetRound());
                kept.SetRounds(update->GetRounds());
                kept.SetRoundPaused(update->IsRoundPaused());
            }
            // An update carries the complete lists, so the old entries are cleared first;
            // otherwise players would appear twice.
            kept.ClearRegistered();
            for (int32_t i = 0; i < update->GetRegisteredCount(); ++i)
                kept.AddRegistered(update->GetRegistered(i));
            kept.ClearPairs();
            for (int32_t i = 0; i < update->GetPairPlayerCount(); ++i)
                kept.AddPairPlayer(update->GetPairPlayer(i));
        }
    }
    else if (!(update->GetType() == 1 && update->IsFinished()))
        _tournaments.emplace(_tournaments.begin(), std::move(update));
    Reload();
    return true;
}

void _QNTournamentLobbyPage::OnDisconnected(void*)
{
    // Without a connection the records would go stale. The list fills again from the next lobby
    // state or update.
    ClearTournaments();
    Reload();
}

// ---- the table ----

void _QNTournamentLobbyPage::Reload()
{
    // This and the table check below both tolerate a page that is not built yet, so packets
    // arriving before Build only fill the list.
    UpdatePlaceholder();
    if (!_table)
        return;
    // A cell the reload does not bind again must not keep a record that may be gone.
    for (_QNGUITableCell* cell : _table->GetPool())
        if (_QNTournamentLobbyItem* item = ItemOf(cell))
            item->SetRecord(nullptr);
    _table->ReloadData();
}

void _QNTournamentLobbyPage::UpdatePlaceholder()
{
    if (!_placeholder)
        return;
    const bool empty = _tournaments.empty();
    // The picture and text are created the first time the list is empty. The tag marks that as
    // done, so later calls only switch the visibility.
    if (empty && _placeholder->_tag != kPlaceholderTag)
    {
        _placeholder->_tag = kPlaceholderTag;
        auto* panda = new _QNGUIImage();
        panda->SetImage("panda_1.png");
        panda->SetSize(TabletOrPhone(198.0f, 132.0f), TabletOrPhone(208.0f, 139.0f));
        panda->SetAlpha(200);
        _placeholder->AddSubview(panda);
        auto* text = new _QNGUITextBox();
        text->SetFont("2", TabletOrPhone(18, 16));
        text->SetMultiline(true);
        text->SetColor(255, 255, 255, 200);
        text->SetOutline(true);
        text->SetOutlineColor(0, 0, 0, 100);
        text->SetHorizontalAlignment(1);
        text->SetText(screens::Text("NoTours"));
        const float textHeight = text->FitToWidth(_placeholder->GetWidth() - TabletOrPhone(40.0f, 20.0f)).second;
        _placeholder->AddSubview(text);
        // The picture and its text together, in the middle of the room under the title.
        const float gap = TabletOrPhone(10.0f, 5.0f);
        // With a height of 400, a picture of 208, a gap of 10 and a text of 22, the top is (400 -
        // 208 - 10 - 22) / 2 = 80. In a room too low for both, the block starts at 0 instead of
        // above the area.
        const float top =
            std::max(0.0f, std::floor((_placeholder->GetHeight() - panda->GetHeight() - gap - textHeight) / 2.0f));
        panda->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, top);
        text->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, top + panda->GetHeight() + gap);
    }
    _placeholder->_visible = empty;
}

void _QNTournamentLobbyPage::RowTint(const _QNTournament& record, int row, float colour[4])
{
    static const float kTints[4][4] = {
        {255, 255, 255, 0},   // finished with a winner
        {255, 0, 0, 15},      // cancelled
        {0, 255, 0, 15},      // running
        {255, 223, 0, 15},    // registration
    };
    // Finished is tested first because a record that ran before may still have its started flag
    // set.
    const int state = record.IsFinished() ? (record.GetWinnerId() >= 1 ? 0 : 1) : (record.IsStarted() ? 2 : 3);
    std::copy(kTints[state], kTints[state] + 4, colour);
    // Only the alpha changes: a cancelled tournament has 15 in row 2 and 25 in row 3.
    if (row % 2 == 1)
        colour[3] += 10.0f;
}

std::int32_t _QNTournamentLobbyPage::TableSections(_QNGUITable*)
{
    return 1;
}

std::int32_t _QNTournamentLobbyPage::TableHeaderHeight(_QNGUITable*, std::int32_t)
{
    return TabletOrPhone(69, 41);
}

_QNGUITableCell* _QNTournamentLobbyPage::TableHeader(_QNGUITable* table, std::int32_t)
{
    // The header is built once and handed out again on later reloads, so the title, the mark and
    // its callback are not added twice.
    if (_header)
        return _header;
    _header = table->CreateCell(kHeaderCell);
    _header->_enabled = true;
    _header->_touchable = true;
    _header->_swallowTouches = false;
    _header->SetSize(table->GetUsableWidth(), static_cast<float>(TableHeaderHeight(table, 0)));
    // A shade under the title, which would otherwise stand on the frame's light ornament.
    _header->SetBackgroundColor(0, 0, 0, 100);
    AddTitle(screens::Text("Tournaments"), _header);
    auto* mark = new _QNQuestionMark(2);
    mark->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNTournamentLobbyPage>(this, &_QNTournamentLobbyPage::OnScheduleTap));
    _header->AddSubview(mark);
    mark->SetAlignment(kLayoutRight | kLayoutTop, TabletOrPhone(6.0f, 3.0f), TabletOrPhone(10.0f, 5.0f));
    return _header;
}

bool _QNTournamentLobbyPage::OnScheduleTap(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(kPacketSchedule, new _QNNetworkPacket(64));
    return true;
}

std::int32_t _QNTournamentLobbyPage::TableRows(_QNGUITable*, std::int32_t)
{
    return static_cast<std::int32_t>(_tournaments.size());
}

std::int32_t _QNTournamentLobbyPage::TableRowHeight(_QNGUITable*, std::int32_t, std::int32_t)
{
    return TabletOrPhone(42, 26);
}

_QNGUITableCell* _QNTournamentLobbyPage::TableCell(_QNGUITable* table, std::int32_t, std::int32_t row)
{
    const float width = table->GetUsableWidth();
    const float height = static_cast<float>(TableRowHeight(table, 0, row));
    // A reused cell already has its item, so only the binding below changes. Size and item are set
    // just once, when the cell is created.
    _QNGUITableCell* cell = table->DequeueReusableCell(kRowCell);
    if (!cell)
    {
        cell = table->CreateCell(kRowCell);
        cell->_enabled = true;
        cell->_touchable = true;
        cell->_swallowTouches = false;
        cell->SetSize(width, height);
        cell->AddSubview(new _QNTournamentLobbyItem(this, width, height));
    }
    _QNTournamentLobbyItem* item = ItemOf(cell);
    // A row outside the list binds null rather than reading past its end.
    _QNTournament* record = row >= 0 && row < static_cast<std::int32_t>(_tournaments.size()) ? _tournaments[row].get() : nullptr;
    item->_tag = row;
    item->SetRecord(record);
    if (record)
    {
        float tint[4];
        RowTint(*record, row, tint);
        item->SetBackgroundColor(tint[0], tint[1], tint[2], tint[3]);
    }
    return cell;
}
