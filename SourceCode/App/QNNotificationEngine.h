#pragma once

#include "NotificationCenter.h"

class _QNBaseSignal;

// The engine as the notification centre reaches it: intents to the screens (parked until the GUI
// manager exists), mailing reports, texts, the reward-video signal's bonus facts and sound files.
class _QNNotificationEngine final : public NotificationEngine
{
public:
    // What the reward-video signal (signal 0) tells of the free bonus; its class installs this.
    using BonusFacts = bool (*)(const _QNBaseSignal& signal, double& secondsUntilBonus, int& readyMoney);
    static void SetBonusFacts(BonusFacts facts);

    void DeliverIntent(NotificationIntent intent) override;
    void OnMailingOpened(int32_t mailingId) override;
    std::string GetText(const std::string& key) override;
    bool GetBonus(double& secondsUntilBonus, int& readyMoney) override;
    std::string GetSoundPath(const std::string& file) override;
};
