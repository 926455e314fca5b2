/*
 * Turns one finished match record into the labels and values of a statistics table. A caller asks
 * for a section's title and row count, then for its rows one at a time; each request reads the
 * record afresh and nothing is kept between calls. The row count and the row builder must
 * therefore agree on what each index means. Sections are numbered the same way in all three
 * requests, with the two dice sections differing in the side they read. Unknown sections give an
 * empty title, no rows or a blank row.
 */
#include "QNLastMatchSheet.h"

#include "QNFormat.h"
#include "QNGame.h"
#include "QNMatchStatistics.h"
#include "QNStatisticsText.h"

#include <cstdint>
#include <vector>

namespace {

using Text = _QNStatisticsText;

enum Change { kLevel, kPoints, kRating };

// The order of the pushes is the order of the rows on screen. RatingRows takes its count from this
// list and RatingRow indexes into it, so a new kind of change must be added here as well as to the
// switch there.
std::vector<Change> Changes(const _QNMatchStatistics& match)
{
    std::vector<Change> changes;
    if (match._levelChange != 0)
        changes.push_back(kLevel);
    if (match._pointsChange != 0)
        changes.push_back(kPoints);
    if (match._ratingChange != 0.0f)
        changes.push_back(kRating);
    return changes;
}

// Any time at or above the mark becomes 0 before formatting, so the large placeholder never
// reaches the screen.
std::string Seconds(float seconds)
{
    // A match without a finished round keeps its "no time yet" mark: shown as no time.
    if (seconds >= _QNMatchStatistics::kNoRoundTime)
        seconds = 0.0f;
    return FormatTimeHMS(seconds).get();
}

std::string Number(int value)
{
    return std::to_string(value);
}

// Rows that come in pairs share one case and differ by `side`; the other rows ignore it. Inserting
// a row before a pair can flip the parity and swap the two players' values.
_QNStatisticsRow MatchRow(_QNMatchStatistics& m, int row)
{
    _QNStatisticsRow r;
    const int side = row % 2 == 1 ? 0 : 1;  // rows 3, 9, 11 the first side; 4, 10, 12 the second
    switch (row) {
    case 0:
        r.label = Text::Text("StatisticInfo3");
        r.value = GetVariantName(m._variant);
        break;
    case 1:
        r.label = Text::Text("StatisticInfo1");
        r.value = Seconds(m._duration);
        break;
    case 2:
        r.label = Text::Text("StatisticInfo29");
        r.value = Number(m._matchLength);
        break;
    case 3:
    case 4:
        r.label = Text::Fill("StatisticInfo2", {Text::Name(m._names[side])});
        r.value = Number(m._scores[side]);
        break;
    case 5:
        r.label = Text::Text("StatisticInfo4");
        r.value = Text::Name(m._resultName);
        break;
    case 6:
        r.label = Text::Text("StatisticInfo5");
        r.value = Number(m._rounds);
        break;
    case 7:
        r.label = Text::Text("StatisticInfo6");
        r.value = Seconds(m._maxRoundTime);
        break;
    case 8:
        r.label = Text::Text("StatisticInfo7");
        r.value = Seconds(m._minRoundTime);
        break;
    case 9:
    case 10:
        r.label = Text::Fill("StatisticInfo8", {Text::Name(m._names[side])});
        r.value = Number(m._movesMade[side]);
        break;
    case 11:
    case 12:
        r.label = Text::Fill("StatisticInfo12", {Text::Name(m._names[side])});
        r.value = Number(m._hits[side]);
        break;
    // Index 13 lies past kMatchRows, so it is asked for only when Rows was called with `online`
    // set.
    case 13:
        r.label = Text::Text("StatisticInfo9");
        r.value = Text::Printf("#%d", m._matchId);
        break;
    default:
        break;
    }
    return r;
}

// With no changes the row index is ignored and a label without a value comes back, which fills the
// single row that RatingRows promises.
_QNStatisticsRow RatingRow(const _QNMatchStatistics& m, int row)
{
    _QNStatisticsRow r;
    const std::vector<Change> changes = Changes(m);
    if (changes.empty()) {
        r.label = Text::Text("StatisticInfo34");
        return r;
    }
    if (row < 0 || row >= static_cast<int>(changes.size()))
        return r;
    switch (changes[static_cast<size_t>(row)]) {
    case kLevel:
        r.label = Text::Text("StatisticInfo33");
        // The record holds the level from before the match, but points and rating from after it.
        // The level therefore adds its change and the other two subtract theirs. Level 5 with
        // change 1 reads 5 ► 6 (+1); points 120 with change -30 read 150 ► 120 (-30).
        r.value = Text::Printf("⟲%d ► %d (%+d)", m._levelBefore, m._levelBefore + m._levelChange, m._levelChange);
        break;
    case kPoints:
        r.label = Text::Text("StatisticInfo32");
        r.value = Text::Printf("⍟%d ► %d (%+d)", m._pointsAfter - m._pointsChange, m._pointsAfter, m._pointsChange);
        break;
    case kRating:
        r.label = Text::Text("StatisticInfo31");
        r.value = Text::Printf("⟸ %.2f ► %.2f (%+.2f)", static_cast<double>(m._ratingAfter - m._ratingChange),
                               static_cast<double>(m._ratingAfter), static_cast<double>(m._ratingChange));
        break;
    }
    return r;
}

// Rows 4 to 9 and 11 to 16 get both their text key and their array index from the row number: row
// 6 takes StatisticInfo19 and _faceCounts[2], row 12 takes StatisticInfo24 and _doubleCounts[1].
// The text keys must stay consecutive for this to work. A row outside 0 to 16 has an empty label
// and the value 0.
_QNStatisticsRow DiceRow(const _QNMatchStatistics& m, int side, int row)
{
    _QNStatisticsRow r;
    int value = 0;
    if (row == 0) {
        r.label = Text::Text("StatisticInfo14");
        value = m._throws[side];
    } else if (row == 1) {
        r.label = Text::Fill("StatisticInfo10", {Text::Name(m._names[side])});
        value = m._blockedTurns[side];
    } else if (row == 2) {
        r.label = Text::Text("StatisticInfo15");
        value = m._pipsThrown[side];
    } else if (row == 3) {
        r.label = Text::Text("StatisticInfo16");
        value = m._unplayedPips[side];
    } else if (row >= 4 && row <= 9) {
        r.label = Text::Text(("StatisticInfo" + std::to_string(17 + row - 4)).c_str());
        value = m._faceCounts[row - 4][side];
    } else if (row == 10) {
        r.label = Text::Text("StatisticInfo30");
        // Adds up this side's count from every kind of double; rows 11 to 16 then show the counts
        // singly.
        for (const auto& count : m._doubleCounts)
            value += count[side];
    } else if (row >= 11 && row <= 16) {
        r.label = Text::Text(("StatisticInfo" + std::to_string(23 + row - 11)).c_str());
        value = m._doubleCounts[row - 11][side];
    }
    r.value = Number(value);
    return r;
}

}  // namespace

