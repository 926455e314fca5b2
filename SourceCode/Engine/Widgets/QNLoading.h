#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

class _QNCallback;
class _QNGUIImage;
class _QNGUITextBox;

// The busy indicator: three dots lighting up in turn, an optional caption and an optional
// time-out. It takes the touches that reach it.
class _QNLoading : public _QNGUIComponent
{
public:
    static constexpr int kDots = 3;
    static constexpr float kPhaseLength = 0.4f;
    static constexpr float kDotSize = 16.0f;

    _QNLoading();
    ~_QNLoading() override;

    void Update(float seconds) override;

    // Places the dots; with a callback (owned from now on) it fires once, with the indicator as its
    // argument, after `seconds`, unless Hide comes first.
    void Start(const char* text, _QNCallback* timeout, float seconds);
    // A non-null text becomes the caption's.
    void SetText(const char* text);
    void Show();
    // Cancels the time-out and fades out, hidden at the end; the callback (owned) fires then.
    void Hide(_QNCallback* completion);

    _QNGUIImage* GetDot(int index) const { return _dots[index]; }
    _QNGUITextBox* GetCaption() const { return _caption; }
    int GetPhase() const { return _phase; }
    bool IsTimeoutPending() const { return _timer.IsActive(); }

private:
    void OnTimeout(void* argument);
    void CancelTimeout();

    _QNGUITextBox* _caption = nullptr;
    _QNGUIImage* _dots[kDots] = {};
    float _elapsed = 0.0f;
    int _phase = 0;
    _QNCallback* _timeout = nullptr;
    _QNTimer _timer;
};
