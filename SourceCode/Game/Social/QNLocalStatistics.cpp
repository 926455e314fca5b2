/*
 * Shows play results kept on the device, for games against the computer or for two players sharing
 * it, along with the last match. The window's kind picks which counters the main tab reads, and
 * the current tab decides how every table question is answered. Section count, row count, height
 * and content are separate calls that each test the tab and kind again, so a change to one usually
 * needs the same change in the others. Last-match content comes from _QNLastMatchSheet, with
 * section numbers converted on the way.
 */
#include "QNLocalStatistics.h"

#include "QNDevicePair.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUITable.h"
#include "QNGUITextBox.h"
#include "QNLastMatchSheet.h"
#include "QNStatisticsStore.h"
#include "QNStatisticsText.h"

namespace {

using Text = _QNStatisticsText;

std::string WithShare(int value, int total)
{
    return Text::Printf("%i (%i%%)", value, Text::Share(value, total));
}

_QNStatisticsRow MinutesRow(const _QNPlayCounters& c)
{
    _QNStatisticsRow r;
    r.label = Text::Text("internetStat4");
    r.value = FormatMinutes(c._minutes).get();
    return r;
}

// The total is the sum of both sides' wins, so the two shares are taken of the same number.
_QNStatisticsRow ComputerRow(const _QNPlayCounters& c, int row)
{
    _QNStatisticsRow r;
    const int total = c._side0Wins + c._side1Wins;
    switch (row) {
    case 0:
        r.label = Text::Text("StatisticLabel1");
        r.value = std::to_string(total);
        break;
    case 1:
        r.label = Text::Text("StatisticLabel3");
        r.value = WithShare(c._side0Wins, total);
        break;
    case 2:
        r.label = Text::Text("StatisticLabel4");
        r.value = WithShare(c._side1Wins, total);
        break;
    case 3:
        r = MinutesRow(c);
        break;
    default:
        break;
    }
    return r;
}

// Two counters serve four result rows, because one player's win is the other's loss. With 7 wins
// for side 0 and 3 for side 1, rows 1 and 4 show 7 while rows 2 and 3 show 3.
_QNStatisticsRow HotseatRow(const _QNPlayCounters& c, int row)
{
    _QNStatisticsRow r;
    const int total = c._side0Wins + c._side1Wins;
    const auto joined = [](const char* player, const char* what) {
        return Text::Text(player) + " - " + Text::Text(what);
    };
    switch (row) {
    case 0:
        r.label = Text::Text("StatisticLabel1");
        r.value = std::to_string(total);
        break;
    case 1:
        r.label = joined("BluePlayerName", "StatisticLabel3");
        r.value = WithShare(c._side0Wins, total);
        break;
    case 2:
        r.label = joined("RedPlayerName", "StatisticLabel3");
        r.value = WithShare(c._side1Wins, total);
        break;
    case 3:
        r.label = joined("BluePlayerName", "StatisticLabel4");
        r.value = WithShare(c._side1Wins, total);
        break;
    case 4:
        r.label = joined("RedPlayerName", "StatisticLabel4");
        r.value = WithShare(c._side0Wins, total);
        break;
    case 5:
        r = MinutesRow(c);
        break;
    default:
        break;
    }
    return r;
}

// The object is static because callers keep a reference to it; a local one would be gone on
// return.
const _QNPlayCounters& NoCounters()
{
    static const _QNPlayCounters none;
    return none;
}

}  // namespace

_QNLocalStatistics::_QNLocalStatistics(int kind, int tab) : _QNBaseStatistics(tab), _kind(kind)
{
}

void _QNLocalStatistics::BuildUI()
{
    _QNBaseStatistics::BuildUI();
    // The button is used without a null check, so the base call above has to come first.
    if (_kind == 2)
        _statisticsButton->_visible = false;
    SetTitle();
}