std::string _QNLastMatchSheet::Title(const _QNMatchStatistics& match, int section)
{
    switch (section) {
    case 0:
        return Text::Text("StatisticTitle1");
    case 1:
        return Text::Text("StatisticTitle4");
    case 2:
    case 3:
        // Sections 2 and 3 become name indexes 0 and 1, the same shift that Row uses for the dice
        // values.
        return Text::Fill("StatisticTitle2", {Text::Name(match._names[section - 2])});
    case 4:
        return Text::Text("StatisticTitle3");
    default:
        return {};
    }
}

int _QNLastMatchSheet::RatingRows(const _QNMatchStatistics& match)
{
    const size_t n = Changes(match).size();
    // Never returns 0, so the section keeps a row for the "no change" text.
    return n == 0 ? 1 : static_cast<int>(n);
}

int _QNLastMatchSheet::Rows(_QNMatchStatistics& match, int section, bool online)
{
    switch (section) {
    case 0:
        return online ? kMatchRows + 1 : kMatchRows;
    case 1:
        return RatingRows(match);
    case 2:
    case 3:
        return kDiceRows;
    case 4:
        return kCheckRows;
    default:
        return 0;
    }
}

_QNStatisticsRow _QNLastMatchSheet::Row(_QNMatchStatistics& match, int section, int row)
{
    _QNStatisticsRow r;
    switch (section) {
    case 0:
        r = MatchRow(match, row);
        break;
    case 1:
        r = RatingRow(match, row);
        break;
    case 2:
    case 3:
        r = DiceRow(match, section - 2, row);
        break;
    case 4:
        if (row == 0) {
            // The seed is an unsigned 32-bit number, shown as such.
            const auto seed = static_cast<uint32_t>(match._seed);
            r.kind = _QNStatisticsRow::kSeed;
            r.label = "Seed:";
            // Going through uint32_t first keeps a negative stored seed from printing with a minus
            // sign or as a wider number: -1 reads 4294967295. The second cast gives %lu the exact
            // type it expects.
            r.value = Text::Printf("%lu", static_cast<unsigned long>(seed));
            r.help = Text::Fill("RollsCheckHint", {seed, seed});
            return r;  // never tinted
        }
        r.kind = _QNStatisticsRow::kThrows;
        // Without a throws text the label stays empty, but the row still exists because kCheckRows
        // is fixed.
        if (const char* throws = match.GetThrowsText())
            r.label = throws;
        break;
    default:
        break;
    }
    // Odd rows are tinted, which makes the table striped; the section number plays no part.
    r.tinted = row % 2 == 1;
    return r;
}
