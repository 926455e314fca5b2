#include "QNFormat.h"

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

QNOwnedText Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
QNOwnedText Printed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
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

// Whether every conversion of a printf format from outside (a localisation text) matches the
// values we will pass: signature has one letter per value, 'i' for int, 's' for a text. "%%" is
// allowed, fewer conversions than values too; anything else and the format is not used.
bool FormatMatches(const char* format, const char* signature)
{
    size_t next = 0;
    const size_t values = std::strlen(signature);
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        char wanted;
        switch (*p) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            wanted = 'i';
            break;
        case 's':
            wanted = 's';
            break;
        default: // length modifiers, '*', '$', 'n', 'p', floats, or the end of the text
            return false;
        }
        if (next >= values || signature[next] != wanted)
            return false;
        ++next;
    }
    return true;
}

// Fills a checked outside format with an int and a text, or with two ints; the text itself when
// the check fails.
QNOwnedText FillIntText(const char* format, int count, const char* word)
{
    if (!FormatMatches(format, "is"))
        return CopyText(format, std::strlen(format));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return Printed(format, count, word);
#pragma GCC diagnostic pop
}

QNOwnedText FillIntInt(const char* format, int first, int second)
{
    if (!FormatMatches(format, "ii"))
        return CopyText(format, std::strlen(format));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return Printed(format, first, second);
#pragma GCC diagnostic pop
}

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

QNOwnedText FormatInt(int value, const char* format)
{
    if (!format || !FormatMatches(format, "i") || !std::strchr(format, '%'))
        return nullptr;
    char buffer[12];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
    return CopyText(buffer, std::strlen(buffer));
}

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
    return FillIntInt(LookupText(key), t.tm_mday, t.tm_year + 1900);
}

QNOwnedText FormatMinutes(int minutes)
{
    const int m = minutes;
    std::string text;
    auto days = [&](int count) { text += Printed("%i %s", count, LookupText("days")).get(); };
    auto hours = [&](int count) { text += Printed(" %i %s", count, LookupText("hours")).get(); };
    auto mins = [&](int count) { text += Printed(" %i %s", count, LookupText("minutes")).get(); };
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
    return FillIntText(LookupText("ElapsedTimeFormat"), ClampToInt(count), LookupText(unit));
}

int64_t CurrentTime()
{
    return PlatformWallClock();
}

int64_t SecondsUntil(int64_t time)
{
    return time - CurrentTime();
}
