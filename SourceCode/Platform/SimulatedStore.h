#pragma once

#include "MainLoop.h"
#include "PlatformOverlay.h"
#include "StoreBackend.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class SimulatedStore;

// The sheet a payment waits on when no script decides it: "Simulated purchase", the product and its
// price, "Cancel" and "Buy".
class SimulatedPurchaseSheet final : public PlatformOverlay
{
public:
    explicit SimulatedPurchaseSheet(SimulatedStore& store) : _store(store) {}
    void Ask(const std::string& transactionId, const std::string& product, const std::string& price);
    const std::string& GetTransactionId() const { return _transactionId; }

    void Compose(OverlayCanvas& canvas, float unit) override;
    void OnButton(const std::string& caption) override;

    static constexpr const char* kTitle = "Simulated purchase";
    static constexpr const char* kBuy = "Buy";
    static constexpr const char* kCancel = "Cancel";

private:
    SimulatedStore& _store;
    std::string _transactionId;
    std::string _product;
    std::string _price;
};

// The development configuration's store: products and prices from the developer file, payments
// resolved by its script or, without one, by the player on the "Simulated purchase" sheet. Every
// answer comes on a later main-loop turn. The payment queue is kept in the data folder (0600,
// replaced whole) before anything is reported, so a transaction left open survives the process and
// is delivered again when an observer is added. A receipt is a JSON record marked
// "simulated": true, which no real server accepts.
//
// Developer file (JSON object):
//   "products": [{"identifier": "<bundle>.item_14", "price": 1.99, "currency": "EUR",
//                 "locale": "de_DE", "valid": true}, ...]
//   "payments": one entry per payment, in order: a step or a list of steps, each "purchased",
//               "deferred", "cancelled" or {"failed": CODE, "description": TEXT}
//   "can_make_payments": false forbids payments
//   "restore": {"identifiers": [...], "error": CODE}
class SimulatedStore final : public StoreBackend
{
public:
    static constexpr const char* kStateFile = "simulated_store.json";
    // Each step of a payment and every answer comes this long after the one before.
    static constexpr double kStepSeconds = 0.1;

    struct Product
    {
        StoreProductInfo info;
        bool valid = true;
    };
    struct Entry
    {
        StoreTransaction transaction;
        nlohmann::json steps = nlohmann::json::array();  // what the script still holds for it
        bool asking = false;  // waits for the player's answer on the sheet
    };

    // The developer file's content (already read) and the queue's file.
    SimulatedStore(const nlohmann::json& developerFile, std::string statePath);
    ~SimulatedStore() override;

    // Reads the developer file; none when it is missing or not a JSON object (logged).
    static std::optional<nlohmann::json> LoadDeveloperFile(const std::string& path);

    void SetObserver(StoreObserver* observer) override;
    bool CanMakePayments() const override { return _canMakePayments; }
    void RequestProducts(const std::vector<std::string>& identifiers) override;
    void AddPayment(const std::string& productIdentifier) override;
    void FinishTransaction(const std::string& transactionId) override;
    void RestoreCompletedTransactions() override;
    std::vector<unsigned char> ReadReceipt() const override;

    // The player's answer on the sheet.
    void Answer(const std::string& transactionId, bool buy);

    const std::vector<Entry>& GetQueue() const { return _queue; }
    const std::vector<Product>& GetProducts() const { return _products; }
    const SimulatedPurchaseSheet& GetSheet() const { return _sheet; }

private:
    void LoadState();
    bool SaveState();
    Entry* Find(const std::string& transactionId);
    const Product* FindProduct(const std::string& identifier) const;
    // Runs `task` on a later turn unless the store is gone by then.
    void Later(double seconds, std::function<void()> task);
    void Deliver(const std::string& transactionId);
    void Advance(const std::string& transactionId);
    void AskNext();

    std::vector<Product> _products;
    nlohmann::json _payments = nlohmann::json::array();
    bool _canMakePayments = true;
    std::vector<std::string> _restorable;
    int _restoreError = 0;

    std::string _statePath;
    std::vector<Entry> _queue;
    size_t _scriptPosition = 0;  // payments the script has answered so far
    StoreObserver* _observer = nullptr;
    std::set<MainLoop::Id> _timers;
    SimulatedPurchaseSheet _sheet;
};
