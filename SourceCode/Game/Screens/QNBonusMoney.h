#pragma once

#include "QNGreenButton.h"

class _QNTimerBox;

// The lobby's bonus money button: what the reward-video signal (signal 0) holds for the player.
// Hidden while the signal is not active; money ready to take, a free bonus ready, or a countdown
// to the next bonus. Its tag holds the state.
class _QNBonusMoney : public _QNGreenButton
{
public:
    enum State : int
    {
        kCountingDown = 0,
        kBonusReady = 1,
        kMoneyReady = 2,
    };
    static constexpr int32_t kPacketTakeMoney = 212;
    // Sign-in needed, the shop, its free-coins tab and a rewarded video.
    static constexpr std::uint64_t kIntentFreeCoinsVideo = 0x1A001;

    _QNBonusMoney();
    ~_QNBonusMoney() override;

    void Refresh();
    bool OnTap(_QNGUIComponent* sender);

    _QNTimerBox* GetCountdown() const { return _countdown; }

private:
    void OnSignal(void* signal);
    void OnCountdownEnd(void* unused);

    _QNTimerBox* _countdown = nullptr;  // a state component of the button
};