void _QNLocalStatistics::Show()
{
    _QNBaseStatistics::Show();
    if (_tab == kLastMatchTab)
        ShowLastMatchTab();
    else if (_tab == kMainTab)
        ShowMainTab();
}

void _QNLocalStatistics::ShowMainTab()
{
    _QNBaseStatistics::ShowMainTab();
    _infoText->_visible = false;
}

// The base lays out the tab as if a record existed, and the branch below then takes the table and
// preview button away again. The info text is hidden before ShowInfo is called, so that the
// message isn't switched off right after it appears.
void _QNLocalStatistics::ShowLastMatchTab()
{
    _QNBaseStatistics::ShowLastMatchTab();
    _infoText->_visible = false;
    _previewButton->_tag = _kind;
    if (!HasRecord()) {
        ShowInfo("Statistic_no_data");
        _table->_visible = false;
        _previewButton->_visible = false;
    }
}

void _QNLocalStatistics::SetTitle()
{
    _QNBaseStatistics::SetTitle();
    // Replaces the title set by the base call just above; on the other tabs the base title stays.
    if (_tab == kMainTab)
        _QNBaseScrollWindow::SetTitle(Text::Text(IsComputerKind() ? "AiGameStats" : "HotseatStats").c_str());
}

int _QNLocalStatistics::NumberOfSections()
{
    // The sheet has five sections and the rating one is left out here, leaving 4. Without a record
    // a single section remains, and NumberOfRows gives it no rows.
    if (_tab == kLastMatchTab)
        return HasRecord() ? 4 : 1;
    if (_tab == kMainTab)
        return IsComputerKind() ? 2 : (_kind == 1 ? 1 : 0);
    return 1;
}

std::string _QNLocalStatistics::HeaderTitle(int section)
{
    if (_tab == kMainTab && IsComputerKind())
        return Text::Text(section == 0 ? "Novice" : "Apprentice");
    // HasRecord guards the dereference of GetLastMatch. SheetSection turns the window's section
    // number into the sheet's, which differ once the rating section is skipped.
    if (_tab == kLastMatchTab && HasRecord())
        return _QNLastMatchSheet::Title(*GetLastMatch(), SheetSection(section));
    return Text::Text("StatisticTitle1");
}

int _QNLocalStatistics::NumberOfRows(int section)
{
    if (_tab == kLastMatchTab)
        return HasRecord() ? LastMatchRows(SheetSection(section), false) : 0;
    if (_tab == kMainTab)
        return IsComputerKind() ? 4 : (_kind == 1 ? 6 : 0);
    return 0;
}

int _QNLocalStatistics::RowHeight(int section, int row)
{
    if (_tab == kLastMatchTab)
        return LastMatchRowHeight(SheetSection(section), row);
    return 22;
}

_QNStatisticsRow _QNLocalStatistics::RowAt(int section, int row)
{
    // Returns before the tinting below, since the sheet sets its own tint and leaves the seed row
    // plain.
    if (_tab == kLastMatchTab)
        return HasRecord() ? _QNLastMatchSheet::Row(*GetLastMatch(), SheetSection(section), row) : _QNStatisticsRow{};
    _QNStatisticsRow r;
    if (_tab != kMainTab)
        return r;
    if (IsComputerKind()) {
        // The section number selects the computer level, matching the titles in HeaderTitle. A
        // missing store or missing counters fall back to a default record, so the rows still
        // appear.
        const _QNPlayCounters* c = g_QNStatisticsStore != nullptr ? g_QNStatisticsStore->GetAICounters(section) : nullptr;
        r = ComputerRow(c != nullptr ? *c : NoCounters(), row);
    } else if (_kind == 1) {
        r = HotseatRow(g_QNStatisticsStore != nullptr
                           ? g_QNStatisticsStore->GetCounters(_QNStatisticsStore::kHotseatCounters)
                           : NoCounters(),
                       row);
    }
    r.tinted = row % 2 == 1;
    return r;
}
