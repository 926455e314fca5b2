/*
 * Builds owned texts for numbers, dates and durations, and finds localised words through two
 * replaceable lookup functions. Formats written in the code go through Printed, while formats from
 * a lookup or a caller go through _QNCheckedFormat, since their conversions may not match the
 * values. The lookup functions are plain globals shared by all formatters; until they are set, a
 * key serves as its own text.
 */
#include "QNFormat.h"

#include "QNCheckedFormat.h"
#include "QNPlatformClock.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace {

QNTextLookup g_textLookup = nullptr;
QNCountTextLookup g_countTextLookup = nullptr;

QNOwnedText Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
QNOwnedText Printed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        return CopyText("", 0);
    }
    QNOwnedText text(new char[static_cast<size_t>(length) + 1]);
    std::vsnprintf(text.get(), static_cast<size_t>(length) + 1, format, copy);
    va_end(copy);
    return text;
}

// Localisation texts come from packs: they are filled only when every conversion matches the
// values, else the text is shown as it stands.
QNOwnedText FillChecked(const char* format, std::initializer_list<_QNFormatValue> values)
{
    const std::optional<std::string> filled = _QNCheckedFormat::Fill(format, values);
    if (!filled)
        return CopyText(format, std::strlen(format));
    return CopyText(filled->c_str(), filled->size());
}

// On failure out becomes 1970-01-01 00:00:00, so the formatters here can ignore the result and
// still print a valid date. The day is set because a cleared tm has day 0, and tm_year counts from
// 1900.
bool LocalTime(int64_t time, std::tm& out)
{
    if (PlatformLocalTime(time, out))
        return true;
    out = std::tm {};
    out.tm_mday = 1;
    out.tm_year = 70;
    return false;
}

