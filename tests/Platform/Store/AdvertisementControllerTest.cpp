// The advertisement controller over two networks the test answers for: the fail-over table, the
// remembered network, showing, and what the engine hears.

#include "AdvertisementController.h"
#include "StoreFixture.h"
#include "UserDefaults.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class FakeNetwork;

// Takes notes and never answers by itself: Load and Present only record that they were called, and
// the test sends each outcome through listener.
class FakeAd : public AdNetworkAd
{
public:
    FakeAd(FakeNetwork& network, Kind kind, std::string userId, AdNetworkListener* listener)
        : network(network), kind(kind), userId(std::move(userId)), listener(listener)
    {
    }
    // Defined, like Load, below FakeNetwork, because both need the complete type.
    ~FakeAd() override;
    Kind GetKind() const override { return kind; }
    const std::string& GetUserId() const override { return userId; }
    void Load() override;
    bool IsLoaded() const override { return loaded; }
    bool CanPresent(std::string* error) const override
    {
        // The text is set only for an ad not loaded; one already presented is refused without a
        // text.
        if (!loaded && error != nullptr)
            *error = "not ready";
        return loaded && presentations == 0;
    }
    void Present() override { ++presentations; }

    FakeNetwork& network;
    Kind kind;
    std::string userId;
    AdNetworkListener* listener;
    bool loaded = false;
    int presentations = 0;
};

// One network: the ads it made, in order, with their listeners.
class FakeNetwork : public AdNetwork
{
public:
    // Both networks share the fixture's counter, which must outlive them and their ads.
    explicit FakeNetwork(int& alive) : alive(alive) {}
    void Start() override { ++starts; }
    std::unique_ptr<AdNetworkAd> CreateAd(AdNetworkAd::Kind kind, const std::string& unit, const std::string& userId,
                                          AdNetworkListener* listener) override
    {
        units.push_back(unit);
        auto ad = std::make_unique<FakeAd>(*this, kind, userId, listener);
        ads.push_back(ad.get());
        ++alive;
        return ad;
    }
    // The newest ad, which the controller still holds.
    FakeAd* Last() const { return ads.empty() ? nullptr : ads.back(); }

    int& alive;
    int starts = 0;
    int loads = 0;
    std::vector<std::string> userIds;  // of the loads
    std::vector<std::string> units;
    std::vector<FakeAd*> ads;
};

FakeAd::~FakeAd()
{
    --network.alive;
    // The entry is nulled, not erased: Last then returns null once the newest ad is gone, instead
    // of an older or dead one.
    for (FakeAd*& ad : network.ads)
        if (ad == this)
            ad = nullptr;
}

void FakeAd::Load()
{
    ++network.loads;
    network.userIds.push_back(userId);
}

// Serves as delegate and host at once. Calls that tell of rewards, impressions, clicks and the end
// share one list, so tests check their order; activity and sound are kept as present state and do
// not appear in it.
class Engine : public AdvertisementDelegate, public AdvertisementHost
{
public:
    void SetRewarded(bool rewarded, bool secondary) override
    {
        // For example SetRewarded(false, true) is kept as "no reward secondary".
        calls.push_back(std::string(rewarded ? "reward" : "no reward") + (secondary ? " secondary" : " primary"));
    }
    void FinishRewardedVideo() override { calls.push_back("finish"); }
    void ReportImpression() override { calls.push_back("impression"); }
    void ReportClick() override { calls.push_back("click"); }
    void SetEngineActive(bool value) override { active = value; }
    void MuteSound() override { muted = true; }
    void UnmuteSound() override { muted = false; }
    bool IsApplicationActive() const override { return applicationActive; }

    std::vector<std::string> calls;
    bool active = true;
    bool muted = false;
    bool applicationActive = true;
};

