#pragma once

#include "QNMediaAlert.h"

class _QNGUITextBox;

// The not-enough-money offer (the alert queue's view for flag 0x1000): "Cancel" or "Buy", and,
// while a rewarded video may be watched now, "Watch" between them with the coins it gives. The
// queue's answer takes tag 1 as buy and tag 2 as watch.
class _QNBeggingAlert : public _QNMediaAlert
{
public:
    static constexpr int kWatchTag = 2;
    static constexpr int kDoubledBelowLevel = 10;

    explicit _QNBeggingAlert(_QNBaseAlertObject* model);

    void BuildUI() override;

    static _QNBaseAlert* Make(_QNBaseAlertObject* model);
    static void Register();

    _QNGreenButton* GetWatchButton() const { return _watchButton; }
    _QNGUITextBox* GetWatchText() const { return _watchText; }

private:
    _QNGreenButton* _watchButton = nullptr;
    _QNGUITextBox* _watchText = nullptr;
};