int ClampToInt(int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

void SetTextLookup(QNTextLookup lookup)
{
    g_textLookup = lookup;
}

const char* LookupText(const char* key)
{
    if (!key)
        return "";
    const char* text = g_textLookup ? g_textLookup(key) : nullptr;
    return text ? text : key;
}

void SetCountTextLookup(QNCountTextLookup lookup)
{
    g_countTextLookup = lookup;
}

// Tries the count lookup first, then for a count of 1 the key with "#one" added ("days#one"), then
// the plain key.
const char* LookupCountText(const char* key, int64_t count)
{
    if (!key)
        return "";
    if (g_countTextLookup)
        if (const char* text = g_countTextLookup(key, count))
            return text;
    // Asks g_textLookup directly because LookupText would return the missing "#one" key itself as
    // the text.
    if (count == 1 && g_textLookup)
        if (const char* text = g_textLookup((std::string(key) + "#one").c_str()))
            return text;
    return LookupText(key);
}

// Gives null when the format is null, has no percent sign or does not fit one integer. The result
// is cut to 11 characters, the length of -2147483648: "Score: %d pts" with 5 gives "Score: 5 pt".
QNOwnedText FormatInt(int value, const char* format)
{
    if (!format || !std::strchr(format, '%'))
        return nullptr;
    const std::optional<std::string> filled = _QNCheckedFormat::Fill(format, {value});
    if (!filled)
        return nullptr;
    // The text is built in room for a 32-bit number and its terminator.
    return CopyText(filled->c_str(), std::min<size_t>(filled->size(), 11));
}

// The default stands in for null only: text without a leading number gives 0, and "12abc" gives
// 12. Values beyond int end at its limits.
int ParseInt(const char* text, int defaultValue)
{
    if (!text)
        return defaultValue;
    const long long value = std::strtoll(text, nullptr, 10);
    return ClampToInt(value);
}

float ParseFloat(const char* text, float defaultValue)
{
    if (!text)
        return defaultValue;
    return std::strtof(text, nullptr);
}

// From 0.001 down the digits are floored, not rounded: 0.0038 gives "3.e-3". Values below 0.0001,
// zero and negatives included, print as whole numbers.
QNOwnedText FormatSmallNumber(double x)
{
    if (x >= 0.1)
        return Printed("%.1f", x);
    if (x >= 0.01)
        return Printed("%.2f", x);
    if (x >= 0.001)
        return Printed("%d.e-3", static_cast<int>(std::floor(x * 1000.0)));
    if (x >= 0.0001)
        return Printed("%d.e-4", static_cast<int>(std::floor(x * 10000.0)));
    return Printed("%.0f", x);
}

QNOwnedText FormatTimeHMS(double seconds)
{
    // The upper bound keeps the cast within int64_t, and NaN fails the comparison and counts as 0.
    // So 3725.9 gives 01:02:05.
    const int64_t whole = seconds > 0 ? static_cast<int64_t>(std::min(seconds, 9.0e15)) : 0;
    return Printed("%.2i:%.2i:%.2i", ClampToInt(whole / 3600), static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
}

QNOwnedText FormatDateTime(int64_t time, bool withoutSeconds)
{
    std::tm t;
    LocalTime(time, t);
    if (withoutSeconds)
        return Printed("%d-%.2d-%.2d %.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    return Printed("%d-%.2d-%.2d %.2d:%.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

QNOwnedText FormatClockTime(int64_t time, bool withoutSeconds)
{
    std::tm t;
    LocalTime(time, t);
    if (withoutSeconds)
        return Printed("%.2d:%.2d", t.tm_hour, t.tm_min);
    return Printed("%.2d:%.2d:%.2d", t.tm_hour, t.tm_min, t.tm_sec);
}

QNOwnedText FormatLocalizedDate(int64_t time)
{
    std::tm t;
    LocalTime(time, t);
    char key[24];
    std::snprintf(key, sizeof key, "Date_%d", t.tm_mon + 1);
    // The template receives the day first, then the year. FillChecked copies the text before key
    // goes out of scope, which matters when LookupText hands key back.
    return FillChecked(LookupText(key), {t.tm_mday, t.tm_year + 1900});
}

QNOwnedText FormatMinutes(int minutes)
{
    const int m = minutes;
    std::string text;
    auto days = [&](int count) { text += Printed("%i %s", count, LookupCountText("days", count)).get(); };
    auto hours = [&](int count) { text += Printed(" %i %s", count, LookupCountText("hours", count)).get(); };
    auto mins = [&](int count) { text += Printed(" %i %s", count, LookupCountText("minutes", count)).get(); };
    // Up to 60 minutes stay minutes, and hours run on to 24 before days begin at 1500 (25 hours).
    // 1450 gives 24 hours 10 minutes, 1500 gives 1 day 1 hour 0 minutes, and from 2880 only whole
    // days are shown.
    if (m <= 60) {
        mins(m);
    } else if (m < 1500) {
        if (m / 60 != 0)
            hours(m / 60);
        mins(m % 60);
    } else {
        const int d = m / 1440;
        days(d);
        if (d < 2) {
            if ((m / 60) % 24 != 0)
                hours((m / 60) % 24);
            mins(m % 60);
        }
    }
    return CopyText(text.data(), text.size());
}

// Picks the largest unit the span exceeds and drops the remainder; a month counts as 30 days. The
// limits themselves stay in the smaller unit: 3600 gives 60 minutes, 3601 gives 1 hour.
QNOwnedText FormatElapsedTime(int64_t s)
{
    const char* unit;
    int64_t count;
    if (s > 2592000) {
        unit = "months";
        count = s / 2592000;
    } else if (s > 86400) {
        unit = "days";
        count = s / 86400;
    } else if (s > 3600) {
        unit = "hours";
        count = s / 3600;
    } else if (s > 60) {
        unit = "minutes";
        count = s / 60;
    } else {
        unit = "seconds";
        count = s;
    }
    // The template must take the count before the unit word, or it is shown unfilled.
    return FillChecked(LookupText("ElapsedTimeFormat"), {ClampToInt(count), LookupCountText(unit, count)});
}

int64_t CurrentTime()
{
    return PlatformWallClock();
}

// Negative once the time has passed.
int64_t SecondsUntil(int64_t time)
{
    return time - CurrentTime();
}
