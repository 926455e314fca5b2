#include "QNDoublingAlert.h"

#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kTick = 1.0f;

}  // namespace

_QNDoublingAlert::_QNDoublingAlert(_QNBaseAlertObject* model) : _QNMessageAlert(model)
{
    const auto usedUp = model ? model->GetId() : 0;
    if (usedUp >= 1)
        _secondsLeft = kAnswerSeconds - static_cast<int>(std::min<std::int64_t>(usedUp, kAnswerSeconds));
    // From construction on: the countdown also runs while the alert is laid out.
    if (g_QNTimerManager)
        _tickTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNDoublingAlert>(this, &_QNDoublingAlert::OnTick),
                                                nullptr, true, kTick);
}

_QNDoublingAlert::~_QNDoublingAlert()
{
    _tickTimer.Cancel();
}

_QNBaseAlert* _QNDoublingAlert::Make(_QNBaseAlertObject* model)
{
    return new _QNDoublingAlert(model);
}

void _QNDoublingAlert::BuildUI()
{
    _QNMessageAlert::BuildUI();
    if (!_rightButton)
        return;
    const int size = TabletOrPhone(16, 12);
    _countdownText = new _QNGUITextBox();
    _countdownText->SetColor(255, 255, 255, 200);
    _countdownText->SetHorizontalAlignment(1);
    _countdownText->SetFont("2", size);
    _countdownText->SetSize(_rightButton->GetWidth(), static_cast<float>(size));
    // Just above "Accept".
    _countdownText->SetAlignment(kLayoutLeft | kLayoutBottom, _rightButton->GetMarginX(),
                                 _rightButton->GetMarginY() + _rightButton->GetHeight() + 2.0f);
    _countdownText->SetOutline(true);
    _countdownText->SetOutlineColor(0, 0, 0, 100);
    AddContent(_countdownText);
    ShowSecondsLeft();
}

void _QNDoublingAlert::Show()
{
    _QNMessageAlert::Show();
    _shown = true;
    if (_acceptWhenShown)
    {
        _acceptWhenShown = false;
        Accept();
    }
}

void _QNDoublingAlert::Close()
{
    // An answer stops the countdown: nothing taps "Accept" while the alert slides away.
    _tickTimer.Cancel();
    _QNMessageAlert::Close();
}

void _QNDoublingAlert::OnTick(void*)
{
    if (_closing)
    {
        _tickTimer.Cancel();
        return;
    }
    --_secondsLeft;
    ShowSecondsLeft();
    if (_secondsLeft <= 0)
    {
        _tickTimer.Cancel();
        if (!_shown)
            _acceptWhenShown = true;
        else
            Accept();  // last: nothing may touch the alert after its answer
    }
}

void _QNDoublingAlert::Accept()
{
    // The answer callback may clear the alerts, and with them this one; otherwise the close it
    // starts deletes the alert when the close animation ends, after this callback returned.
    if (_rightButton)
        SimulateClick(_rightButton);
}

void _QNDoublingAlert::ShowSecondsLeft()
{
    if (!_countdownText)
        return;
    const int seconds = std::max(0, _secondsLeft);
    char text[32];
    std::snprintf(text, sizeof text, "\xE2\x8F\xB3%.2d:%.2d", seconds / 60, seconds % 60);
    _countdownText->SetText(text);
}

void RegisterDoublingAlert()
{
    _QNGUIManager::SetAlertViewFactory(kAlertDoubling, &_QNDoublingAlert::Make);
}
