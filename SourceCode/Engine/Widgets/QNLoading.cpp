/*
 * Lights three dots in turn from elapsed time and runs an optional one-shot time-out beside them.
 * Start places the dots and arms the timer, Hide cancels it before fading, and OnTimeout hands
 * over to the callback. Cancelling stops the timer but keeps _timeout, which a later Start with a
 * callback or the destructor deletes.
 */
#include "QNLoading.h"

#include "QNCallback.h"
#include "QNGUIColorAnimation.h"
#include "QNDevicePair.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNTimerManager.h"

#include <memory>

namespace {

constexpr float kDimLevel = 75.0f;
constexpr float kLitRange = 155.0f;  // a lit dot reaches 230
constexpr float kFade = 0.35f;

}  // namespace

_QNLoading::_QNLoading()
{
    _enabled = true;
    _touchable = true;
    _caption = new _QNGUITextBox;
    _caption->SetFont("1", TabletOrPhone(23, 18));
    _caption->SetColor(236, 235, 217, 255);
    _caption->SetMultiline(true);
    _caption->SetHorizontalAlignment(1);
    AddSubview(_caption);
    for (_QNGUIImage*& dot : _dots)
    {
        dot = new _QNGUIImage;
        dot->_smooth = true;
        dot->SetImage("round_white.png");
        dot->SetAlpha(100.0f);
        AddSubview(dot);
    }
}

_QNLoading::~_QNLoading()
{
    // The timer's callback points to this object, so it is cancelled first.
    _timer.Cancel();
    delete _timeout;
}

void _QNLoading::Start(const char* text, _QNCallback* timeout, float seconds)
{
    for (int i = 0; i < kDots; ++i)
    {
        _dots[i]->SetSize(kDotSize, kDotSize);
        // Offsets are -21, 0 and 21: a dot of 16 plus a gap of 5.
        _dots[i]->SetAlignment(kLayoutCenterX | kLayoutCenterY, static_cast<float>(i - 1) * (kDotSize + 5.0f), 0.0f);
    }
    if (text)
    {
        _caption->SetSize(0, 100);
        _caption->SetAlignment(kLayoutLeft | kLayoutRight | kLayoutCenterY, 0, kDotSize + 20.0f);
        _caption->SetText(text);
    }
    // A null callback leaves an earlier time-out running.
    if (timeout)
    {
        CancelTimeout();
        delete _timeout;
        _timeout = timeout;
        if (g_QNTimerManager)
            _timer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNLoading>(this, &_QNLoading::OnTimeout),
                                                nullptr, false, seconds);
    }
}

void _QNLoading::CancelTimeout()
{
    _timer.Cancel();
    _timer.Reset();
}

void _QNLoading::OnTimeout(void*)
{
    _timer.Reset();
    // The callback may end the indicator: it is held here, not by the indicator, while it runs.
    std::unique_ptr<_QNCallback> timeout(_timeout);
    // Cleared before Invoke, so a Start or deletion from within the callback cannot delete it a
    // second time.
    _timeout = nullptr;
    if (timeout)
        timeout->Invoke(this);
}

void _QNLoading::SetText(const char* text)
{
    if (text)
        _caption->SetText(text);
}

void _QNLoading::Show()
{
    _visible = true;
    FadeIn(nullptr, false, kFade);
}

void _QNLoading::Hide(_QNCallback* completion)
{
    CancelTimeout();
    FadeOut(completion, false, kFade)->_hideTargetAtEnd = true;
}

void _QNLoading::Update(float seconds)
{
    _QNGUIComponent::Update(seconds);
    // A long frame may span several phases; the level stays within the dots' range.
    _elapsed += seconds;
    // An elapsed 0.9 advances two phases and leaves 0.1.
    while (_elapsed >= kPhaseLength)
    {
        _elapsed -= kPhaseLength;
        _phase = (_phase + 1) % 4;
    }
    // In phase 1 with f = 0.25, dot 1 is at 113.75 and dot 0 at 191.25. Phase 3 only dims the last
    // dot.
    const float f = _elapsed / kPhaseLength;
    float levels[kDots] = {kDimLevel, kDimLevel, kDimLevel};
    // Phase k brightens dot k (k < 3) while dot k - 1 dims.
    if (_phase < kDots)
        levels[_phase] = kDimLevel + kLitRange * f;
    if (_phase > 0)
        levels[_phase - 1] = kDimLevel + kLitRange * (1.0f - f);
    for (int i = 0; i < kDots; ++i)
    {
        _dots[i]->SetAlpha(levels[i]);
        // Scales run from about 0.71 at level 75 to 1.16 at 230.
        _dots[i]->SetScale(levels[i] / 350.0f + 0.5f);
    }
}
