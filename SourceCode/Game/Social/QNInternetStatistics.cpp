/*
 * Fetches the player's online statistics tab by tab and draws them in the table shared with the
 * base class. Opening a tab either shows its cached data or shows the busy sign, sends a request
 * and registers a handler for the answer. The handler parses the packet into members, sets the
 * tab's loaded flag and, if that tab is open, reveals the table. The table then pulls its content
 * through the section, row, header and cell methods, which all branch on _tab. The last-match tab
 * asks the server for nothing.
 */
#include "QNInternetStatistics.h"

#include "QNDevicePair.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNLastMatchSheet.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNServerManager.h"
#include "QNStatisticsStore.h"
#include "QNStatisticsText.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Text = _QNStatisticsText;

// In the request and answer pairs below, the answer's type is the request's plus one. The profile
// request has no answer handled here.
constexpr int32_t kPacketProfile = 21;
constexpr int32_t kAskPersonal = 80, kPersonal = 81;
constexpr int32_t kAskRatings = 82, kRatings = 83;
constexpr int32_t kAskDice = 88, kDice = 89;
constexpr int32_t kAskMedals = 140, kMedals = 141;
constexpr int32_t kAskHistory = 170, kHistory = 171;
constexpr float kShowTable = 0.35f;
// Each pair holds one number for the player and one for the opponents, so the dice packet carries
// 48 integers.
constexpr int kPairs = 24;
constexpr int kPersonalRows = 14;

// Pairs of packet 89 (0-based).
enum Pair {
    // The pairs that belong to a run of rows are found by adding the row to the first one: 6..11
    // for section 1, 13..17 for the attempts and 19..23 for the successes of section 2. New
    // entries must not break these runs.
    kPips = 0, kThrows = 1, kPips2 = 2, kThrows2 = 3, kDoubles = 4, kDoubles2 = 5, kRun1 = 6,
    kRow5Base = 12, kAttempt1 = 13, kRow5Count = 18, kSuccess1 = 19,
};

// Fixed display texts, one per row of dice sections 1 and 2; their lengths must match the row
// counts in NumberOfRows.
const char* const kExpectedRuns[6] = {"11.6%", "1.9%", "0.3%", "0.05%", "0.01%", "2.e-3%"};
const char* const kExpectedEntering[5] = {"97.2%", "88.9%", "75.0%", "55.5%", "30.5%"};
// Indexed by the type of a history entry; FillCell checks the range 0..4 before using it.
const char* const kRateIcons[5] = {"icon_rate_friend_game.png", "icon_rate_gold.png", "icon_rate_cup.png",
                                   "icon_rate_gold.png", "icon_rate_week_challenge.png"};

// A zero divisor gives 0, so a player without any throws sees 0.0% rather than a division by zero.
float SafeRatio(int32_t a, int32_t b)
{
    return b == 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b);
}

// The format must bring its own percent sign, written as %%: a ratio of 0.125 with "%.1f%%"
// becomes "12.5%".
std::string Percent(float ratio, const char* format)
{
    return Text::Printf(format, static_cast<double>(ratio * 100.0f));
}

_QNNetworkClient* Client()
{
    return g_QNNetworkClient;
}

// An empty request.
void Ask(int32_t type)
{
    if (Client() != nullptr)
        Client()->Send(type, new _QNNetworkPacket(1024));
}

// Reads a nested list of a counted number of entries, stopping where the record ends: a count the
// record cannot hold is not believed.
template <typename ReadEntry>
void ReadList(_QNNetworkPacket& packet, ReadEntry read)
{
    // The nested packet is owned here and freed on return, so an entry reader must copy whatever
    // it keeps. A missing list or a count of zero or less reads no entries.
    std::unique_ptr<_QNPacket> list(packet.ReadPacket());
    if (list == nullptr)
        return;
    const int32_t n = list->ReadInt();
    for (int32_t i = 0; i < n && list->GetRemaining() > 0; ++i)
        read(*list);
}

// Takes over the character array that the packet hands out and frees it after copying; a null
// string becomes an empty one.
std::string ReadText(_QNPacket& packet)
{
    std::unique_ptr<char[]> text(packet.ReadString());
    return text != nullptr ? text.get() : "";
}

}  // namespace

_QNInternetStatistics::_QNInternetStatistics(int tab) : _QNBaseStatistics(tab)
{
}

// The registered callbacks point to this window, so any still waiting for an answer must be taken
// off the client before the window goes.
_QNInternetStatistics::~_QNInternetStatistics()
{
    if (Client() == nullptr)
        return;
    for (int32_t type : {kRatings, kMedals, kPersonal, kDice, kHistory})
        if (Client()->FindDescriptor(type) != nullptr)
            Client()->RemoveHandler(type, this);
}