class AdvertisementTest : public StoreFolderTest
{
protected:
    void SetUp() override
    {
        StoreFolderTest::SetUp();
        auto first = std::make_unique<FakeNetwork>(alive);
        auto second = std::make_unique<FakeNetwork>(alive);
        // Kept for the tests, since ownership passes on with SetNetworks; dead once other networks
        // are set.
        primary = first.get();
        secondary = second.get();
        AdvertisementController::SetNetworks(std::move(first), std::move(second));
        AdvertisementController::SetDelegate(&engine);
        AdvertisementController::SetHost(&engine);
    }
    void TearDown() override
    {
        // Removing the networks has to end their ads too, since each ad refers to its network; the
        // count of alive ads below checks that none is left.
        AdvertisementController::SetNetworks(nullptr, nullptr);
        AdvertisementController::SetDelegate(nullptr);
        AdvertisementController::SetHost(nullptr);
        EXPECT_EQ(alive, 0);
        StoreFolderTest::TearDown();
    }
    // A controller made now, with "ADSYSTEM" as given (none for an empty text).
    AdvertisementController& Start(const std::string& stored)
    {
        // The old controller goes first and the key is written before the new one is made, because
        // the network to start with is chosen from it then. References from an earlier Start are
        // dead afterwards.
        AdvertisementController::dispose();
        if (stored.empty())
            UserDefaults::Remove(AdvertisementController::kAdSystemKey);
        else
            UserDefaults::SetString(AdvertisementController::kAdSystemKey, stored);
        return *AdvertisementController::sharedInstance();
    }
    static void Store(const std::string& value) { UserDefaults::SetString(AdvertisementController::kAdSystemKey, value); }
    static std::string Stored() { return UserDefaults::GetString(AdvertisementController::kAdSystemKey).value_or("none"); }
    static void Loaded(FakeAd* ad)
    {
        // Set before the call: the controller may present from inside AdLoaded, and CanPresent
        // refuses an ad not loaded.
        ad->loaded = true;
        ad->listener->AdLoaded(ad);
    }
    // The controller may destroy the ad during this call, so it is not to be used afterwards.
    static void Failed(FakeAd* ad, const std::string& error = "No fill") { ad->listener->AdFailedToLoad(ad, error); }
    // A rewarded ad of the remembered network, loaded and on the screen.
    FakeAd* Presented(const std::string& stored)
    {
        Start(stored).displayRewardedAd("4242");
        // Only "YANDEX" looks at the secondary network, so "OTHER", which also starts there, does
        // not fit this helper.
        FakeAd* ad = (stored == "YANDEX" ? secondary : primary)->Last();
        Loaded(ad);
        ad->listener->AdPresented(ad);
        return ad;
    }

    int alive = 0;
    FakeNetwork* primary = nullptr;
    FakeNetwork* secondary = nullptr;
    Engine engine;
};

