#pragma once

#include "QNStatisticsRow.h"

#include <string>

class _QNMatchStatistics;

// The last-match tab of the statistics windows: one match record in five sections (the match, the
// rating changes, the dice of each side, the dice check). The local windows leave out section 1.
class _QNLastMatchSheet
{
public:
    static constexpr int kSections = 5;
    static constexpr int kMatchRows = 13;  // 14 online, with the match id
    static constexpr int kDiceRows = 17;
    static constexpr int kCheckRows = 2;

    // The section titles (section 1 only online).
    static std::string Title(const _QNMatchStatistics& match, int section);
    // Rows of the section; `online` adds the match id row.
    static int Rows(_QNMatchStatistics& match, int section, bool online);
    static _QNStatisticsRow Row(_QNMatchStatistics& match, int section, int row);
    // The rating rows: one per non-zero change in the order of the server values 1, 2, 0; one
    // "no change" row when all are 0.
    static int RatingRows(const _QNMatchStatistics& match);
};
