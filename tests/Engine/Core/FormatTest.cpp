/*
 * Compares the engine's formatters, number parsers and wall-clock readers with literal expected
 * results. Localised tests fill g_table, which the fixture makes the engine's text source until
 * the test ends; tests outside the fixture run with no lookup and see the keys themselves. Date
 * tests need the time zone fixed to UTC, which a global environment does before the first test.
 * The clock tests change process-wide state and put it back before they end.
 */
#include "QNFormat.h"
#include "QNPlatformClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

std::string Show(const QNOwnedText& text)
{
    return text ? std::string(text.get()) : std::string("(null)");
}

// A small localisation table standing in for the real one; unknown keys answer null.
std::map<std::string, std::string> g_table;
const char* TableLookup(const char* key)
{
    auto found = g_table.find(key);
    // The pointer leads into the table's own string and holds until that entry is changed or the
    // table is cleared.
    return found == g_table.end() ? nullptr : found->second.c_str();
}

struct Localised : ::testing::Test {
    explicit Localised() { SetTextLookup(&TableLookup); }
    ~Localised() override
    {
        SetTextLookup(nullptr);
        g_table.clear();
    }
};

// Dates in tests are read in UTC.
struct Utc : ::testing::Environment {
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        // setenv alone changes the variable; tzset makes the C library read it again.
        tzset();
    }
};
const auto* const g_utc = ::testing::AddGlobalTestEnvironment(new Utc);

} // namespace

