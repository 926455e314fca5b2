#pragma once

#include "QNCheckedFormat.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The brown of the statistics windows' texts on their light paper, and the shade of their secondary
// texts (elapsed times, the placeholder): a touch lighter, still 4.5:1 on the paper and on the
// tinted rows.
inline constexpr float kStatisticsBrown[4] = {120, 59, 29, 255};
inline constexpr float kStatisticsFaintBrown[4] = {120, 59, 29, 240};

// Texts shared by the statistics windows.
struct _QNStatisticsText
{
    // A picture whose caption is drawn in it: "<stem>_ru.png" while the interface is Russian, else
    // "<stem>_en.png".
    static std::string Picture(const char* stem);
    // The localised text of the key.
    static std::string Text(const char* key);
    // The localised format filled through the checked formatter; the format itself when its
    // conversions do not match the values (a damaged or hostile translation).
    static std::string Fill(const char* key, std::initializer_list<_QNFormatValue> values);
    // The same with the key's text in the form its language puts before `count` of a noun.
    static std::string FillCount(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values);
    // "-" for a missing player name (records keep a missing name as blanks).
    static const char* Name(const std::string& name)
    {
        return name.find_first_not_of(' ') == std::string::npos ? "-" : name.c_str();
    }
    // printf into a string, for the fixed (not localised) number formats.
    static std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // trunc(part / total * 100) in single precision; 0 when the total is 0.
    static int Share(int part, int total);
};
