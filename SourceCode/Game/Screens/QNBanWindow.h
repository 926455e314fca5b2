#pragma once

#include "QNBaseAlertWindow.h"
#include "QNTimer.h"

#include <cstdint>
#include <string>

class _QNGUITextBox;
class _QNGreenButton;
struct _QNSuspensionNotice;

// Tells a blocked player why and for how long the account is blocked, counts the time down and
// then offers to continue (bus event 38: the sign-in panel logs in again).
class _QNBanWindow : public _QNBaseAlertWindow
{
public:
    // Keeps a copy of the notice: the client may replace its own at the next login answer.
    explicit _QNBanWindow(const _QNSuspensionNotice* notice);
    ~_QNBanWindow() override;

    void BuildUI() override;
    void Show() override;

    // Two localised units of a count of seconds ("1 days 1 hours"), and that text in "LeftTime".
    static std::string FormatUnits(int64_t seconds);
    static std::string FormatTimeLeft(int64_t seconds);

    int64_t GetSecondsLeft() const { return _secondsLeft; }
    _QNGUITextBox* GetTimerBox() const { return _timerBox; }
    _QNGreenButton* GetContinueButton() const { return _continueButton; }

private:
    void OnTick(void* unused);
    void OnCountdownEnd();
    bool OnContinueTapped(_QNGUIComponent* sender);

    std::string _reason;
    int64_t _secondsLeft = 0;  // 64-bit: the server's minutes times 60 overflow 32 bits
    _QNGUITextBox* _timerBox = nullptr;
    _QNGreenButton* _continueButton = nullptr;
    _QNTimer _tick;
};
