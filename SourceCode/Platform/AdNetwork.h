#pragma once

#include <memory>
#include <string>

// An advertising network as the advertisement controller drives it: full-screen ads made for an ad
// unit, loaded, presented over the view, and their notices. No ad network serves a Linux desktop;
// the back ends are the simulated networks of the development configuration.

class AdNetworkAd;

// Notices of one ad, on the main thread, each on a later main-loop turn than what caused it.
class AdNetworkListener
{
public:
    virtual ~AdNetworkListener() = default;
    virtual void AdLoaded(AdNetworkAd* ad) = 0;
    virtual void AdFailedToLoad(AdNetworkAd* ad, const std::string& error) = 0;
    virtual void AdPresented(AdNetworkAd* ad) = 0;
    virtual void AdFailedToPresent(AdNetworkAd* ad, const std::string& error) = 0;
    virtual void AdImpression(AdNetworkAd* ad) = 0;
    virtual void AdClicked(AdNetworkAd* ad) = 0;
    // A rewarded ad's reward; `granted` false when the network's notice carries no reward.
    virtual void AdRewarded(AdNetworkAd* ad, bool granted) = 0;
    virtual void AdDismissed(AdNetworkAd* ad) = 0;
};

class AdNetworkAd
{
public:
    enum Kind
    {
        kRewarded = 0,
        kInterstitial = 1,
    };
    virtual ~AdNetworkAd() = default;
    virtual Kind GetKind() const = 0;
    // The player id the ad was made for (rewarded ads only).
    virtual const std::string& GetUserId() const = 0;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Whether it can be shown now; the reason in `error` when not.
    virtual bool CanPresent(std::string* error) const = 0;
    virtual void Present() = 0;
};

class AdNetwork
{
public:
    enum Which
    {
        kPrimary = 1,
        kSecondary = 2,
    };
    virtual ~AdNetwork() = default;
    // The primary network is started once; the secondary one is given the user's consent.
    virtual void Start() = 0;
    // A new ad for the unit, not loaded yet; its notices go to the listener.
    virtual std::unique_ptr<AdNetworkAd> CreateAd(AdNetworkAd::Kind kind, const std::string& unitId,
                                                  const std::string& userId, AdNetworkListener* listener) = 0;
};