void _QNInternetStatistics::BuildUI()
{
    // The base must build first: the close button and the table used below are its work.
    _QNBaseStatistics::BuildUI();
    _closeButton->_visible = false;
    // The tag holds the tab number that OnTabButton reads back. The reset button passes 0 because
    // its own handler ignores the tag.
    auto button = [this](const char* stem, float w, float h, float x, float y, int tag) {
        _QNGUIButton* b = AddPictureButton(stem, w, h, x, y);
        b->_tag = tag;
        return b;
    };
    auto onTab = [this](_QNGUIButton* b) {
        b->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNInternetStatistics>(this, &_QNInternetStatistics::OnTabButton));
        return b;
    };
    _ratingsButton = onTab(button("ratings_button", TabletOrPhone(124.0f, 62.0f), TabletOrPhone(130.0f, 65.0f), 0,
                                  TabletOrPhone(335.0f, 167.0f), kRatingsTab));
    _tournamentsButton = onTab(button("tournament_button", TabletOrPhone(118.0f, 59.0f), TabletOrPhone(124.0f, 62.0f),
                                      0, TabletOrPhone(460.0f, 230.0f), kTournamentsTab));
    _historyButton = onTab(button("history_button", TabletOrPhone(124.0f, 62.0f), TabletOrPhone(130.0f, 65.0f),
                                  TabletOrPhone(679.0f, 340.0f), TabletOrPhone(335.0f, 167.0f), kHistoryTab));
    _diceButton = onTab(button("dice_button", TabletOrPhone(114.0f, 57.0f), TabletOrPhone(130.0f, 65.0f),
                               TabletOrPhone(679.0f, 340.0f), TabletOrPhone(200.0f, 100.0f), kDiceTab));
    _resetButton = button("reset_button", TabletOrPhone(160.0f, 80.0f), TabletOrPhone(34.0f, 17.0f),
                          TabletOrPhone(116.0f, 58.0f), TabletOrPhone(586.0f, 293.0f), 0);
    _resetButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNInternetStatistics>(this, &_QNInternetStatistics::OnResetButton));
    _resetButton->_visible = false;

    _diceNotification = MakeText("2", TabletOrPhone(18.0f, 12.0f), 1);
    _diceNotification->SetMultiline(true);
    _diceNotification->SetColor(185, 10, 10, 255);
    _diceNotification->SetSize(_table->GetWidth(), TabletOrPhone(40.0f, 30.0f));
    // Takes the place of the table's top edge; LayoutTable moves the table down by the height of
    // this notice whenever it is shown.
    _diceNotification->SetPosition(_table->GetX(), _table->GetY());
    _diceNotification->SetText(Text::Text("DiceNotification").c_str());
    _diceNotification->_visible = false;
    AddContent(_diceNotification);
}

void _QNInternetStatistics::Show()
{
    _QNBaseStatistics::Show();
    switch (_tab) {
    case kMainTab: ShowMainTab(); break;
    case kDiceTab: ShowDiceTab(); break;
    case kTournamentsTab: ShowTournamentsTab(); break;
    case kRatingsTab: ShowRatingsTab(); break;
    case kLastMatchTab: ShowLastMatchTab(); break;
    case kHistoryTab: ShowHistoryTab(); break;
    default: break;
    }
}

// The array is indexed by tab number, so its order must follow the tab constants. Tabs with a null
// key, and numbers outside 1..5, keep the title set by the base class.
void _QNInternetStatistics::SetTitle()
{
    _QNBaseStatistics::SetTitle();
    const char* keys[] = {nullptr, "DiceStatistics", "Tournaments", "Ratings", nullptr, "GameHistory"};
    if (_tab > 0 && _tab < 6 && keys[_tab] != nullptr)
        _QNBaseScrollWindow::SetTitle(Text::Text(keys[_tab]).c_str());
}

void _QNInternetStatistics::ShowMainTab()
{
    _diceNotification->_visible = false;
    _resetButton->_visible = true;
    _QNBaseStatistics::ShowMainTab();
    // Loaded with a null _personal means the server answered that there are no figures, which is
    // different from not having asked yet. That answer is cached too, so it isn't requested again
    // until ClearCache.
    if (_personalLoaded) {
        HideBusy();
        if (_personal != nullptr) {
            _infoText->_visible = false;
            LayoutTable();
        } else {
            _table->_visible = false;
            ShowInfo("Statistic_no_data");
        }
    } else {
        _infoText->_visible = false;
        ShowBusy(nullptr, nullptr, 60.0f);
        _table->_visible = false;
        Ask(kAskPersonal);
        if (Client() != nullptr)
            Client()->AddHandler(kPersonal, new _QNPacketCallback<_QNInternetStatistics>(this, &_QNInternetStatistics::OnPersonal));
    }
    // Comes after the base call and applies to every branch, since this tab has no match to
    // preview.
    _previewButton->_visible = false;
}

void _QNInternetStatistics::ShowLastMatchTab()
{
    _diceNotification->_visible = false;
    _resetButton->_visible = false;
    _infoText->_visible = false;
    // Restores the normal table position and height in case the dice tab had lowered the table for
    // its notice.
    LayoutTable();
    _QNBaseStatistics::ShowLastMatchTab();
    _previewButton->_tag = 3;
    // Runs after the base has shown the tab, to replace the table with the no-data text when there
    // is no last match.
    if (GetLastMatch() == nullptr) {
        ShowInfo("Statistic_no_data");
        _table->_visible = false;
        _previewButton->_visible = false;
    }
}

