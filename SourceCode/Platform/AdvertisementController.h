#pragma once

#include "AdNetwork.h"

#include <memory>
#include <optional>
#include <string>

class GLViewController;

// What the controller reports to the engine's advertisement state.
class AdvertisementDelegate
{
public:
    virtual ~AdvertisementDelegate() = default;
    virtual void SetRewarded(bool rewarded, bool fromSecondary) = 0;
    virtual void FinishRewardedVideo() = 0;
    virtual void ReportImpression() = 0;
    virtual void ReportClick() = 0;
};

// The engine root as a full-screen ad needs it: inactive and silent while the ad covers the view.
class AdvertisementHost
{
public:
    virtual ~AdvertisementHost() = default;
    virtual void SetEngineActive(bool active) = 0;
    virtual void MuteSound() = 0;
    virtual void UnmuteSound() = 0;
    // Whether the application is active (not resigned) right now.
    virtual bool IsApplicationActive() const = 0;
};

// Shows full-screen ads of one of two networks and reports their outcome to the engine. The engine
// asks for a rewarded video for the signed-in player; the controller loads it from the current
// network, presents it, and fails over once to the other network when a load fails. The network
// that last loaded is remembered in the user default "ADSYSTEM" ("ADMOB" primary, "YANDEX"
// secondary). Exists once, created at the first request. Ads are available only while the
// networks are installed (the simulated ones of the development configuration).
class AdvertisementController : private AdNetworkListener
{
public:
    static constexpr const char* kAdSystemKey = "ADSYSTEM";
    static constexpr const char* kPrimaryName = "ADMOB";
    static constexpr const char* kSecondaryName = "YANDEX";
    static constexpr int kPrimary = AdNetwork::kPrimary;
    static constexpr int kSecondary = AdNetwork::kSecondary;

    static AdvertisementController* sharedInstance();
    static AdvertisementController* existingInstance();
    static void dispose();
    static bool isAdAvailable();
    // Asks for tracking authorisation where the system has one; a desktop has none.
    static void requestIDFA();

    // The two networks the next instance uses; installed by the root (null: no ads).
    static void SetNetworks(std::unique_ptr<AdNetwork> primary, std::unique_ptr<AdNetwork> secondary);
    static void SetDelegate(AdvertisementDelegate* delegate);
    // The engine root's switches; by default the view controller's root and the application's
    // state. Null restores the default.
    static void SetHost(AdvertisementHost* host);

    void displayRewardedAd(const std::string& userId);
    void preloadRewardedAdWithUserId(const std::string& userId);
    void displayInterstitialAd();
    void preloadInterstitialAd();
    bool isInterstitialAdReadyToDisplay() const;
    void setRootController(GLViewController* controller) { _rootViewController = controller; }
    void switchToYandex(const std::optional<std::string>& userId);
    void switchToAdmob(const std::optional<std::string>& userId);
    void loadYandex();
    void loadAdMob();

    int GetAdSystem() const { return _adSystem; }
    bool IsShowRewardedAdPending() const { return _showRewardedAd; }
    bool IsLoadingRewardedAd() const { return _loadingRewardedAd; }
    const AdNetworkAd* GetRewardedAd(int network) const
    {
        return network == kPrimary ? _admobRewardedAd.get() : _yandexRewardedAd.get();
    }

    // Ad unit identifiers, one per network and kind; the secondary network shows no interstitials.
    static std::string UnitId(int network, AdNetworkAd::Kind kind);

private:
    AdvertisementController();
    ~AdvertisementController() override;

    AdNetwork* Network(int which) const;
    std::unique_ptr<AdNetworkAd>& Slot(int network, AdNetworkAd::Kind kind);
    // Which network and kind an ad of ours is; false for an ad we no longer hold.
    bool Locate(const AdNetworkAd* ad, int& network, AdNetworkAd::Kind& kind) const;
    void SwitchTo(int network, const std::optional<std::string>& userId);
    void Present(std::unique_ptr<AdNetworkAd>& ad);
    void Drop(const AdNetworkAd* ad);
    void LoadOn(int network, AdNetworkAd::Kind kind, const std::string& userId);
    void OnLoadFailed(int network, AdNetworkAd::Kind kind, const std::string& userId);
    void ReportNoReward(bool fromSecondary, AdNetworkAd::Kind kind);

    void AdLoaded(AdNetworkAd* ad) override;
    void AdFailedToLoad(AdNetworkAd* ad, const std::string& error) override;
    void AdPresented(AdNetworkAd* ad) override;
    void AdFailedToPresent(AdNetworkAd* ad, const std::string& error) override;
    void AdImpression(AdNetworkAd* ad) override;
    void AdClicked(AdNetworkAd* ad) override;
    void AdRewarded(AdNetworkAd* ad, bool granted) override;
    void AdDismissed(AdNetworkAd* ad) override;

    std::unique_ptr<AdNetworkAd> _admobInterstitial;
    std::unique_ptr<AdNetworkAd> _admobRewardedAd;
    std::unique_ptr<AdNetworkAd> _yandexInterstitial;
    std::unique_ptr<AdNetworkAd> _yandexRewardedAd;
    int _adSystem = kPrimary;
    bool _showRewardedAd = false;
    bool _showInterstitialAd = false;
    bool _loadingRewardedAd = false;
    bool _loadingInterstitialAd = false;
    GLViewController* _rootViewController = nullptr;
    std::string _rewardedUserId;  // the identifier of the rewarded load under way
    bool _primaryStarted = false;
};
