/*
 * Decides whether the app gets a simulated store and simulated ad networks. Installation starts
 * from the empty state and stops at the first unmet condition, so an early return leaves both
 * controllers without a back end. One developer file feeds everything: the store receives all of
 * it, each ad network its own array.
 */
#include "QNCommerceBackEnds.h"

#include "AdvertisementController.h"
#include "AppStoreController.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNNetworkServices.h"
#include "SimulatedAdNetwork.h"
#include "SimulatedStore.h"
#include "SocialSignIn.h"

#include <memory>
#include <string>

void RemoveCommerceBackEnds()
{
    AppStoreController::SetBackend(nullptr);
    AdvertisementController::SetNetworks(nullptr, nullptr);
}

void InstallCommerceBackEnds(_QNNetworkServices& services)
{
    // Clearing first matters when a condition below fails: what an earlier call installed must not
    // survive it.
    RemoveCommerceBackEnds();
    if (!IsDevelopmentConfigurationRequested() || g_QNFileManager == nullptr)
        return;
    std::string host;
    int port = 0;
    // A simulated receipt or reward must never reach a real server (the sign-in says why).
    if (!services.GetGameServer(host, port) || !IsLoopbackHost(host))
        return;
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kCommerceDeveloperFile);
    const std::optional<nlohmann::json> file = path ? SimulatedStore::LoadDeveloperFile(path.get()) : std::nullopt;
    if (!file) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning,
                                       "Development configuration: no %s in the data folder, so no store and no ads",
                                       kCommerceDeveloperFile);
        return;
    }
    const QNOwnedText state = g_QNFileManager->GetDocumentsPath(SimulatedStore::kStateFile);
    AppStoreController::SetBackend(std::make_unique<SimulatedStore>(*file, state ? state.get() : ""));
    // A missing or non-object "ads" entry becomes an empty object, so both networks are still
    // installed, each with an empty script.
    const nlohmann::json ads = file->contains("ads") && (*file)["ads"].is_object() ? (*file)["ads"] : nlohmann::json::object();
    // operator[] on a const json needs an existing key, hence the contains test.
    auto script = [&ads](const char* network) {
        return ads.contains(network) ? ads[network] : nlohmann::json::array();
    };
    AdvertisementController::SetNetworks(std::make_unique<SimulatedAdNetwork>(AdNetwork::kPrimary, script("primary")),
                                         std::make_unique<SimulatedAdNetwork>(AdNetwork::kSecondary, script("secondary")));
    _QNLog::Instance().Write(_QNLog::Warning, "Development configuration: the store and the ad networks are simulated");
}
