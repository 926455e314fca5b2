// The root creates the store processor and the advertisement state in their slots, starts the
// store in the second phase, answers the network's store questions with them, and installs the
// simulated store and ad networks only in the development configuration with its developer file.

#include "CoreFixture.h"

#include "AdvertisementController.h"
#include "AppStoreController.h"
#include "FakeGameServer.h"
#include "QNAdvertisement.h"
#include "QNCommerceBackEnds.h"
#include "QNEngineServices.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNStoreProcessor.h"
#include "SocialSignIn.h"

namespace {

TEST_F(CoreTest, TheStoreAndTheAdvertisementStateLiveWithTheRoot)
{
    ASSERT_NE(g_QNStoreProcessor, nullptr);
    ASSERT_NE(g_QNAdvertisement, nullptr);
    // Outside the development configuration no store and no ad network exists.
    EXPECT_EQ(AppStoreController::GetBackend(), nullptr);
    EXPECT_FALSE(g_QNAdvertisement->IsAdAvailable());

    // The network's questions about the store reach the processor.
    const Bytes frame = MakeFrame(98, 0, RecordBody().Byte(0).GetBytes());
    g_QNStoreProcessor->OnStoreData(new _QNNetworkPacket(frame.data(), frame.size()));
    ASSERT_TRUE(g_QNStoreProcessor->IsStoreDataLoaded());
    _QNEngineServices services;
    services.ResetStoreServerData();
    EXPECT_FALSE(g_QNStoreProcessor->IsStoreDataLoaded());

    core.reset();
    EXPECT_EQ(g_QNStoreProcessor, nullptr);
    EXPECT_EQ(g_QNAdvertisement, nullptr);
}

TEST_F(CoreTest, TheDevelopmentConfigurationSimulatesTheStoreAndTheAdsWithItsFile)
{
    core.reset();
    RequestDevelopmentConfiguration(true);
    Start();
    // Without the developer file: still none, and the log says why.
    EXPECT_EQ(AppStoreController::GetBackend(), nullptr);
    EXPECT_FALSE(AdvertisementController::isAdAvailable());
    EXPECT_TRUE(_QNLog::Instance().Contains(kCommerceDeveloperFile));

    core.reset();
    WriteText(home.Data() / kCommerceDeveloperFile,
              R"({"products": [{"identifier": "com.orvane.vlm.item_14", "price": 1.99, "currency": "EUR",
                 "locale": "de_DE"}], "ads": {"primary": [{"load": "failed"}]}})");
    Start();
    EXPECT_NE(AppStoreController::GetBackend(), nullptr);
    EXPECT_TRUE(AdvertisementController::isAdAvailable());
    core.reset();
    // The root takes them along when it ends.
    EXPECT_EQ(AppStoreController::GetBackend(), nullptr);
    EXPECT_FALSE(AdvertisementController::isAdAvailable());
    RequestDevelopmentConfiguration(false);
    Start();
    EXPECT_EQ(AppStoreController::GetBackend(), nullptr);
}

}  // namespace