// Common path of the four tabs other than the main and last-match ones. With loaded data it shows
// the cache at once; otherwise it shows the busy sign, sends the request and leaves the rest to
// the answer's handler.
void _QNInternetStatistics::SelectTab(int tab, bool loaded, int32_t request, int32_t answer)
{
    _diceNotification->_visible = false;
    _resetButton->_visible = false;
    _tab = tab;
    SetTitle();
    // The cached path shows the table without a fade-in, so full opacity has to be set here.
    _table->SetAlpha(255);
    if (loaded) {
        HideBusy();
        // Ratings and medals are not tested for being empty, because their header still tells the
        // player's own place when the list has no rows.
        const bool empty = (tab == kDiceTab && !HasDice()) || (tab == kHistoryTab && _history.empty());
        if (empty) {
            _table->_visible = false;
            ShowInfo("Statistic_no_data");
        } else {
            _infoText->_visible = false;
            _table->_visible = true;
        }
        // Also needed when there is nothing to show, as it decides whether the dice notice is
        // visible and reloads the table for the new tab.
        LayoutTable();
    } else {
        _infoText->_visible = false;
        ShowBusy(nullptr, nullptr, 60.0f);
        _table->_visible = false;
        Ask(request);
        if (Client() != nullptr) {
            // Anything other than ratings, medals or dice falls through to the history handler, so
            // a new tab needs its own branch here as well as a line in the destructor's list.
            bool (_QNInternetStatistics::*handler)(_QNNetworkPacket*) =
                answer == kRatings ? &_QNInternetStatistics::OnRatings
                : answer == kMedals ? &_QNInternetStatistics::OnMedals
                : answer == kDice ? &_QNInternetStatistics::OnDice
                                  : &_QNInternetStatistics::OnHistory;
            // Coming back to a tab before its answer arrives sends the request and registers a
            // handler again; the loaded check at the top of each handler makes the surplus answer
            // harmless to the cached data.
            Client()->AddHandler(answer, new _QNPacketCallback<_QNInternetStatistics>(this, handler));
        }
    }
    _previewButton->_visible = false;
}

void _QNInternetStatistics::ShowRatingsTab()
{
    SelectTab(kRatingsTab, _ratingsLoaded, kAskRatings, kRatings);
}

void _QNInternetStatistics::ShowTournamentsTab()
{
    SelectTab(kTournamentsTab, _medalsLoaded, kAskMedals, kMedals);
}

void _QNInternetStatistics::ShowDiceTab()
{
    SelectTab(kDiceTab, _diceLoaded, kAskDice, kDice);
}

void _QNInternetStatistics::ShowHistoryTab()
{
    SelectTab(kHistoryTab, _historyLoaded, kAskHistory, kHistory);
}

// Drops the main tab's figures, so its next showing asks the server again. The lists and dice
// figures of the other tabs stay cached.
void _QNInternetStatistics::ClearCache()
{
    _personalLoaded = false;
    _personal.reset();
}

void _QNInternetStatistics::LayoutTable()
{
    // The notice appears when the player's own throws, not the opponents', are below
    // kEnoughThrows.
    const bool fewThrows = _tab == kDiceTab && HasDice() && Dice(kThrows, 0) < kEnoughThrows;
    _diceNotification->_visible = fewThrows;
    if (fewThrows) {
        // Lowers the top and cuts the height by the same amount, so the bottom edge stays put: on
        // a tablet 244 + 339 and 204 + 379 both give 583, on a phone 132 + 160 and 102 + 190 both
        // give 292.
        _table->SetPosition(TabletOrPhone(131.0f, 66.0f), TabletOrPhone(244.0f, 132.0f));
        _table->SetSize(_table->GetWidth(), TabletOrPhone(339.0f, 160.0f));
    } else {
        _table->SetPosition(TabletOrPhone(131.0f, 66.0f), TabletOrPhone(204.0f, 102.0f));
        _table->SetSize(_table->GetWidth(), TabletOrPhone(379.0f, 190.0f));
    }
    ReloadTable();
}

// Last step of an answer whose tab is open. The layout call ends in a table reload, so the members
// must already hold the new data.
void _QNInternetStatistics::ShowLoadedTable()
{
    HideBusy();
    _infoText->_visible = false;
    _table->_visible = true;
    _table->FadeIn(nullptr, true, kShowTable);
    LayoutTable();
}

// --- answers ---------------------------------------------------------------------------------------

bool _QNInternetStatistics::OnPersonal(_QNNetworkPacket* packet)
{
    // All five answer handlers return true exactly when they have deleted the packet. On false the
    // packet is left alone, so no path may delete it and then return false.
    if (_personalLoaded)
        return false;
    _personalLoaded = true;
    HideBusy();
    _personal.reset();
    if (packet->ReadBool()) {
        auto personal = std::make_unique<Personal>();
        // The packet's order follows the rows: ten integers for rows 0 to 9, two floats for rows
        // 10 and 11, then two integers for rows 12 and 13. The floats go to ratings, so values[10]
        // and values[11] are not filled from the packet.
        for (int row = 0; row < 10; ++row)
            personal->values[row] = packet->ReadInt();
        personal->ratings[0] = packet->ReadFloat();
        personal->ratings[1] = packet->ReadFloat();
        personal->values[12] = packet->ReadInt();
        personal->values[13] = packet->ReadInt();
        // The cast cuts off the fraction: 2 out of 3 gives 66, and row 3 then shows 100 - 66 = 34,
        // so the two percentages add up to 100.
        if (personal->values[1] != 0)
            personal->share = static_cast<int>(static_cast<float>(personal->values[2]) /
                                                static_cast<float>(personal->values[1]) * 100.0f);
        _personal = std::move(personal);
    }
    if (_tab != kMainTab)
        return false;  // kept for when the tab is shown again
    delete packet;
    if (_personal != nullptr)
        ShowLoadedTable();
    else {
        _table->_visible = false;
        ShowInfo("Statistic_no_data");
    }
    return true;
}

