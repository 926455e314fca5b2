#pragma once

#include "QNCheckedFormat.h"

#include <initializer_list>
#include <string>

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
