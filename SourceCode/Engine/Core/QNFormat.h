#pragma once

#include "QNText.h"

#include <cstdint>

// How numbers, dates and durations are shown. Times are seconds since 1970 in the local time zone.

// The localisation installs its lookup here. Without one, or for a key it does not know (null
// answer), the key itself is the text.
using QNTextLookup = const char* (*)(const char* key);
void SetTextLookup(QNTextLookup lookup);
const char* LookupText(const char* key);

// A key's text in the form its language puts before a count of a noun ("1 coin", "2 coins"): the
// localisation installs the lookup that picks among the entries "key#one", "key#few",
// "key#many" beside "key" (the "other" form). Without one (or when it answers null), "key#one"
// of the text lookup serves the count 1, as in English, and the key's text every other count.
using QNCountTextLookup = const char* (*)(const char* key, int64_t count);
void SetCountTextLookup(QNCountTextLookup lookup);
const char* LookupCountText(const char* key, int64_t count);

// value printed with format ("%i" or "%d") into 12 characters; null for a format that is not one
// integer conversion.
QNOwnedText FormatInt(int value, const char* format);
// The decimal value of the text, or the default for null.
int ParseInt(const char* text, int defaultValue);
float ParseFloat(const char* text, float defaultValue);

// "%.1f" from 0.1, "%.2f" from 0.01, "N.e-3" from 0.001, "N.e-4" from 0.0001, else "%.0f".
QNOwnedText FormatSmallNumber(double x);
// "hh:mm:ss" of the whole seconds; a negative duration shows as zero.
QNOwnedText FormatTimeHMS(double seconds);
// "Y-MM-DD hh:mm:ss", or "Y-MM-DD hh:mm" without seconds.
QNOwnedText FormatDateTime(int64_t time, bool withoutSeconds);
// "hh:mm:ss", or "hh:mm" without seconds.
QNOwnedText FormatClockTime(int64_t time, bool withoutSeconds);
// The localised "Date_<month>" format filled with the day of the month and the year.
QNOwnedText FormatLocalizedDate(int64_t time);
// Days, hours and minutes in the localised words "days", "hours", "minutes", each in the form of
// its count.
QNOwnedText FormatMinutes(int minutes);
// The localised "ElapsedTimeFormat" filled with a count and the word of its unit in the count's
// form.
QNOwnedText FormatElapsedTime(int64_t seconds);

int64_t CurrentTime();
// time minus the current time; negative when past.
int64_t SecondsUntil(int64_t time);