bool _QNInternetStatistics::OnRatings(_QNNetworkPacket* packet)
{
    if (_ratingsLoaded)
        return false;
    _ratingsLoaded = true;
    // Clearing comes before the read because ReadList appends. The player's own index counts from
    // 0, ahead of a list of id, score and nickname.
    _ratings.clear();
    _ratingOwnIndex = packet->ReadInt();
    _ratingOwnScore = packet->ReadFloat();
    ReadList(*packet, [this](_QNPacket& list) {
        RatingEntry entry;
        entry.playerId = list.ReadInt();
        entry.score = list.ReadFloat();
        entry.nickname = ReadText(list);
        _ratings.push_back(std::move(entry));
    });
    // The data has been stored by now, so an answer that arrives while another tab is open still
    // fills the cache for the next visit.
    if (_tab != kRatingsTab)
        return false;
    delete packet;
    ShowLoadedTable();
    return true;
}

bool _QNInternetStatistics::OnMedals(_QNNetworkPacket* packet)
{
    if (_medalsLoaded)
        return false;
    _medalsLoaded = true;
    _medals.clear();
    _medalOwnIndex = packet->ReadInt();
    _medalOwnCount = packet->ReadInt();
    ReadList(*packet, [this](_QNPacket& list) {
        MedalEntry entry;
        entry.playerId = list.ReadInt();
        entry.medals = list.ReadInt();
        entry.nickname = ReadText(list);
        // Starts from the position in the list, and a tie then takes over the place of the entry
        // before. Medals 5, 3, 3, 1 give places 1, 2, 2, 4. Only neighbours are compared, so equal
        // counts must arrive next to each other.
        entry.place = static_cast<int32_t>(_medals.size()) + 1;
        if (!_medals.empty() && _medals.back().medals == entry.medals) {
            entry.place = _medals.back().place;
            // Marks the earlier entry as well, because it could not know of the tie when it was
            // added.
            entry.tied = _medals.back().tied = true;
        }
        _medals.push_back(std::move(entry));
    });
    if (_tab != kTournamentsTab)
        return false;
    delete packet;
    ShowLoadedTable();
    return true;
}

bool _QNInternetStatistics::OnDice(_QNNetworkPacket* packet)
{
    // Unlike ratings and medals, dice figures that arrive on another tab are not stored. The
    // loaded flag stays false, so the next visit to the tab asks again.
    if (_tab != kDiceTab || _diceLoaded)
        return false;
    HideBusy();
    _diceLoaded = true;
    _dice.clear();
    // The leading flag tells whether the 48 numbers follow. Without them the tab still counts as
    // loaded and shows the no-data text from the cache.
    if (packet->ReadBool())
        for (int i = 0; i < kPairs * 2; ++i)
            _dice.push_back(packet->ReadInt());
    delete packet;
    if (HasDice())
        ShowLoadedTable();
    else {
        _table->_visible = false;
        ShowInfo("Statistic_no_data");
    }
    return true;
}

bool _QNInternetStatistics::OnHistory(_QNNetworkPacket* packet)
{
    // As with the dice, an answer that arrives on another tab is not stored, and the tab asks
    // again when it is next opened.
    if (_tab != kHistoryTab || _historyLoaded)
        return false;
    HideBusy();
    _historyLoaded = true;
    _history.clear();
    // The entries lie directly in the packet behind a one-byte count, not in a nested list, so
    // ReadList doesn't fit. The loop likewise stops when the packet runs out.
    const int n = packet->ReadByte();
    for (int i = 0; i < n && packet->GetRemaining() > 0; ++i) {
        HistoryEntry entry;
        entry.matchId = packet->ReadInt();
        entry.type = packet->ReadByte();
        // The first score is the player's and the second the opponent's; FillCell picks the row
        // colour by comparing them.
        entry.scores[0] = packet->ReadByte();
        entry.scores[1] = packet->ReadByte();
        entry.opponentId = packet->ReadInt();
        entry.opponent = ReadText(*packet);
        entry.endTime = packet->ReadLong();
        _history.push_back(std::move(entry));
    }
    delete packet;
    if (!_history.empty())
        ShowLoadedTable();
    else {
        _table->_visible = false;
        ShowInfo("Statistic_no_data");
    }
    return true;
}

// --- the table ---------------------------------------------------------------------------------------

std::string _QNInternetStatistics::FormatThrows(int32_t throws)
{
    // Below 100000 the number is printed whole. From there on it is scaled by thousands, one k for
    // each step: 250000 becomes "250.00k" and 1500000 becomes "1.50kk". Two further steps are
    // enough for the largest 32-bit value, which ends as "2.15kkk".
    if (throws < 100000)
        return Text::Printf("%d", throws);
    double value = throws / 1000.0;
    std::string suffix = "k";
    for (int i = 0; i < 2 && value >= 1000.0; ++i) {
        value /= 1000.0;
        suffix += "k";
    }
    return Text::Printf("%.2f%s", value, suffix.c_str());
}

