/*
 * Supplies the statistics windows with localised texts, language-dependent picture names and
 * formatted numbers. Lookups fall back to something that can be displayed: Text to the key itself,
 * Fill and FillCount to the unfilled format.
 */
#include "QNStatisticsText.h"

#include "QNFormat.h"
#include "QNLocalization.h"

#include <cstdarg>
#include <cstdio>

std::string _QNStatisticsText::Picture(const char* stem)
{
    const bool russian = g_QNLocalization != nullptr && g_QNLocalization->GetCode() == "ru";
    return std::string(stem) + (russian ? "_ru.png" : "_en.png");
}

std::string _QNStatisticsText::Text(const char* key)
{
    const char* text = LookupText(key);
    return text != nullptr ? text : key;
}

std::string _QNStatisticsText::Fill(const char* key, std::initializer_list<_QNFormatValue> values)
{
    const std::string format = Text(key);
    std::optional<std::string> filled = _QNCheckedFormat::Fill(format.c_str(), values);
    return filled ? *filled : format;
}

// The count only selects the text's form; to appear in the text it must also be among the values.
std::string _QNStatisticsText::FillCount(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    const char* format = LookupCountText(key, count);
    std::optional<std::string> filled = _QNCheckedFormat::Fill(format, values);
    return filled ? *filled : format;
}

// Output beyond 255 characters is cut off; a formatting error gives an empty string.
std::string _QNStatisticsText::Printf(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer);
}

// Truncation means shares need not add up to 100: 1 of 3 gives 33 and 2 of 3 gives 66.
int _QNStatisticsText::Share(int part, int total)
{
    if (total == 0)
        return 0;
    return static_cast<int>(static_cast<float>(part) / static_cast<float>(total) * 100.0f);
}
