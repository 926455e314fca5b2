#pragma once
// The store processor with the server manager and the global handlers on a client signed in at the
// fake game server, the GUI manager for its overlays and alerts, the secret store in a temporary
// folder, and the simulated store behind the store controller. Every clock is virtual.

#include "../SignIn/SignInFixture.h"

#include "AppStoreController.h"
#include "DataUtils.h"
#include "KeychainWrapper.h"
#include "QNEngineServices.h"
#include "QNFileManager.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"
#include "QNMessageAlertObject.h"
#include "QNBaseAlert.h"
#include "QNServerManager.h"
#include "QNStoreProcessor.h"
#include "SimulatedStore.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// What the server manager asks of the root, answered by the root's own services.
class PurchaseServices : public _QNServerServices
{
public:
    void BuyProduct(int32_t product) override { root.BuyProduct(product); }
    void ShowToast(const std::string& text, const _QNColour& colour) override { root.ShowToast(text, colour); }
    void HideBusyOverlay() override { root.HideBusyOverlay(); }
    _QNEngineServices root;
};

// The events of the store, in the order they were posted.
struct StoreEvents
{
    void Changed(void*) { posted.push_back("changed"); }
    void Completed(void* product)
    {
        posted.push_back("completed");
        products.push_back(product);
    }
    void Cancelled(void*) { posted.push_back("cancelled"); }
    std::vector<std::string> posted;
    std::vector<void*> products;
};

class PurchaseTest : public SignInTest
{
public:
    static constexpr int32_t kPack = 4;  // the server product id of item 18
    static constexpr const char* kPackIdentifier = "com.orvane.vlm.item_18";

    void SetUp() override
    {
        SignInTest::SetUp();
        if (HasFatalFailure())
            return;
        g_QNFileManager = new _QNFileManager();
        g_QNServerManager = new _QNServerManager(client, &purchaseServices);
        g_QNServerManager->Load();
        InstallStore(nlohmann::json::parse(R"({"products": [
            {"identifier": "com.orvane.vlm.item_18", "price": 19.99, "currency": "EUR", "locale": "de_DE"},
            {"identifier": "com.orvane.vlm.item_14", "price": 1.99, "currency": "EUR", "locale": "de_DE"}],
            "payments": ["purchased", "purchased", "purchased", "purchased"]})"));
        g_QNStoreProcessor = new _QNStoreProcessor();
        g_QNEventBus->Subscribe(kEventStoreProductsChanged, new _QNDefaultCallback<StoreEvents>(&storeEvents, &StoreEvents::Changed));
        g_QNEventBus->Subscribe(kEventPurchaseCompleted, new _QNDefaultCallback<StoreEvents>(&storeEvents, &StoreEvents::Completed));
        g_QNEventBus->Subscribe(kEventPurchaseCancelled, new _QNDefaultCallback<StoreEvents>(&storeEvents, &StoreEvents::Cancelled));
    }
    void TearDown() override
    {
        delete g_QNStoreProcessor;
        AppStoreController::SetBackend(nullptr);
        delete g_QNServerManager;
        g_QNServerManager = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        SignInTest::TearDown();
    }

    void InstallStore(const nlohmann::json& developerFile)
    {
        auto store = std::make_unique<SimulatedStore>(developerFile, folder + "/" + SimulatedStore::kStateFile);
        simulated = store.get();
        AppStoreController::SetBackend(std::move(store));
    }

    _QNStoreProcessor& Processor() { return *g_QNStoreProcessor; }
    _QNStoreProduct* Pack() { return Processor().FindProductById(kPack); }

    // Signed in as the given player; the frames of the login are taken.
    void SignIn(int32_t player = 4242)
    {
        UpToLogin();
        RecordBody body;
        body.Int(1).Int(1700000000).Int(player).String("Ann").String("photo1").Byte(3).Byte(12);
        body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        body.Int(0).Byte(1).Int(0).Int(3001).Int(2002).Int(17).Byte(0);
        SendLoginStatus(body);
        for (int i = 0; i < 200 && client->_session == nullptr; ++i)
            Settle(1);
        ASSERT_NE(client->_session, nullptr);
        Settle();
    }
    // Signs out from the server's side and back in as the player.
    void SignInAgain(int32_t player)
    {
        client->Disconnect();
        manager->ClearAlerts();
        Settle();
        server->DiscardFrames();
        serverSequence = 0;
        SignIn(player);
    }
    // The server's store data for the pack, as the shop asks for it when it opens.
    void StoreData()
    {
        Processor().RequestStoreData();
        ASSERT_FALSE(NextOf(97).empty());
        server->SendFrame(98, ++serverSequence,
                          RecordBody().Byte(1).Nested(kPack, RecordBody().String(" ").String("Big").String("").Long(0).Int(0)));
        Settle();
        ASSERT_TRUE(Pack()->_hasServerData);
    }
    // The store's product information, as the second start-up phase asks for it.
    void LoadPrices()
    {
        Processor().Start();
        Advance(0.5);
        ASSERT_TRUE(Processor().AreProductsLoaded());
    }

    // The next frame of the type the client wrote (others, pings included, are passed over).
    Bytes NextOf(int32_t type, int frames = 20)
    {
        for (int i = 0; i < frames; ++i) {
            const Bytes frame = Next();
            if (frame.empty())
                return {};
            if (FrameReader(frame, false).Type() == type)
                return frame;
        }
        return {};
    }
    int32_t Sequence(const Bytes& frame) const { return FrameReader(frame, true).Sequence(); }
    // The server's answer to an announcement, and its acknowledgement of a record.
    void Accept(int32_t record, int32_t product, bool accepted = true)
    {
        server->SendFrame(91, ++serverSequence, RecordBody().Bool(true).Bool(accepted).Int(record).Byte(product));
        Settle();
    }
    void Acknowledge(int32_t record)
    {
        server->SendFrame(91, ++serverSequence, RecordBody().Bool(false).Int(record));
        Settle();
    }

    const _QNTransaction* Record(int32_t serverId) const
    {
        for (const auto& record : g_QNServerManager->GetTransactions())
            if (record->serverId == serverId)
                return record.get();
        return nullptr;
    }
    static std::optional<std::string> Secret(const std::string& account)
    {
        return KeychainWrapper::GetPassword(account.c_str(), "vlm", "Q7RT3M8XZ2.com.orvane.vlm");
    }
    static void SetSecret(const std::string& account, const std::string& value)
    {
        ASSERT_TRUE(KeychainWrapper::StoreUsername(account.c_str(), value.c_str(), "vlm", "Q7RT3M8XZ2.com.orvane.vlm", true));
    }

    // The alerts shown and queued: title / text / button.
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> alerts;
        auto describe = [&](const _QNBaseAlertObject* model) {
            const auto* message = dynamic_cast<const _QNMessageAlertObject*>(model);
            alerts.push_back(std::string(model->GetTitle() ? model->GetTitle() : "") + " / " +
                             (message && message->GetText() ? message->GetText() : "") + " / " +
                             (model->GetLeftButtonText() ? model->GetLeftButtonText() : ""));
        };
        if (manager->GetAlert() != nullptr)
            describe(manager->GetAlert()->GetModel());
        for (std::size_t i = 0; i < manager->GetAlertQueueSize(); ++i)
            describe(manager->GetQueuedAlert(i));
        return alerts;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> toasts;
        for (const _QNGUITextBox* toast : manager->GetToasts())
            toasts.emplace_back(toast->GetText() ? toast->GetText() : "");
        return toasts;
    }

    PurchaseServices purchaseServices;
    SimulatedStore* simulated = nullptr;
    StoreEvents storeEvents;
};