TEST_F(AdvertisementTest, TheFailOverTableOneRowEach)
{
    using C = AdvertisementController;
    struct Row
    {
        const char* name;
        std::string atStart;       // "ADSYSTEM" when the controller is made
        int failing;               // the network whose load fails
        std::string whenFailing;   // "ADSYSTEM" at the failure
        int primaryLoads, secondaryLoads;  // after the failure
        int networkAfter;
        std::vector<std::string> engineHears;
    };
    // The key is read again when the load fails. If it still names the failing network, or is
    // missing while the primary fails, the other network loads. If it names the other network, the
    // controller switches without a load and ends the video. For another value it stays and ends
    // it. In the first row the primary loads once, fails, and the secondary loads once: 1 and 1,
    // with nothing told to the engine.
    const std::vector<Row> rows = {
        {"primary, none: the secondary loads", "", C::kPrimary, "", 1, 1, C::kSecondary, {}},
        {"primary, ADMOB: the secondary loads", "ADMOB", C::kPrimary, "ADMOB", 1, 1, C::kSecondary, {}},
        {"primary, YANDEX: switched without loading", "", C::kPrimary, "YANDEX", 1, 0, C::kSecondary,
         {"no reward primary", "finish"}},
        {"primary, another value: given up", "", C::kPrimary, "OTHER", 1, 0, C::kPrimary, {"no reward primary", "finish"}},
        {"secondary, YANDEX: the primary loads", "YANDEX", C::kSecondary, "YANDEX", 1, 1, C::kPrimary, {}},
        {"secondary, ADMOB: switched without loading", "YANDEX", C::kSecondary, "ADMOB", 0, 1, C::kPrimary,
         {"no reward secondary", "finish"}},
        {"secondary, another value: given up", "OTHER", C::kSecondary, "OTHER", 0, 1, C::kSecondary,
         {"no reward secondary", "finish"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same two networks serve all rows, so counts and ids are cleared before each.
        primary->loads = secondary->loads = 0;
        primary->userIds.clear();
        secondary->userIds.clear();
        engine.calls.clear();
        _QNLog::Instance().Clear();
        AdvertisementController& controller = Start(row.atStart);
        ASSERT_EQ(controller.GetAdSystem(), row.failing);
        controller.displayRewardedAd("4242");
        FakeNetwork* failing = row.failing == C::kPrimary ? primary : secondary;
        ASSERT_NE(failing->Last(), nullptr);
        if (row.whenFailing.empty())
            UserDefaults::Remove(C::kAdSystemKey);
        else
            Store(row.whenFailing);
        Failed(failing->Last(), "No fill");
        EXPECT_EQ(primary->loads, row.primaryLoads);
        EXPECT_EQ(secondary->loads, row.secondaryLoads);
        EXPECT_EQ(controller.GetAdSystem(), row.networkAfter);
        // The reward call names the network that failed, even where GetAdSystem has already moved
        // on: row three expects "no reward primary" with the secondary current.
        EXPECT_EQ(engine.calls, row.engineHears);
        EXPECT_TRUE(_QNLog::Instance().Contains("Rewarded ad failed to load with error: No fill"));
        // A load on the other network asks for the same player.
        for (const FakeNetwork* network : {primary, secondary})
            for (const std::string& id : network->userIds)
                EXPECT_EQ(id, "4242");
        // Whatever was loading on the failed network is gone.
        EXPECT_EQ(controller.GetRewardedAd(row.failing), nullptr);
    }
}

TEST_F(AdvertisementTest, AFirstRunTriesEachNetworkOnceAndKeepsTheOneThatLoads)
{
    AdvertisementController& controller = Start("");
    EXPECT_EQ(primary->starts, 1);
    controller.displayRewardedAd("4242");
    Failed(primary->Last());
    ASSERT_EQ(secondary->loads, 1);
    // A second failure ends the attempt instead of turning back to the primary, or the two
    // networks could fail over to each other for ever.
    Failed(secondary->Last());
    // Both tried: no reward, the end, and the secondary stays for the rest of the run.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"no reward secondary", "finish"}));
    EXPECT_EQ(controller.GetAdSystem(), AdvertisementController::kSecondary);
    EXPECT_EQ(primary->loads + secondary->loads, 2);

    engine.calls.clear();
    controller.displayRewardedAd("4242");
    // Loading writes the network's name to the key, so the next run starts with the secondary, and
    // presents the ad the request is waiting for.
    Loaded(secondary->Last());
    EXPECT_EQ(Stored(), "YANDEX");
    EXPECT_TRUE(_QNLog::Instance().Contains("Rewarded ad loaded."));
    EXPECT_EQ(secondary->Last()->presentations, 1);
}

TEST_F(AdvertisementTest, TwoRequestsDuringALoadMakeOneLoadAndOnePresentation)
{
    AdvertisementController& controller = Start("ADMOB");
    controller.displayRewardedAd("4242");
    // Arrives while the ad loads: it must join the pending request instead of starting another
    // load.
    controller.displayRewardedAd("4242");
    EXPECT_EQ(primary->loads, 1);
    Loaded(primary->Last());
    EXPECT_EQ(primary->Last()->presentations, 1);
    EXPECT_FALSE(controller.IsShowRewardedAdPending());
    EXPECT_EQ(Stored(), "ADMOB");
}

TEST_F(AdvertisementTest, AShownAdSilencesTheEngineAndItsEndGivesItBack)
{
    FakeAd* ad = Presented("YANDEX");
    EXPECT_FALSE(engine.active);
    EXPECT_TRUE(engine.muted);
    ad->listener->AdImpression(ad);
    ad->listener->AdClicked(ad);
    ad->listener->AdRewarded(ad, true);
    EXPECT_TRUE(_QNLog::Instance().Contains("User is rewarded!"));
    // Ends the ad: the engine is woken only if the application is active, as
    // engine.applicationActive is by default.
    ad->listener->AdDismissed(ad);
    EXPECT_TRUE(engine.active);
    EXPECT_FALSE(engine.muted);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"impression", "click", "reward secondary", "finish"}));
    // Dropped as it closed.
    EXPECT_EQ(AdvertisementController::sharedInstance()->GetRewardedAd(AdvertisementController::kSecondary), nullptr);
}

