#pragma once

#include "QNGUITextBox.h"
#include "QNTimer.h"

#include <string>

class _QNCallback;

// A countdown shown as "hh:mm:ss" (mode 0), "mm:ss" (mode 1) or two localised units put into the
// box's format (mode 2), ticking every second on an engine timer.
class _QNTimerBox : public _QNGUITextBox
{
public:
    _QNTimerBox() = default;
    ~_QNTimerBox() override;

    void StartCountdown(float seconds, int displayMode, const char* format);
    // Takes ownership; the callback it replaces is deleted. Invoked with the box when the count reaches 0.
    void SetFinishCallback(_QNCallback* callback);
    void Tick(void* unused);
    void ShowTime(int seconds);
    float GetSecondsLeft() const { return _secondsLeft; }

private:
    float _secondsLeft = 0.0f;
    _QNTimer _timer;
    int _displayMode = 0;
    std::string _format;
    _QNCallback* _finishCallback = nullptr;
};
