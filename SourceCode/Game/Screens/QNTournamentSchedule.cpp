/*
 * Shows the coming tournaments as a scrolling list, one line for each with its date and name. The
 * window owns the packet it was made from; BuildUI has ReadEntries decode and sort it, then lays
 * out a row for each entry. The names arrive as text keys and are looked up only when the rows are
 * built.
 */
#include "QNTournamentSchedule.h"

#include "QNDevicePair.h"
#include "QNFormat.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNNetworkPacket.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNTextFit.h"

#include <algorithm>

namespace {

// A name key (4 bytes at least) and a Long.
constexpr uint64_t kEntryBytes = 12;

_QNGUITextBox* MakeText(const char* text)
{
    auto* box = new _QNGUITextBox();
    box->SetFont("1", TabletOrPhone(18, 12));
    box->SetColor(120, 59, 29, 255);
    box->SetVerticalAlignment(1);
    box->SetText(text);
    return box;
}

_QNGUIComponent* MakeRow()
{
    auto* row = new _QNGUIComponent();
    row->SetSize(1.0f, TabletOrPhone(18.0f, 12.0f));
    return row;
}

}  // namespace

_QNTournamentSchedule::_QNTournamentSchedule(_QNNetworkPacket* packet) : _packet(packet)
{
    _type = kWindowTournamentSchedule;
    _style = kRegistration;
}

_QNTournamentSchedule::~_QNTournamentSchedule() = default;

_QNBaseWindow* _QNTournamentSchedule::Make(_QNNetworkPacket* packet)
{
    return new _QNTournamentSchedule(packet);
}

void _QNTournamentSchedule::Register()
{
    SetWindowFactory(kWindowTournamentSchedule, &_QNTournamentSchedule::Make);
}

std::vector<std::pair<std::string, int64_t>> _QNTournamentSchedule::ReadEntries(_QNPacket& packet)
{
    std::vector<std::pair<std::string, int64_t>> entries;
    // An entry takes at least 12 bytes, so 36 remaining bytes allow at most 3. Capping before the
    // reserve keeps an inflated count from asking for a huge block of memory.
    const int64_t count = CappedCount(packet, packet.ReadInt(), kEntryBytes);
    entries.reserve(static_cast<std::size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        // Key and time are read in separate statements because the order in which function
        // arguments are evaluated is not fixed.
        std::string key = ReadServerText(packet);
        const int64_t time = packet.ReadLong();
        entries.emplace_back(std::move(key), time);
    }
    // Stable, so equal times keep the packet's order: A at 200, B at 100 and C at 100 become B, C,
    // A.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return entries;
}

void _QNTournamentSchedule::BuildUI()
{
    _QNBaseScrollWindow::BuildUI();
    SetTitle(screens::Text("TournamentScheduleTitle"));
    _list = new _QNGUIVBox();
    _list->_enabled = true;
    _list->_touchable = true;
    _list->SetPosition(TabletOrPhone(96.0f, 48.0f), TabletOrPhone(52.0f, 25.0f));
    _list->SetSize(TabletOrPhone(590.0f, 295.0f), TabletOrPhone(429.0f, 216.0f));
    _list->SetScrollbarStyle(0);
    _list->SetAutoScrollbar(true);
    _list->_spacing = 5.0f;
    AddContent(_list);
    // Without a packet the window still opens, with its title and an empty list.
    if (!_packet)
        return;
    const auto entries = ReadEntries(*_packet);
    for (const auto& [key, time] : entries)
    {
        _QNGUIComponent* row = MakeRow();
        // The row is appended before it is filled, since the name's room is computed from its
        // final width.
        _list->AppendFullWidth(row);
        const QNOwnedText date = FormatDateTime(time, false);
        _QNGUITextBox* when = MakeText(date ? date.get() : "");
        row->AddSubview(when);
        // The very large limit measures the date's natural width, so it is not wrapped.
        const float whenWidth = when->FitToWidth(9999.0f).first;
        when->SetSize(whenWidth, row->GetHeight());
        when->SetPosition(5.0f, 0.0f);
        _QNGUITextBox* name = MakeText("");
        row->AddSubview(name);
        // A date 120 wide puts the name at 5 + 120 + 15 = 140, and the name is shortened to what
        // is left of the row.
        const float left = 5.0f + whenWidth + 15.0f;
        name->SetSize(1.0f, row->GetHeight());
        name->SetPosition(left, 0.0f);
        ShowShortened(name, key.empty() ? "" : screens::Text(key.c_str()), row->GetWidth() - left);
    }
    // An empty last row leaves some space under the final entry.
    if (!entries.empty())
        _list->AppendFullWidth(MakeRow());
}