TEST_F(AdvertisementTest, ThePrimaryNetworksRewardComesFromItsHandlerAndMayCarryNone)
{
    FakeAd* ad = Presented("ADMOB");
    // A rewarded ad's impression of the primary network is not reported; its click is.
    ad->listener->AdImpression(ad);
    ad->listener->AdClicked(ad);
    // The false means the handler ran without a reward, so the engine hears "no reward primary"
    // rather than nothing.
    ad->listener->AdRewarded(ad, false);
    // The application went inactive meanwhile: the engine stays inactive and silent.
    engine.applicationActive = false;
    // The controller asks for the application's state here, so applicationActive has to be false
    // before this call.
    ad->listener->AdDismissed(ad);
    EXPECT_FALSE(engine.active);
    EXPECT_TRUE(engine.muted);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"click", "no reward primary", "finish"}));
}

TEST_F(AdvertisementTest, AnAdThatFailsToPresentIsDroppedAndEndsTheVideo)
{
    AdvertisementController& controller = Start("ADMOB");
    controller.displayRewardedAd("4242");
    FakeAd* ad = primary->Last();
    Loaded(ad);
    ad->listener->AdFailedToPresent(ad, "busy");
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"no reward primary", "finish"}));
    EXPECT_EQ(controller.GetRewardedAd(AdvertisementController::kPrimary), nullptr);
    // The next request loads a new ad rather than offering the failed one again.
    controller.displayRewardedAd("4242");
    EXPECT_EQ(primary->loads, 2);

    engine.calls.clear();
    // Disposes of the first controller, so the reference controller must not be used below.
    AdvertisementController& second = Start("YANDEX");
    second.displayRewardedAd("4242");
    FakeAd* other = secondary->Last();
    Loaded(other);
    other->listener->AdFailedToPresent(other, "gone");
    EXPECT_TRUE(_QNLog::Instance().Contains("Rewarded ad failed to present with error: gone"));
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"no reward secondary", "finish"}));
}

TEST_F(AdvertisementTest, InterstitialsFollowTheSameSteps)
{
    AdvertisementController& controller = Start("ADMOB");
    controller.displayInterstitialAd();
    ASSERT_EQ(primary->units.back(), AdvertisementController::UnitId(AdvertisementController::kPrimary,
                                                                     AdNetworkAd::kInterstitial));
    Failed(primary->Last(), "none");
    EXPECT_TRUE(_QNLog::Instance().Contains("Failed to load interstitial ad with error: none"));
    // The secondary network is tried with its own unit, empty as shipped.
    ASSERT_EQ(secondary->loads, 1);
    EXPECT_EQ(secondary->units.back(), "");
    Loaded(secondary->Last());
    EXPECT_TRUE(_QNLog::Instance().Contains("Interstital ad loaded."));
    EXPECT_EQ(secondary->Last()->presentations, 1);
    // Still ready after the presentation, although FakeAd refuses a second one: readiness follows
    // loading, not CanPresent.
    EXPECT_TRUE(controller.isInterstitialAdReadyToDisplay());

    // Its presentation fails while "ADSYSTEM" names it: back to the primary without loading.
    FakeAd* ad = secondary->Last();
    ad->listener->AdFailedToPresent(ad, "late");
    EXPECT_TRUE(_QNLog::Instance().Contains("interstitialAdDidFailToPresent with error:late"));
    EXPECT_EQ(controller.GetAdSystem(), AdvertisementController::kPrimary);
    // Unlike a failed load, which makes the other network load at once, a failed presentation only
    // switches: the count stays at the one load from the start.
    EXPECT_EQ(primary->loads, 1);

    controller.preloadInterstitialAd();
    Loaded(primary->Last());
    // The preload path logs this spelling and the display path the shorter one above, so the two
    // checks cannot match each other's line.
    EXPECT_TRUE(_QNLog::Instance().Contains("Interstitial ad loaded."));
}

TEST_F(AdvertisementTest, WithoutNetworksThereAreNoAds)
{
    // Replaces the networks from SetUp; primary and secondary are dead from here on.
    AdvertisementController::SetNetworks(nullptr, nullptr);
    EXPECT_FALSE(AdvertisementController::isAdAvailable());
    AdvertisementController::sharedInstance()->displayRewardedAd("4242");
    // Nothing is reported, not even finish: without networks the request has no effect on the
    // engine.
    EXPECT_TRUE(engine.calls.empty());
    AdvertisementController::dispose();
    EXPECT_TRUE(_QNLog::Instance().Contains("Clean completed"));
}

}  // namespace