int _QNInternetStatistics::NumberOfSections()
{
    // Without dice figures the tab falls back to one section, for which NumberOfRows gives 0 rows.
    if (_tab == kDiceTab && HasDice())
        return 3;
    if (_tab == kLastMatchTab && GetLastMatch() != nullptr)
        return _QNLastMatchSheet::kSections;
    return 1;
}

std::string _QNInternetStatistics::HeaderTitle(int section)
{
    switch (_tab) {
    case kMainTab: {
        // Both the client and its session can be missing; the title then ends after the caption
        // and a space.
        const _QNMyPlayer* player = Client() != nullptr ? Client()->_session : nullptr;
        const char* nickname = player != nullptr ? player->GetName() : nullptr;
        return Text::Text("playerStatistics") + " " + (nickname != nullptr ? nickname : "");
    }
    case kDiceTab:
        return Text::Text(("DiceStatSection_" + std::to_string(section)).c_str());
    case kTournamentsTab: {
        // Any negative own index means "not listed"; one past the list counts on from its end.
        if (_medalOwnIndex < 0)
            return Text::Text("MedalsNotInList");
        const auto index = static_cast<size_t>(_medalOwnIndex);
        // Inside the list the stored place is used, so tied players read the same number as in
        // their row. Beyond it the index decides: with 50 entries, an own index of 120 gives place
        // 121.
        const int place = index < _medals.size() ? _medals[index].place : _medalOwnIndex + 1;
        return Text::Fill("MedalsInList", {place, _medalOwnCount});
    }
    case kRatingsTab:
        return Text::Fill("yourPlaceWithScore",
                          {_ratingOwnIndex + 1, Text::Printf("%.2f", static_cast<double>(_ratingOwnScore))});
    case kLastMatchTab:
        return GetLastMatch() != nullptr ? _QNLastMatchSheet::Title(*GetLastMatch(), section) : std::string();
    case kHistoryTab:
        return Text::Text("ResultLast25Games");
    default:
        return {};
    }
}

// These counts bound the row numbers that RowAt and FillCell receive, so they must come from the
// same members those methods index.
int _QNInternetStatistics::NumberOfRows(int section)
{
    switch (_tab) {
    case kMainTab:
        return _personal != nullptr ? kPersonalRows : 0;
    case kDiceTab:
        // Must agree with the branches of DiceValues: six rows in sections 0 and 1, five in
        // section 2.
        return HasDice() ? (section == 2 ? 5 : 6) : 0;
    case kTournamentsTab:
        return static_cast<int>(_medals.size());
    case kRatingsTab:
        return static_cast<int>(_ratings.size());
    case kLastMatchTab:
        return LastMatchRows(section, true);
    case kHistoryTab:
        return static_cast<int>(_history.size());
    default:
        return 0;
    }
}

int _QNInternetStatistics::RowHeight(int section, int row)
{
    if (_tab == kHistoryTab)
        return 28;
    if (_tab == kLastMatchTab)
        return LastMatchRowHeight(section, row);
    return 22;
}

// Returns the texts of one dice row: the player's, the opponents' and the expected value. The
// vector has three entries in every case, so callers can index it without checking; an unknown
// section or row leaves them empty.
std::vector<std::string> _QNInternetStatistics::DiceValues(int section, int row) const
{
    std::vector<std::string> values(3);
    if (!HasDice())
        return values;
    for (int who = 0; who < 2; ++who) {
        std::string& v = values[static_cast<size_t>(who)];
        if (section == 0) {
            // Rows 1 and 2 are averages and rows 3 to 5 are percentages. Rows 2 and 4 divide by
            // the second throw counter, not the first: 817 pips in 100 throws show as "8.17", and
            // 20 doubles in 120 throws as "16.7%".
            switch (row) {
            case 0: v = FormatThrows(Dice(kThrows, who)); break;
            case 1: v = Text::Printf("%.2f", static_cast<double>(SafeRatio(Dice(kPips, who), Dice(kThrows, who)))); break;
            case 2: v = Text::Printf("%.2f", static_cast<double>(SafeRatio(Dice(kPips2, who), Dice(kThrows2, who)))); break;
            case 3: v = Percent(SafeRatio(Dice(kDoubles, who), Dice(kThrows, who)), "%.1f%%"); break;
            case 4: v = Percent(SafeRatio(Dice(kDoubles2, who), Dice(kThrows2, who)), "%.1f%%"); break;
            case 5: v = Percent(SafeRatio(Dice(kRow5Count, who), Dice(kRow5Base, who)), "%.2f%%"); break;
            default: break;
            }
        } else if (section == 1 && row >= 0 && row < 6) {
            // Row 2 reads pair 6 + 2 = 8 and divides it by all throws. The longer runs are rare,
            // down to thousandths of a percent, so the number goes through FormatSmallNumber
            // instead of a fixed count of decimals.
            v = std::string(FormatSmallNumber(SafeRatio(Dice(kRun1 + row, who), Dice(kThrows, who)) * 100.0f).get()) + "%";
        } else if (section == 2 && row >= 0 && row < 5) {
            // Successes over attempts of the same row: row 2 divides pair 21 by pair 15.
            v = Percent(SafeRatio(Dice(kSuccess1 + row, who), Dice(kAttempt1 + row, who)), "%.2f%%");
        }
    }
    // The number of throws in row 0 and the share in row 5 have no expected value, so their third
    // column stays empty.
    static const char* const kExpectedMain[6] = {"", "8.17", "8.17", "16.7%", "16.7%", ""};
    if (section == 0 && row >= 0 && row < 6)
        values[2] = kExpectedMain[row];
    else if (section == 1 && row >= 0 && row < 6)
        values[2] = kExpectedRuns[row];
    else if (section == 2 && row >= 0 && row < 5)
        values[2] = kExpectedEntering[row];
    return values;
}

