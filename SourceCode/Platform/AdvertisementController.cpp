/*
 * Shows rewarded and interstitial ads from two networks and moves to the other network when a load
 * fails. A display call presents a held ad, or starts a load and sets a show flag that makes
 * AdLoaded call it again. Each notice handler first finds the ad's slot with Locate and ignores
 * ads that are no longer held. The network name stored by AdLoaded picks the starting network and
 * tells OnLoadFailed whether the other network is still worth trying. Networks, delegate and host
 * are kept outside the instance, so they survive dispose.
 */
#include "AdvertisementController.h"

#include "AppDelegate.h"
#include "GLViewController.h"
#include "QNLog.h"
#include "UserDefaults.h"

namespace {

AdvertisementController* s_instance = nullptr;
std::unique_ptr<AdNetwork> s_primary;
std::unique_ptr<AdNetwork> s_secondary;
// The delegate and the host are not owned: whoever sets them must clear them before destroying
// them. A null delegate means no reports, and a null host means s_viewHost is used.
AdvertisementDelegate* s_delegate = nullptr;
AdvertisementHost* s_host = nullptr;

// The engine root of the one drawing view.
class ViewHost final : public AdvertisementHost
{
public:
    void SetEngineActive(bool active) override
    {
        if (EngineRoot* root = Root())
            root->SetActive(active);
    }
    void MuteSound() override
    {
        if (EngineRoot* root = Root())
            root->MuteSound();
    }
    void UnmuteSound() override
    {
        if (EngineRoot* root = Root())
            root->UnmuteSound();
    }
    // The leading :: picks the free function; without it the method would call itself forever.
    bool IsApplicationActive() const override { return ::IsApplicationActive(); }

private:
    // Null while there is no view controller, in which case the calls above do nothing.
    static EngineRoot* Root() { return MainViewController != nullptr ? MainViewController->Core() : nullptr; }
};
ViewHost s_viewHost;

AdvertisementHost& Host()
{
    return s_host != nullptr ? *s_host : s_viewHost;
}

// The line as written, with the network's error text behind it.
void Log(const char* line, const std::string& error)
{
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "%s%s", line, error.c_str());
}

}  // namespace

// Made on first use and without a lock, so it belongs on the main thread, where the notices arrive
// too.
AdvertisementController* AdvertisementController::sharedInstance()
{
    if (s_instance == nullptr)
        s_instance = new AdvertisementController();
    return s_instance;
}

// Unlike sharedInstance this never creates a controller, so the result may be null.
AdvertisementController* AdvertisementController::existingInstance()
{
    return s_instance;
}

void AdvertisementController::dispose()
{
    delete s_instance;
    s_instance = nullptr;
}

// Both networks are required, since a failed load on either may move to the other. While one is
// missing, the display and preload calls do nothing.
bool AdvertisementController::isAdAvailable()
{
    return s_primary && s_secondary;
}

void AdvertisementController::requestIDFA()
{
    // The desktop asks no tracking authorisation of its users: there is nothing to request.
}

// Pointers obtained earlier from sharedInstance are invalid after this call; the next
// sharedInstance makes a controller on the new networks.
void AdvertisementController::SetNetworks(std::unique_ptr<AdNetwork> primary, std::unique_ptr<AdNetwork> secondary)
{
    // An instance made with the old networks holds their ads: it goes first.
    dispose();
    s_primary = std::move(primary);
    s_secondary = std::move(secondary);
}

void AdvertisementController::SetDelegate(AdvertisementDelegate* delegate)
{
    s_delegate = delegate;
}

void AdvertisementController::SetHost(AdvertisementHost* host)
{
    s_host = host;
}

std::string AdvertisementController::UnitId(int network, AdNetworkAd::Kind kind)
{
    if (network == kPrimary)
        return kind == AdNetworkAd::kRewarded ? "primary-rewarded" : "primary-interstitial";
    return kind == AdNetworkAd::kRewarded ? "secondary-rewarded" : "";
}

AdvertisementController::AdvertisementController()
{
    setRootController(MainViewController);
    // With nothing stored the primary network is used; any stored name other than the primary's
    // selects the secondary.
    const std::optional<std::string> stored = UserDefaults::GetString(kAdSystemKey);
    if (!stored || *stored == kPrimaryName)
        loadAdMob();
    else
        loadYandex();
}

AdvertisementController::~AdvertisementController()
{
    _admobInterstitial.reset();
    _admobRewardedAd.reset();
    _yandexInterstitial.reset();
    _yandexRewardedAd.reset();
    _QNLog::Instance().Write(_QNLog::Warning, "Clean completed");
}

// Any value other than kPrimary means the secondary network, here and in Slot.
AdNetwork* AdvertisementController::Network(int which) const
{
    return which == kPrimary ? s_primary.get() : s_secondary.get();
}

