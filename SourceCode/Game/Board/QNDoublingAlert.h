#pragma once

#include "QNMessageAlert.h"
#include "QNTimer.h"

class _QNGUITextBox;

// The answer to a networked opponent's double: a message alert with a 20 s countdown above
// "Accept"; when it runs out the offer is accepted as a tap on "Accept" would. The model's id holds
// the seconds of the answer time already used up.
class _QNDoublingAlert : public _QNMessageAlert
{
public:
    static constexpr int kAnswerSeconds = 20;

    explicit _QNDoublingAlert(_QNBaseAlertObject* model);
    ~_QNDoublingAlert() override;

    void BuildUI() override;
    void Show() override;
    void Close() override;
    void OnTick(void*);

    int GetSecondsLeft() const { return _secondsLeft; }
    _QNGUITextBox* GetCountdownText() const { return _countdownText; }
    const _QNTimer& GetTickTimer() const { return _tickTimer; }

    // The GUI manager's view class for flag 0x8000 (it takes the model).
    static _QNBaseAlert* Make(_QNBaseAlertObject* model);

private:
    void ShowSecondsLeft();
    // The time-out's tap on "Accept".
    void Accept();

    int _secondsLeft = kAnswerSeconds;
    _QNTimer _tickTimer;
    _QNGUITextBox* _countdownText = nullptr;
    bool _shown = false;
    bool _acceptWhenShown = false;  // the time ran out before the buttons existed
};

// Makes _QNDoublingAlert the GUI manager's view of doubling alerts (flag 0x8000).
void RegisterDoublingAlert();
