/*
 * Counts down in one-second ticks and shows the time left as text. StartCountdown stores the
 * settings, replaces a running timer and shows the first value; Tick then lowers the count,
 * redraws and, at zero, stops the timer and invokes the finish callback.
 */
#include "QNTimerBox.h"

#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNFormat.h"
#include "QNTimerManager.h"

#include <cmath>
#include <cstdio>

_QNTimerBox::~_QNTimerBox()
{
    // The timer's callback is bound to this box, so it must be cancelled before the box goes.
    _timer.Cancel();
    delete _finishCallback;
}

// The box takes ownership: its destructor deletes the callback.
void _QNTimerBox::SetFinishCallback(_QNCallback* callback)
{
    ReplaceOwned(_finishCallback, callback);
}

void _QNTimerBox::StartCountdown(float seconds, int displayMode, const char* format)
{
    _secondsLeft = seconds;
    _displayMode = displayMode;
    _format = format && *format ? format : "";
    _timer.Cancel();
    // A start at zero or below only stops the old countdown; the text stays and the finish
    // callback is not invoked.
    if (seconds <= 0.0f || !g_QNTimerManager)
        return;
    _timer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNTimerBox>(this, &_QNTimerBox::Tick), nullptr, true, 1.0f);
    ShowTime(static_cast<int>(std::trunc(seconds)));
}

void _QNTimerBox::Tick(void*)
{
    _secondsLeft -= 1.0f;
    if (_secondsLeft <= 0.0f)
    {
        // Clamping makes the exact zero test below hold for fractions: 2.5 runs 1.5, 0.5, then
        // -0.5 becomes 0 and finishes on the third tick.
        _secondsLeft = 0.0f;
        _timer.Cancel();
    }
    ShowTime(static_cast<int>(std::trunc(_secondsLeft)));
    if (_secondsLeft == 0.0f && _finishCallback)
        _finishCallback->Invoke(this);
}

void _QNTimerBox::ShowTime(int n)
{
    if (n < 0)
        return;
    // For n = 93784 this gives d 1, r 7384, h 2, m 3 and s 4.
    const int d = n / 86400, r = n - 86400 * d, h = r / 3600, m = (r - 3600 * h) / 60, s = r - 3600 * h - 60 * m;
    char text[128];
    switch (_displayMode)
    {
    case 0:
        std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", h, m, s);
        break;
    case 1:
        std::snprintf(text, sizeof text, "%.2d:%.2d", m, s);
        break;
    case 2:
    {
        if (_format.empty())
            return;
        char units[128];
        // Each unit's word in the form of its count ("1 hour", "2 hours").
        auto word = [](const char* unit, int count) { return LookupCountText(unit, count); };
        // Shows the two largest units, or seconds alone. Past this test d is 0, so r equals n.
        if (n >= 86400)
            std::snprintf(units, sizeof units, "%i %s %i %s", d, word("days", d), h, word("hours", h));
        else if (r >= 3600)
            std::snprintf(units, sizeof units, "%i %s %i %s", h, word("hours", h), m, word("minutes", m));
        else if (r >= 60)
            std::snprintf(units, sizeof units, "%i %s %i %s", m, word("minutes", m), s, word("seconds", s));
        else
            std::snprintf(units, sizeof units, "%i %s", s, word("seconds", s));
        // The format comes from the packs (a banner text): filled only when it holds one text
        // conversion, else shown as written.
        std::optional<std::string> filled = _QNCheckedFormat::Fill(_format.c_str(), {units});
        SetText(filled ? filled->c_str() : _format.c_str());
        // This mode never fills text, so it must not reach the SetText at the end.
        return;
    }
    default:
        return;
    }
    SetText(text);
}
