#pragma once

#include "QNGameNotification.h"
#include "QNTimer.h"

class _QNCallback;
class _QNGUITextBox;

// The cover of the board before a match: what is about to be played, both players, and the
// countdown "3", "2", "1", "Go!" (in a tournament game after the opponent arrived). Its ready
// callback, the board screen's, runs once when it has finished.
class _QNStartGameNotification : public _QNBaseGameNotification
{
public:
    static constexpr int kWaitPanelTag = 55;

    _QNStartGameNotification();
    ~_QNStartGameNotification() override;

    // Takes ownership.
    void SetReadyCallback(_QNCallback* callback);
    void BuildUI() override;
    // Starts the countdown, or lets the tournament wait run.
    void Show() override;
    // Fades out, then runs the ready callback; nothing once it has been handed on.
    void Finish();

    void BeginCountdown(void* unused);
    void StartCountdown(float seconds);
    void Tick(void* unused);
    // Bus 32: the tournament opponent arrived.
    void OnUserJoined(void* user);
    // Bus 70 and 71: into the background and back; the countdown catches up with the time away.
    void OnBackground(void* unused);
    void OnForeground(void* unused);

    int GetSecondsLeft() const { return _secondsLeft; }
    _QNGUITextBox* GetCountdownText() const { return _countdownText; }
    bool HasReadyCallback() const { return _readyCallback != nullptr; }
    const _QNTimer& GetTickTimer() const { return _tickTimer; }
    // The seconds the tournament wait began with (never below 0).
    float GetWaitSeconds() const { return _waitSeconds; }

private:
    void BuildWait();

    _QNCallback* _readyCallback = nullptr;  // owned until the countdown ends
    int _secondsLeft = 0;
    _QNGUITextBox* _countdownText = nullptr;
    _QNTimer _startTimer;
    _QNTimer _tickTimer;
    float _waitSeconds = -1.0f;
    float _backgroundStamp = 0.0f;
    int _secondsAtBackground = 0;
    bool _backgroundNoted = false;
};