TEST(Format, Numbers)
{
    struct Case { double x; const char* text; };
    const Case small[] = {
        {0.25, "0.2"}, {0.1, "0.1"}, {3.0, "3.0"}, {0.05, "0.05"}, {0.0123, "0.01"}, {0.0025, "2.e-3"},
        {0.001, "1.e-3"}, {0.00042, "4.e-4"}, {0.00001, "0"}, {0.0, "0"},
    };
    for (const Case& c : small)
        EXPECT_EQ(Show(FormatSmallNumber(c.x)), c.text) << c.x;

    struct IntCase { int value; const char* format; const char* text; };
    // INT_MIN is written as a subtraction because 2147483648 does not fit an int. A format that is
    // null, has no conversion or wants another type gives null. The result is cut at 11
    // characters, the length of -2147483648: %020d of 123456 would be 14 zeros and the digits, so
    // 11 zeros remain.
    const IntCase ints[] = {
        {42, "%i", "42"}, {-2147483647 - 1, "%d", "-2147483648"}, {7, "%s", "(null)"}, {7, "%ld", "7"}, {7, "%f", "(null)"},
        {7, "no conversion", "(null)"}, {7, nullptr, "(null)"}, {123456, "%020d", "00000000000"},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(Show(FormatInt(c.value, c.format)), c.text) << (c.format ? c.format : "null");

    EXPECT_EQ(ParseInt("17", 3), 17);
    EXPECT_EQ(ParseInt("-4x", 3), -4);
    // The fallback is for null alone: text without digits gives 0, and a value past the int range
    // stops at 2147483647.
    EXPECT_EQ(ParseInt("junk", 3), 0);
    EXPECT_EQ(ParseInt(nullptr, 3), 3);
    EXPECT_EQ(ParseInt("99999999999", 0), 2147483647);
    EXPECT_FLOAT_EQ(ParseFloat("2.5", 1), 2.5f);
    EXPECT_FLOAT_EQ(ParseFloat(nullptr, 1.5f), 1.5f);
}

TEST(Format, TimesAndDates)
{
    struct Case { double seconds; const char* text; };
    // Fractions are dropped, negatives count as 0 and hours do not wrap at a day: 360000 / 3600 =
    // 100.
    const Case durations[] = {
        {0, "00:00:00"}, {59.9, "00:00:59"}, {3661, "01:01:01"}, {360000, "100:00:00"}, {-5, "00:00:00"},
    };
    for (const Case& c : durations)
        EXPECT_EQ(Show(FormatTimeHMS(c.seconds)), c.text) << c.seconds;

    const int64_t t = 1709251199; // 2024-02-29 23:59:59 UTC
    EXPECT_EQ(Show(FormatDateTime(t, false)), "2024-02-29 23:59:59");
    EXPECT_EQ(Show(FormatDateTime(t, true)), "2024-02-29 23:59");
    EXPECT_EQ(Show(FormatClockTime(t, false)), "23:59:59");
    EXPECT_EQ(Show(FormatClockTime(7 * 3600 + 5 * 60, true)), "07:05");
}

TEST(Format, MinutesWithoutLocalisationShowKeys)
{
    struct Case { int minutes; const char* text; };
    // Hours appear from 61 minutes and days from 1500, so 1499 is still 24 hours 59 minutes. At
    // 2880 the smaller units are gone: 100000 / 1440 = 69.4 gives 69 days. Without a days part the
    // text starts with a space.
    const Case cases[] = {
        {0, " 0 minutes"}, {45, " 45 minutes"}, {60, " 60 minutes"}, {61, " 1 hours 1 minutes"},
        {125, " 2 hours 5 minutes"}, {1499, " 24 hours 59 minutes"}, {1500, "1 days 1 hours 0 minutes"},
        {1500 + 60 * 23 - 60, "1 days 23 hours 0 minutes"}, {2880, "2 days"}, {100000, "69 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(FormatMinutes(c.minutes)), c.text) << c.minutes;
}

TEST_F(Localised, ElapsedTime)
{
    g_table = {{"ElapsedTimeFormat", "%d %s"}, {"seconds", "sec"}, {"minutes", "min"}};
    struct Case { int64_t seconds; const char* text; };
    // A unit holds up to and including its limit: 3600 is 60 min and 3601 is 1 hours. The table
    // has no hours, days or months, so those keys appear as their own text.
    const Case cases[] = {
        {0, "0 sec"}, {60, "60 sec"}, {61, "1 min"}, {3600, "60 min"}, {3601, "1 hours"}, {86401, "1 days"},
        {2592000, "30 days"}, {2592001, "1 months"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(FormatElapsedTime(c.seconds)), c.text) << c.seconds;

    // Formats from a pack that do not match their values are shown as they are, never filled.
    struct Bad { const char* format; const char* text; };
    // 120 seconds offer the number 2 and then the word min. A format may use fewer of them, as
    // %d%% does, but a swapped order, an extra conversion or a positional one leaves the pattern
    // unfilled.
    const Bad bad[] = {
        {"%s %d", "%s %d"}, {"%d %s %s", "%d %s %s"}, {"%n", "%n"}, {"%1$d", "%1$d"}, {"%f %s", "%f %s"}, {"%ld %s", "2 min"},
        {"%d%%", "2%"}, {"%i:%s", "2:min"}, {"ago", "ago"}, {"%", "%"},
    };
    for (const Bad& b : bad) {
        g_table["ElapsedTimeFormat"] = b.format;
        EXPECT_EQ(Show(FormatElapsedTime(120)), b.text) << b.format;
    }
    SetTextLookup(nullptr);
    EXPECT_EQ(Show(FormatElapsedTime(120)), "ElapsedTimeFormat");
}

TEST_F(Localised, LocalizedDateAndMinuteWords)
{
    g_table = {{"Date_2", "%d Feb %d"}, {"Date_3", "%s"}, {"days", "d"}, {"hours", "h"}};
    // The key is Date_ plus the month number, and its text takes day and year. One second later it
    // is 1 March, and 40 days after that 10 April.
    EXPECT_EQ(Show(FormatLocalizedDate(1709251199)), "29 Feb 2024");
    EXPECT_EQ(Show(FormatLocalizedDate(1709251200)), "%s"); // March's text does not match: shown as it is
    EXPECT_EQ(Show(FormatLocalizedDate(1709251200 + 40 * 86400)), "Date_4"); // missing key: the key
    EXPECT_EQ(Show(FormatMinutes(1500)), "1 d 1 h 0 minutes");
}

// Without a localisation's count lookup a count of 1 takes the "one" form, as in English; a count
// lookup decides when it answers, and leaves the choice to that rule when it answers null.
TEST_F(Localised, UnitsTakeTheFormOfTheirCount)
{
    // The form for a count of 1 sits under the key with #one added; seconds has none and weeks is
    // absent, which exercises both fallbacks.
    g_table = {{"days", "days"},          {"days#one", "day"},       {"hours", "hours"}, {"hours#one", "hour"},
               {"minutes", "minutes"},    {"minutes#one", "minute"}, {"seconds", "seconds"},
               {"ElapsedTimeFormat", "%d %s ago"}};
    EXPECT_STREQ(LookupCountText("hours", 1), "hour");
    EXPECT_STREQ(LookupCountText("hours", 0), "hours");
    EXPECT_STREQ(LookupCountText("hours", 21), "hours");
    EXPECT_STREQ(LookupCountText("seconds", 1), "seconds") << "no form: the key's text";
    EXPECT_STREQ(LookupCountText("weeks", 1), "weeks") << "no text: the key";
    EXPECT_EQ(Show(FormatMinutes(61)), " 1 hour 1 minute");
    EXPECT_EQ(Show(FormatMinutes(1500)), "1 day 1 hour 0 minutes");
    EXPECT_EQ(Show(FormatMinutes(2880)), "2 days");
    EXPECT_EQ(Show(FormatElapsedTime(3601)), "1 hour ago");
    EXPECT_EQ(Show(FormatElapsedTime(7201)), "2 hours ago");

    SetCountTextLookup([](const char* key, int64_t count) -> const char* {
        return std::strcmp(key, "hours") == 0 && count % 10 == 2 ? "hours-of-two" : nullptr;
    });
    // 22 % 10 = 2, so the count lookup answers; for 1 it returns null and the #one rule applies.
    EXPECT_STREQ(LookupCountText("hours", 22), "hours-of-two");
    EXPECT_STREQ(LookupCountText("hours", 1), "hour");
    // The fixture's destructor resets the text lookup, not this one, so it is cleared by hand.
    SetCountTextLookup(nullptr);
}

TEST(Format, CurrentTimeFollowsTheWallClock)
{
    PlatformEnableVirtualClock(1000000);
    EXPECT_EQ(CurrentTime(), 1000000);
    EXPECT_EQ(SecondsUntil(1000010), 10);
    PlatformAdvanceVirtualClock(15);
    EXPECT_EQ(SecondsUntil(1000010), -5);
    PlatformDisableVirtualClock();
    EXPECT_NEAR(static_cast<double>(CurrentTime()), static_cast<double>(std::time(nullptr)), 2.0);
}

// A seeded run's date stands still, over the virtual clock and the real one alike.
TEST(Format, APinnedWallClockStandsStill)
{
    PlatformPinWallClock(1767225600);
    EXPECT_EQ(CurrentTime(), 1767225600);
    PlatformEnableVirtualClock(1000000);
    PlatformAdvanceVirtualClock(90);
    EXPECT_EQ(CurrentTime(), 1767225600);
    PlatformDisableVirtualClock();
    EXPECT_EQ(CurrentTime(), 1767225600);
    // Zero lifts the pin; until then it holds even after the virtual clock is switched off.
    PlatformPinWallClock(0);
    EXPECT_NEAR(static_cast<double>(CurrentTime()), static_cast<double>(std::time(nullptr)), 2.0);
}
