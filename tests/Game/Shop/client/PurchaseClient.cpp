// The client side of a purchase as a process of its own, for the test that kills it at every step:
// the game-server client with the global handlers, the server manager and the store processor over
// the simulated store, in the data and secret folders it inherits. It signs in at the fake server
// on 127.0.0.1:PORT, loads the prices and the store data, buys the pack when told, and may end
// itself with SIGKILL at a step, as a crash or a killed process would.
//
//   purchase_client PORT STEP BUY
//   STEP: none, acceptance (the acceptance handled and the payment asked for), payment (the store
//         took it, the engine has not heard yet), saved (the paid record saved, the store's
//         transaction not finished yet)
//   BUY:  1 announces the purchase of the pack (server product id 4) once the store is ready

#include "AppStoreController.h"
#include "DeviceIdentity.h"
#include "MainLoop.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkHandlers.h"
#include "QNPlatformClock.h"
#include "QNServerManager.h"
#include "QNServerServices.h"
#include "QNStoreProcessor.h"
#include "QNTimerManager.h"
#include "SimulatedStore.h"
#include "TCPClient.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kPack = 4;

class ClientServices final : public _QNServerServices
{
public:
    explicit ClientServices(int port) : _port(port) {}
    bool GetGameServer(std::string& host, int& port) override
    {
        host = "127.0.0.1";
        port = _port;
        return true;
    }
    int32_t GetPackListVersion() override { return 7; }
    _QNMyPlayer* CreateSession(const _QNLoginAccount& account) override { return new _QNMyPlayer(account); }
    void DeleteSession(_QNMyPlayer* session) override { delete session; }
    bool HasGUIManager() override { return false; }
    void ResendTransactions() override
    {
        if (g_QNServerManager != nullptr)
            g_QNServerManager->ResendTransactions();
    }
    void ResetStoreServerData() override
    {
        if (g_QNStoreProcessor != nullptr)
            g_QNStoreProcessor->ResetServerData();
    }
    void BuyProduct(int32_t product) override
    {
        if (g_QNStoreProcessor != nullptr)
            g_QNStoreProcessor->Buy(g_QNStoreProcessor->FindProductById(product));
    }

private:
    int _port;
};

class Reachable final : public AvailabilityMonitor
{
public:
    void Start(std::function<void(bool)> onChange) override { onChange(true); }
};

// The saved paid record, before the store's transaction is finished: the purchase is completed.
struct KillWhenCompleted
{
    void Completed(void*) { std::raise(SIGKILL); }
};

bool HasRecord(int state)
{
    for (const auto& record : g_QNServerManager->GetTransactions())
        if (record->product == kPack && record->state == state && !record->done)
            return true;
    return false;
}

bool StoreHolds(StoreTransaction::State state)
{
    const auto* store = static_cast<const SimulatedStore*>(AppStoreController::GetBackend());
    for (const SimulatedStore::Entry& entry : store->GetQueue())
        if (entry.transaction.state == state)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: purchase_client PORT STEP BUY\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string step = argv[2];
    const bool buy = std::strcmp(argv[3], "1") == 0;

    PlatformEnableVirtualClock(1700000000);
    MainLoop& loop = *MainLoop::sharedInstance();
    loop.SetVirtualClock(true, 1000.0);
    g_QNEventBus = new _QNEventBus();
    g_QNTimerManager = new _QNTimerManager();
    g_QNFileManager = new _QNFileManager();
    TCPClient::sharedInstance()->SetAvailabilityMonitor(std::make_unique<Reachable>());
    TCPClient::sharedInstance()->SetStatusProbe([](std::function<void(bool)> done) { done(true); });

    ClientServices services(port);
    auto* client = new _QNNetworkClient(&services);
    auto handlers = std::make_unique<_QNNetworkHandlers>(client, &services);
    g_QNServerManager = new _QNServerManager(client, &services);
    g_QNServerManager->Load();
    const QNOwnedText queue = g_QNFileManager->GetDocumentsPath(SimulatedStore::kStateFile);
    AppStoreController::SetBackend(std::make_unique<SimulatedStore>(
        nlohmann::json::parse(R"({"products": [{"identifier": "com.orvane.vlm.item_18", "price": 19.99,
                                  "currency": "EUR", "locale": "de_DE"}],
                                  "payments": ["purchased", "purchased", "purchased"]})"),
        queue.get()));
    g_QNStoreProcessor = new _QNStoreProcessor();
    KillWhenCompleted killer;
    if (step == "saved")
        g_QNEventBus->Subscribe(kEventPurchaseCompleted,
                                new _QNDefaultCallback<KillWhenCompleted>(&killer, &KillWhenCompleted::Completed));

    StoreDeviceId("0123456789abcdef-0123-4567-89ab-cdef");
    client->Connect();
    g_QNStoreProcessor->Start();
    bool askedStoreData = false;
    bool announced = false;
    // Until the test ends the process: every turn a hundredth of a second of virtual time.
    for (;;) {
        PlatformAdvanceVirtualClock(0.01);
        loop.AdvanceClock(0.01);
        g_QNTimerManager->Update(0.01f);
        loop.RunOnce(0.002);
        _QNStoreProcessor& processor = *g_QNStoreProcessor;
        if (client->HasSession() && !askedStoreData) {
            askedStoreData = true;
            processor.RequestStoreData();
        }
        _QNStoreProduct* pack = processor.FindProductById(kPack);
        if (buy && !announced && client->HasSession() && pack->IsPurchasable()) {
            announced = true;
            processor.AnnouncePurchase(pack);
        }
        if (step == "acceptance" && HasRecord(_QNTransaction::kApproved) && StoreHolds(StoreTransaction::kPurchasing))
            std::raise(SIGKILL);
        if (step == "payment" && StoreHolds(StoreTransaction::kPurchased) && !HasRecord(_QNTransaction::kPaid))
            std::raise(SIGKILL);
    }
}