_QNStatisticsRow _QNInternetStatistics::RowAt(int section, int row)
{
    // The last match has its own sheet that fills the whole row, tint included, so nothing below
    // applies to it.
    if (_tab == kLastMatchTab)
        return GetLastMatch() != nullptr ? _QNLastMatchSheet::Row(*GetLastMatch(), section, row) : _QNStatisticsRow{};
    _QNStatisticsRow r;
    r.tinted = row % 2 == 1;
    switch (_tab) {
    case kMainTab: {
        if (_personal == nullptr)
            break;
        const Personal& p = *_personal;
        r.label = Text::Text(("internetStat" + std::to_string(row)).c_str());
        // Rows 2 and 3 split the total in values[1] into two shares. With a total of 0 the share
        // is 0, and row 3 needs its own check or it would show 100%. Rows 10 and 11 take the
        // floats, which is why the general case comes last.
        if (row == 2)
            r.value = Text::Printf("%i (%i%%)", p.values[2], p.share);
        else if (row == 3)
            r.value = Text::Printf("%i (%i%%)", p.values[3], p.values[1] == 0 ? 0 : 100 - p.share);
        else if (row == 4)
            r.value = FormatMinutes(p.values[4]).get();
        else if (row == 10 || row == 11)
            r.value = Text::Printf("%.2f", static_cast<double>(p.ratings[row - 10]));
        else if (row >= 0 && row < kPersonalRows)
            r.value = Text::Printf("%i", p.values[row]);
        break;
    }
    case kDiceTab:
        // Gives just the label; the three values of a dice row don't fit a single text and are
        // added in FillCell.
        r.label = Text::Text(("DiceStatSection_" + std::to_string(section) + "_Row_" + std::to_string(row)).c_str());
        break;
    case kTournamentsTab:
        if (row >= 0 && row < static_cast<int>(_medals.size())) {
            const MedalEntry& e = _medals[static_cast<size_t>(row)];
            // Tied entries get an equals sign before the shared place, as in "=2. name".
            r.label = Text::Printf("%s%i. %s", e.tied ? "=" : "", e.place, e.nickname.c_str());
            r.value = Text::Printf("%i", e.medals);
        }
        break;
    case kRatingsTab:
        if (row >= 0 && row < static_cast<int>(_ratings.size())) {
            const RatingEntry& e = _ratings[static_cast<size_t>(row)];
            r.label = Text::Printf("%i. %s", row + 1, e.nickname.c_str());
            r.value = Text::Printf("%.2f", static_cast<double>(e.score));
        }
        break;
    case kHistoryTab:
        if (row >= 0 && row < static_cast<int>(_history.size())) {
            const HistoryEntry& e = _history[static_cast<size_t>(row)];
            // A score of 0:0 with an end time set counts as cancelled and shows as X. FillCell
            // tests for this text to leave out the eye button, so the two must change together.
            const bool cancelled = e.scores[0] == 0 && e.scores[1] == 0 && e.endTime != 0;
            r.value = cancelled ? "X" : Text::Printf("%d:%d", e.scores[0], e.scores[1]);
            r.label = e.opponent;
            // The end time lies in the past, so the seconds until it are negative and the sign is
            // dropped. An entry without an end time gets no elapsed text.
            if (e.endTime > 0)
                r.help = FormatElapsedTime(std::llabs(SecondsUntil(e.endTime))).get();
        }
        break;
    default:
        break;
    }
    return r;
}

void _QNInternetStatistics::FillHeader(_QNGUIComponent* header, int section)
{
    _QNBaseStatistics::FillHeader(header, section);
    if (_tab != kDiceTab)
        return;
    const char* captions[3] = {"You", "Opp.", "Expected"};
    // Distances from the header's right edge to the right edge of each caption. The first two are
    // repeated in FillCell, so changing one place alone would shift captions against values.
    const float right[3] = {TabletOrPhone(230.0f, 115.0f), TabletOrPhone(120.0f, 60.0f), TabletOrPhone(10.0f, 5.0f)};
    const float captionSize = TabletOrPhone(16.0f, 11.0f);
    for (int i = 0; i < 3; ++i) {
        _QNGUITextBox* caption = MakeText("1", captionSize, 2);
        caption->SetColor(114, 85, 33, 255);
        caption->SetText(Text::Text(captions[i]).c_str());
        // Measured with a width that forces no line break, then used to place the caption so that
        // it ends at its column's edge.
        const float width = caption->FitToWidth(9999.0f).first;
        caption->SetSize(width, header->GetHeight());
        caption->SetPosition(header->GetWidth() - right[i] - width, 0);
        header->AddSubview(caption);
    }
}