// Returns the owning pointer itself, so callers can fill or empty the slot through the reference.
std::unique_ptr<AdNetworkAd>& AdvertisementController::Slot(int network, AdNetworkAd::Kind kind)
{
    if (network == kPrimary)
        return kind == AdNetworkAd::kRewarded ? _admobRewardedAd : _admobInterstitial;
    return kind == AdNetworkAd::kRewarded ? _yandexRewardedAd : _yandexInterstitial;
}

// Compares addresses only and never looks into the ad, so a pointer to an ad already dropped is
// simply not found. On false, network and kind are left as they were.
bool AdvertisementController::Locate(const AdNetworkAd* ad, int& network, AdNetworkAd::Kind& kind) const
{
    if (ad == nullptr)
        return false;
    const std::pair<const std::unique_ptr<AdNetworkAd>*, std::pair<int, AdNetworkAd::Kind>> slots[] = {
        {&_admobRewardedAd, {kPrimary, AdNetworkAd::kRewarded}},
        {&_admobInterstitial, {kPrimary, AdNetworkAd::kInterstitial}},
        {&_yandexRewardedAd, {kSecondary, AdNetworkAd::kRewarded}},
        {&_yandexInterstitial, {kSecondary, AdNetworkAd::kInterstitial}},
    };
    for (const auto& [slot, place] : slots) {
        if (slot->get() == ad) {
            network = place.first;
            kind = place.second;
            return true;
        }
    }
    return false;
}

// Destroys the ad when it is held, so a handler must not use its `ad` pointer after this.
void AdvertisementController::Drop(const AdNetworkAd* ad)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (Locate(ad, network, kind))
        Slot(network, kind).reset();
}

// The flag keeps the primary network from being started again when a fail-over comes back to it.
// The secondary one is started at every switch to it.
void AdvertisementController::loadAdMob()
{
    _adSystem = kPrimary;
    if (!_primaryStarted && s_primary) {
        _primaryStarted = true;
        s_primary->Start();
    }
}

void AdvertisementController::loadYandex()
{
    _adSystem = kSecondary;
    if (s_secondary)
        s_secondary->Start();
}

void AdvertisementController::switchToYandex(const std::optional<std::string>& userId)
{
    SwitchTo(kSecondary, userId);
}

void AdvertisementController::switchToAdmob(const std::optional<std::string>& userId)
{
    SwitchTo(kPrimary, userId);
}

// Empties both slots of the network being left, which may destroy the very ad whose notice led
// here. Callers must therefore pass copies, not references into that ad.
void AdvertisementController::SwitchTo(int network, const std::optional<std::string>& userId)
{
    // The ads of the network left go with it; a load under way starts again on the new one.
    const int left = network == kPrimary ? kSecondary : kPrimary;
    Slot(left, AdNetworkAd::kInterstitial).reset();
    Slot(left, AdNetworkAd::kRewarded).reset();
    if (network == kPrimary)
        loadAdMob();
    else
        loadYandex();
    if (_loadingInterstitialAd) {
        // Cleared first, because preloadInterstitialAd returns at once while the flag is set.
        _loadingInterstitialAd = false;
        preloadInterstitialAd();
    } else if (_loadingRewardedAd) {
        _loadingRewardedAd = false;
        // Without a user id from the caller, the one of the last rewarded load is used.
        preloadRewardedAdWithUserId(userId.value_or(_rewardedUserId));
    }
}

void AdvertisementController::Present(std::unique_ptr<AdNetworkAd>& ad)
{
    ad->Present();
}

void AdvertisementController::LoadOn(int network, AdNetworkAd::Kind kind, const std::string& userId)
{
    AdNetwork* sdk = Network(network);
    if (sdk == nullptr)
        return;
    std::unique_ptr<AdNetworkAd>& slot = Slot(network, kind);
    // The ad goes into its slot before Load, because notices of an ad that is in no slot are
    // ignored. Any ad held there before is destroyed.
    slot = sdk->CreateAd(kind, UnitId(network, kind), userId, this);
    if (slot)
        slot->Load();
}

// Presents a ready ad at once. Otherwise it makes sure a load is under way and leaves
// _showRewardedAd set, so AdLoaded comes back here when the ad arrives.
void AdvertisementController::displayRewardedAd(const std::string& userId)
{
    if (!isAdAvailable())
        return;
    if (_adSystem == kPrimary) {
        std::string error;
        if (_admobRewardedAd && _admobRewardedAd->CanPresent(&error)) {
            // Cleared before presenting, so that an ad preloaded later does not appear unasked.
            _showRewardedAd = false;
            Present(_admobRewardedAd);
            return;
        }
        if (!_loadingRewardedAd)
            preloadRewardedAdWithUserId(userId);
        if (!error.empty())
            Log("", error);
    } else {
        if (_yandexRewardedAd && _yandexRewardedAd->IsLoaded()) {
            _showRewardedAd = false;
            Present(_yandexRewardedAd);
            return;
        }
        if (!_loadingRewardedAd)
            preloadRewardedAdWithUserId(userId);
    }
    // Setting this after the load was started is early enough, because notices come on a later
    // main-loop turn.
    _showRewardedAd = true;
}

