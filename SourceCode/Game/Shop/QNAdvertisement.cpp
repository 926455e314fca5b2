/*
 * Follows a rewarded ad from request to reward by means of state bits in _flags. ShowRewardedVideo
 * marks the ad as showing, SetRewarded adds the reward bits, and FinishRewardedVideo acts on them
 * and returns to idle. SetRewarded must therefore come before FinishRewardedVideo, which clears
 * what it recorded.
 */
#include "QNAdvertisement.h"

#include "QNBaseScreen.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"

_QNAdvertisement* g_QNAdvertisement = nullptr;

namespace {

constexpr uint64_t kStateBits = _QNAdvertisement::kStateIdle | _QNAdvertisement::kStateShowing |
                                _QNAdvertisement::kStateRewarded | _QNAdvertisement::kStateSecondary;

const _QNMyPlayer* SignedInPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

void Post(int event)
{
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(event, nullptr);
}

}  // namespace

_QNAdvertisement::_QNAdvertisement()
{
    SetState(kStateIdle);
    AdvertisementController::SetDelegate(this);
}

_QNAdvertisement::~_QNAdvertisement()
{
    // Detached first, so that the controller does not keep a pointer to a destroyed object. The
    // global is cleared only if it points to this instance.
    AdvertisementController::SetDelegate(nullptr);
    if (g_QNAdvertisement == this)
        g_QNAdvertisement = nullptr;
}

void _QNAdvertisement::SetState(uint64_t state)
{
    // Replaces the whole state and leaves the other flags alone, so a new showing also drops old
    // reward bits.
    _flags = (_flags & ~kStateBits) | (state & kStateBits);
}

bool _QNAdvertisement::IsAdAvailable() const
{
    return AdvertisementController::isAdAvailable();
}

void _QNAdvertisement::ShowRewardedVideo()
{
    const _QNMyPlayer* player = SignedInPlayer();
    if (!IsAdAvailable() || player == nullptr)
        return;
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, kBusySeconds);
    // Showing before the controller is asked: an ad that fails at once still finds the state.
    SetState(kStateShowing);
    AdvertisementController::sharedInstance()->displayRewardedAd(std::to_string(player->GetId()));
}

void _QNAdvertisement::SetRewarded(bool rewarded, bool fromSecondary)
{
    // False does not take back a reward already recorded, and repeated calls set the same bits
    // again.
    if (!rewarded)
        return;
    _flags |= kStateRewarded;
    if (fromSecondary)
        _flags |= kStateSecondary;
}

void _QNAdvertisement::ReportImpression()
{
    Post(kEventAdImpression);
}

void _QNAdvertisement::ReportClick()
{
    Post(kEventAdClicked);
}

void _QNAdvertisement::FinishRewardedVideo()
{
    // An ad closed without a reward posts nothing, nor does a reward with no ad showing.
    if (HasFlag(kStateShowing) && HasFlag(kStateRewarded)) {
        Post(kEventAdRewarded);
        if (HasFlag(kStateSecondary) && SignedInPlayer() != nullptr && g_QNNetworkClient != nullptr)
            g_QNNetworkClient->Send(kPacketClaimReward, new _QNNetworkPacket(64));
    }
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideBusyOverlay();
    // Reset last because the checks above read these bits; a second call then finds idle and
    // grants nothing.
    SetState(kStateIdle);
}

bool _QNAdvertisement::HasStateFlag(uint64_t mask) const
{
    // Only the tested and showing bits can answer true; a mask with neither gives false even if
    // its bits are set.
    return ((mask & kStateTested) != 0 && HasFlag(kStateTested)) || ((mask & kStateShowing) != 0 && HasFlag(kStateShowing));
}

void _QNAdvertisement::ReadyCurrentScreen()
{
    if (g_QNGUIManager != nullptr && g_QNGUIManager->GetScreen() != nullptr)
        g_QNGUIManager->GetScreen()->SetReady();
}