// Lets the base lay out the plain row, then adapts it: a tap area for medals and ratings, three
// value columns for dice, and a completely rebuilt cell for the history. Other tabs keep the base
// layout.
void _QNInternetStatistics::FillCell(_QNGUIComponent* cell, int section, int row, float height)
{
    _QNBaseStatistics::FillCell(cell, section, row, height);
    const float width = _table->GetWidth();
    if ((_tab == kTournamentsTab || _tab == kRatingsTab) && row >= 0) {
        const int own = _tab == kTournamentsTab ? _medalOwnIndex : _ratingOwnIndex;
        const size_t size = _tab == kTournamentsTab ? _medals.size() : _ratings.size();
        // Highlights the player's own row. A negative index means not listed, and it has to be
        // ruled out before the cast to an unsigned type turns it into a huge number.
        if (own >= 0 && static_cast<size_t>(own) < size && own == row)
            cell->SetBackgroundColor(220, 180, 0, 80);
        cell->_tag = RowTag(section, row);
        cell->_touchable = true;
        // A button without a picture covers the whole cell and carries the player id in its tag,
        // which OnPlayerTap sends on. The row must lie within the list, as NumberOfRows ensures.
        auto* tap = new _QNGUIButton();
        tap->SetSize(width, height);
        tap->_tag = _tab == kTournamentsTab ? _medals[static_cast<size_t>(row)].playerId : _ratings[static_cast<size_t>(row)].playerId;
        tap->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNInternetStatistics>(this, &_QNInternetStatistics::OnPlayerTap));
        cell->AddSubview(tap);
        return;
    }
    if (_tab == kDiceTab) {
        // Relies on the base having created the label and value boxes under these tags; neither
        // lookup is checked for null.
        _QNGUITextBox* label = static_cast<_QNGUITextBox*>(cell->FindSubviewByTag(kLabelTag));
        const std::vector<std::string> values = DiceValues(section, row);
        const float right[2] = {TabletOrPhone(230.0f, 115.0f), TabletOrPhone(120.0f, 60.0f)};
        // On a tablet the first value box begins 230 + 80 = 310 from the right edge. A further 6
        // is kept as a gap, so the label may reach up to 316 from that edge.
        const float box = TabletOrPhone(80.0f, 50.0f);
        // A long label ends before the first column of values instead of running under it: it
        // breaks into two lines and shrinks until they fit the row.
        const float room = width - right[0] - box - TabletOrPhone(6.0f, 3.0f) - label->GetX();
        // The natural width on one line decides: a label that fits gets exactly that width, a
        // longer one gets the available room and the wrapping below.
        const float natural = label->FitToWidth(9999.0f).first;
        label->SetSize(std::min(natural, room), 22.0f);
        if (natural > room) {
            label->SetMultiline(true);
            label->_lineSpacing = -2.0f;
            label->_autoShrink = true;
            label->_minFontSize = 7;
        }
        // The base's single value box gives way to the boxes below, which use the tags after it: +
        // 1 and + 2 for the two players, + 3 for the expected value.
        cell->FindSubviewByTag(kValueTag)->_visible = false;
        for (int i = 0; i < 2; ++i) {
            _QNGUITextBox* value = MakeText("2", TabletOrPhone(18.0f, 16.0f), 1);
            value->_tag = kValueTag + 1 + i;
            value->SetBackgroundColor(255, 155, 32, 50);
            value->SetSize(box, 22.0f);
            value->SetPosition(width - right[i] - box, 0);
            value->SetText(values[static_cast<size_t>(i)].c_str());
            cell->AddSubview(value);
        }
        _QNGUITextBox* expected = MakeText("1", TabletOrPhone(18.0f, 16.0f), 2);
        expected->_tag = kValueTag + 3;
        expected->SetSize(TabletOrPhone(90.0f, 50.0f), 22.0f);
        expected->SetPosition(width - TabletOrPhone(10.0f, 5.0f) - expected->GetWidth(), 0);
        expected->SetText(values[2].c_str());
        cell->AddSubview(expected);
        return;
    }
    // Tabs not handled above are finished with the base layout, and a history row outside the list
    // is left as the base drew it.
    if (_tab != kHistoryTab || row < 0 || row >= static_cast<int>(_history.size()))
        return;
    const HistoryEntry& e = _history[static_cast<size_t>(row)];
    // The texts come from RowAt, so the score, the X and the elapsed time are decided in one
    // place.
    const _QNStatisticsRow data = RowAt(section, row);
    // The history row shares nothing with the base layout, so its subviews are removed before new
    // ones are added.
    cell->RemoveAllSubviews(true);
    // Green when the player scored more. An equal score, such as the 0:0 of a cancelled match,
    // takes the other colour.
    if (e.scores[1] < e.scores[0])
        cell->SetBackgroundColor(136, 203, 112, 35);
    else
        cell->SetBackgroundColor(203, 136, 112, 35);
    const float gap = TabletOrPhone(10.0f, 3.0f);
    float x = TabletOrPhone(10.0f, 5.0f);
    // The type comes straight from the packet, so it is checked against the five icons before
    // indexing.
    if (e.type >= 0 && e.type < 5) {
        auto* icon = new _QNGUIImage();
        icon->SetImage(kRateIcons[e.type]);
        icon->SetSize(22, 22);
        icon->SetPosition(x, 2);
        cell->AddSubview(icon);
    }
    // Advances even when no icon was drawn, which keeps the scores of all rows in one column.
    x += 22 + gap;
    _QNGUITextBox* score = MakeText("2", TabletOrPhone(18.0f, 16.0f), 1);
    score->_tag = kValueTag;
    // The columns are shares of the table width cut to whole units: at a width of 500 the score
    // gets 50, the nickname 200 and the elapsed time 140.
    score->SetSize(std::trunc(width * 0.1f), height);
    score->SetPosition(x, 0);
    score->SetText(data.value.c_str());
    cell->AddSubview(score);
    x += score->GetWidth() + gap;
    _QNGUITextBox* nickname = MakeText("1", TabletOrPhone(18.0f, 16.0f), 0);
    nickname->_tag = kLabelTag;
    nickname->SetSize(std::trunc(width * 0.4f), height);
    nickname->SetPosition(x, 0);
    nickname->SetText(data.label.c_str());
    nickname->_touchable = true;
    // Same place and size as the nickname and added after it, so that it lies on top and receives
    // the tap.
    auto* tap = new _QNGUIButton();
    tap->SetSize(nickname->GetWidth(), height);
    tap->SetPosition(x, 0);
    tap->_tag = e.opponentId;
    tap->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNInternetStatistics>(this, &_QNInternetStatistics::OnPlayerTap));
    cell->AddSubview(nickname);
    cell->AddSubview(tap);
    const float eyeSize = TabletOrPhone(22.0f, 19.0f);
    // A cancelled match gets no eye button, so it offers nothing to open.
    const bool cancelled = data.value == "X";
    if (!cancelled) {
        auto* eye = new _QNGUIButton();
        _QNButtonStateDescription look;
        look.SetName("icon_eye.png", 0);
        look.width = look.height = eyeSize;
        look.colorMode = _QNButtonStateDescription::kStateBrightness;
        eye->AddImageState(look);
        eye->SetSize(eyeSize, eyeSize);
        // Centred in the row and cut to a whole unit: with a height of 28, the phone's eye of 19
        // sits at 4 instead of 4.5.
        eye->SetPosition(width - 5 - eyeSize, std::trunc((height - eyeSize) / 2));
        eye->_tag = e.matchId;
        eye->SetTapThrottle(true);
        eye->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNInternetStatistics>(this, &_QNInternetStatistics::OnEyeTap));
        cell->AddSubview(eye);
    }
    if (e.endTime > 0) {
        _QNGUITextBox* elapsed = MakeText("1", TabletOrPhone(18.0f, 16.0f), 2);
        elapsed->_tag = kValueTag + 4;
        elapsed->SetColor(kStatisticsFaintBrown[0], kStatisticsFaintBrown[1], kStatisticsFaintBrown[2],
                          kStatisticsFaintBrown[3]);
        elapsed->SetSize(std::trunc(width * 0.28f), height);
        // A long time shrinks into its column rather than lose its end.
        elapsed->_autoShrink = true;
        elapsed->_minFontSize = static_cast<int>(TabletOrPhone(11.0f, 9.0f));
        // Leaves room for the eye even in rows that have none, so the elapsed times line up down
        // the table.
        elapsed->SetPosition(width - 5 - eyeSize - gap - elapsed->GetWidth(), 0);
        elapsed->SetText(data.help.c_str());
        cell->AddSubview(elapsed);
    }
}

