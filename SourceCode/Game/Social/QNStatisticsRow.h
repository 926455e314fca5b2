#pragma once

#include <string>

// One entry of a statistics table as its data source describes it: a label on the left and a value
// on the right, in brown; odd rows are tinted.
struct _QNStatisticsRow
{
    enum Kind : int
    {
        kPlain = 0,
        kSeed = 1,    // with a question mark right of the label holding `help`
        kThrows = 2,  // the label across the row, several lines; no value
    };

    std::string label;
    std::string value;
    std::string help;
    int kind = kPlain;
    bool tinted = false;
};