// Does nothing while a rewarded load is under way or a usable ad is held. An ad that is held but
// cannot be shown is replaced by LoadOn.
void AdvertisementController::preloadRewardedAdWithUserId(const std::string& userId)
{
    if (!isAdAvailable() || _loadingRewardedAd)
        return;
    if (_adSystem == kPrimary) {
        if (_admobRewardedAd && _admobRewardedAd->CanPresent(nullptr))
            return;
    } else if (_yandexRewardedAd && _yandexRewardedAd->IsLoaded()) {
        return;
    }
    _loadingRewardedAd = true;
    // Kept for a restart on the other network and for the display call made by AdLoaded.
    _rewardedUserId = userId;
    LoadOn(_adSystem, AdNetworkAd::kRewarded, userId);
}

void AdvertisementController::displayInterstitialAd()
{
    if (!isAdAvailable())
        return;
    if (isInterstitialAdReadyToDisplay()) {
        _showInterstitialAd = false;
        Present(Slot(_adSystem, AdNetworkAd::kInterstitial));
        return;
    }
    // Returns at once if a load is already under way; the flag set below is then enough to have
    // that ad shown on arrival.
    preloadInterstitialAd();
    _showInterstitialAd = true;
}

void AdvertisementController::preloadInterstitialAd()
{
    if (!isAdAvailable() || _loadingInterstitialAd)
        return;
    const std::unique_ptr<AdNetworkAd>& held = Slot(_adSystem, AdNetworkAd::kInterstitial);
    // Readiness is asked differently per network: the primary's ad must be presentable now, while
    // the secondary's only has to be loaded.
    if (held && (_adSystem == kPrimary ? held->CanPresent(nullptr) : held->IsLoaded()))
        return;
    _loadingInterstitialAd = true;
    LoadOn(_adSystem, AdNetworkAd::kInterstitial, "");
}

bool AdvertisementController::isInterstitialAdReadyToDisplay() const
{
    const std::unique_ptr<AdNetworkAd>& held = _adSystem == kPrimary ? _admobInterstitial : _yandexInterstitial;
    if (!held)
        return false;
    return _adSystem == kPrimary ? held->CanPresent(nullptr) : held->IsLoaded();
}

// Ends a request that brought nothing: first the missing reward, then the finish, so that code
// waiting for the ad can go on. Interstitials take the same two calls, as the kind is not looked
// at.
void AdvertisementController::ReportNoReward(bool fromSecondary, AdNetworkAd::Kind kind)
{
    (void)kind;
    if (s_delegate == nullptr)
        return;
    s_delegate->SetRewarded(false, fromSecondary);
    s_delegate->FinishRewardedVideo();
}

// If the failing network is the stored one, or the primary with nothing stored, the other network
// gets a try. If the other one is stored, this was already the second try and the request ends.
// With the primary stored, a primary failure restarts the load on the secondary; if that fails
// too, the primary becomes current again and no reward is reported.
void AdvertisementController::OnLoadFailed(int network, AdNetworkAd::Kind kind, const std::string& userId)
{
    const std::optional<std::string> stored = UserDefaults::GetString(kAdSystemKey);
    bool& loading = kind == AdNetworkAd::kRewarded ? _loadingRewardedAd : _loadingInterstitialAd;
    const std::optional<std::string> sameUser =
        kind == AdNetworkAd::kRewarded ? std::optional<std::string>(userId) : std::nullopt;
    if (network == kPrimary) {
        if (!stored || *stored == kPrimaryName) {
            // The loading flag stays set on purpose: it is what makes SwitchTo start the load
            // again.
            switchToYandex(sameUser);  // the load still under way moves over
        } else if (*stored == kSecondaryName) {
            // Cleared before the switch, so that SwitchTo does not restart the load being given
            // up. The switch also empties this ad's slot.
            loading = false;
            switchToYandex(std::nullopt);
            ReportNoReward(false, kind);
        } else {
            loading = false;
            Slot(kPrimary, kind).reset();
            ReportNoReward(false, kind);
        }
        return;
    }
    if (stored && *stored == kSecondaryName) {
        switchToAdmob(sameUser);
    } else if (stored && *stored == kPrimaryName) {
        loading = false;
        Slot(kSecondary, kind).reset();
        switchToAdmob(std::nullopt);
        ReportNoReward(true, kind);
    } else {
        // Nothing stored, or an unknown name: the request ends without a change of network.
        loading = false;
        Slot(kSecondary, kind).reset();
        ReportNoReward(true, kind);
    }
}