// --- taps ----------------------------------------------------------------------------------------------

bool _QNInternetStatistics::OnTabButton(_QNGUIComponent* sender)
{
    GameServices().PlaySound("button_sound");
    const int tab = sender->_tag;
    // Tapping the open tab plays the sound but neither reloads the table nor sends another
    // request.
    if (tab == _tab)
        return true;
    if (tab == kRatingsTab)
        ShowRatingsTab();
    else if (tab == kTournamentsTab)
        ShowTournamentsTab();
    else if (tab == kHistoryTab)
        ShowHistoryTab();
    else if (tab == kDiceTab)
        ShowDiceTab();
    return true;
}

bool _QNInternetStatistics::OnResetButton(_QNGUIComponent*)
{
    // Just opens the reset window; the cached figures stay until ClearCache is called.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->OpenWindow(kWindowResetStatistics, nullptr);
    return true;
}

bool _QNInternetStatistics::OnPlayerTap(_QNGUIComponent* sender)
{
    // A player id of 0 marks a row without a profile to ask for, so the tap is taken and nothing
    // is sent.
    if (Client() == nullptr || sender->_tag == 0)
        return true;
    auto* packet = new _QNNetworkPacket(1024);
    packet->WriteInt(sender->_tag);
    Client()->Send(kPacketProfile, packet);
    return true;
}

bool _QNInternetStatistics::OnEyeTap(_QNGUIComponent* sender)
{
    _QNMatch* match = g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
    // A finished match can be opened for viewing unless a live one is being played: no match, a
    // replay, a view-only match or a finished one all allow it. A match that isn't null implies
    // that g_QNGame isn't either, so the later tests can use it directly.
    if (match == nullptr || g_QNGame->IsReplay() || match->_viewOnly || match->_finished) {
        if (g_QNServerManager != nullptr)
            g_QNServerManager->OpenRoomPreview(sender->_tag);
        return true;
    }
    // Reached while the player is in a running match; the preview is refused and that match goes
    // on undisturbed.
    RefuseDuringMatch();
    return true;
}
