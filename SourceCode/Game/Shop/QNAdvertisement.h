#pragma once

#include "AdvertisementController.h"
#include "QNBaseEntity.h"

#include <cstdint>

// The engine's state of full-screen rewarded videos. The engine asks it to show one; the platform's
// advertisement controller presents the ad and reports impressions, clicks, the reward and the end
// back through it. At the end it posts the result and, for a reward of the secondary network,
// claims the coins from the game server (packet 215). The state lives in the entity's flags word;
// only its own bits are written, so others' bits (0x20: the player left a match against the
// computer) survive.
class _QNAdvertisement : public _QNBaseEntity, private AdvertisementDelegate
{
public:
    enum StateFlag : uint64_t
    {
        kStateIdle = 0x2,
        kStateTested = 0x4,  // asked by HasStateFlag, never set
        kStateShowing = 0x8,
        kStateRewarded = 0x10,
        kStateLeftComputerMatch = 0x20,
        kStateSecondary = 0x40,
    };
    static constexpr int32_t kPacketClaimReward = 215;
    static constexpr float kBusySeconds = 60.0f;

    _QNAdvertisement();
    ~_QNAdvertisement() override;

    // Full-screen ads work here (the controller has its networks).
    bool IsAdAvailable() const;
    // For the signed-in player, when ads are available: the busy overlay, then the ad.
    void ShowRewardedVideo();
    void SetRewarded(bool rewarded, bool fromSecondary) override;
    void ReportImpression() override;
    void ReportClick() override;
    void FinishRewardedVideo() override;

    float GetReservedHeight() const { return 0.0f; }
    // Bit 4 or bit 8 in both the mask and the state.
    bool HasStateFlag(uint64_t mask) const;
    // Hooks of the screens and windows; nothing to do while no banner is shown.
    void Refresh() {}
    void OnGameScreenShown() {}
    // Completes a screen switch in progress (the ad-free mode).
    void ReadyCurrentScreen();

private:
    // Replaces the state bits, leaving every other bit as it is.
    void SetState(uint64_t state);
};

extern _QNAdvertisement* g_QNAdvertisement;