void AdvertisementController::AdLoaded(AdNetworkAd* ad)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    // Only a successful load changes the stored name, so a failed try on the other network does
    // not alter the preference.
    UserDefaults::SetString(kAdSystemKey, network == kPrimary ? kPrimaryName : kSecondaryName);
    if (kind == AdNetworkAd::kRewarded) {
        // Cleared before the display call below, which could not start a new load if the ad turned
        // out not to be ready.
        _loadingRewardedAd = false;
        _QNLog::Instance().Write(_QNLog::Warning, "Rewarded ad loaded.");
        if (_showRewardedAd)
            displayRewardedAd(network == kPrimary ? _rewardedUserId : ad->GetUserId());
        return;
    }
    _loadingInterstitialAd = false;
    _QNLog::Instance().Write(_QNLog::Warning, network == kPrimary ? "Interstitial ad loaded." : "Interstital ad loaded.");
    if (_showInterstitialAd)
        displayInterstitialAd();
}

void AdvertisementController::AdFailedToLoad(AdNetworkAd* ad, const std::string& error)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    // The fail-over may drop the ad: what is needed of it is copied first.
    const std::string reason = error;
    const std::string userId = ad->GetUserId();
    const bool rewarded = kind == AdNetworkAd::kRewarded;
    if (network == kPrimary) {
        // May destroy the ad, so the log line after it uses only the copies made above.
        OnLoadFailed(network, kind, userId);
        Log(rewarded ? "Rewarded ad failed to load with error: " : "Failed to load interstitial ad with error: ",
            reason);
        return;
    }
    Log(rewarded ? "Rewarded ad failed to load with error: " : "Interstitial ad failed to load with error: ", reason);
    OnLoadFailed(network, kind, userId);
}

void AdvertisementController::AdPresented(AdNetworkAd* ad)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    // The engine stays stopped and muted while the ad covers the view; AdDismissed undoes both.
    Host().SetEngineActive(false);
    Host().MuteSound();
}

void AdvertisementController::AdDismissed(AdNetworkAd* ad)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    // An application that went inactive meanwhile stays so until it is active again.
    if (Host().IsApplicationActive()) {
        Host().SetEngineActive(true);
        Host().UnmuteSound();
    }
    // An ad is shown once. It is dropped before the delegate is told, so a delegate that asks for
    // the next ad at once does not find the used one.
    Drop(ad);
    if (s_delegate != nullptr)
        s_delegate->FinishRewardedVideo();
}

void AdvertisementController::AdRewarded(AdNetworkAd* ad, bool granted)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    if (network == kSecondary)
        _QNLog::Instance().Write(_QNLog::Warning, "User is rewarded!");
    // The ad stays in its slot here, because its dismissal still has to be matched by Locate.
    if (s_delegate != nullptr)
        s_delegate->SetRewarded(granted, network == kSecondary);
}

void AdvertisementController::AdImpression(AdNetworkAd* ad)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    // Impressions are passed on for both kinds of the secondary network but only for interstitials
    // of the primary; a rewarded ad of the primary is left out.
    if ((network == kSecondary || kind == AdNetworkAd::kInterstitial) && s_delegate != nullptr)
        s_delegate->ReportImpression();
}

void AdvertisementController::AdClicked(AdNetworkAd* ad)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (Locate(ad, network, kind) && s_delegate != nullptr)
        s_delegate->ReportClick();
}

void AdvertisementController::AdFailedToPresent(AdNetworkAd* ad, const std::string& error)
{
    int network = 0;
    AdNetworkAd::Kind kind = AdNetworkAd::kRewarded;
    if (!Locate(ad, network, kind))
        return;
    const std::string reason = error;
    if (network == kPrimary) {
        // A failed ad is not offered again.
        Drop(ad);
        if (kind == AdNetworkAd::kRewarded)
            ReportNoReward(false, kind);
        return;
    }
    if (kind == AdNetworkAd::kRewarded) {
        Log("Rewarded ad failed to present with error: ", reason);
        // Dropped before the report, so a delegate that reacts by asking for another ad finds the
        // slot empty.
        Drop(ad);
        ReportNoReward(true, kind);
        return;
    }
    Log("interstitialAdDidFailToPresent with error:", reason);
    const std::optional<std::string> stored = UserDefaults::GetString(kAdSystemKey);
    if (stored && *stored == kSecondaryName) {
        // Leaving the secondary network empties its slots, so this ad goes without a call to Drop.
        switchToAdmob(std::nullopt);
        return;
    }
    Drop(ad);
    ReportNoReward(true, kind);
}
