#pragma once

#include "AppStoreController.h"
#include "QNStoreProduct.h"
#include "QNTimer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class _QNNetworkPacket;

// The engine side of in-app purchases: the product table, the store's product information and the
// server's store data, and every gold purchase as a conversation between the game server (which
// accepts a purchase before it starts and takes the receipt after it), the store (which takes the
// payment) and the server manager's purchase records (which carry it until the server acknowledges
// it). A paid purchase that finds no record is kept in the secret store and completed later.
class _QNStoreProcessor
{
public:
    static constexpr int32_t kPacketPurchaseResult = 91;
    static constexpr int32_t kPacketStoreRequest = 97;
    static constexpr int32_t kPacketStoreData = 98;
    static constexpr float kBusySeconds = 60.0f;
    static constexpr float kStartDelay = 0.1f;
    static constexpr float kErrorToastDelay = 1.0f;
    static constexpr float kToastSeconds = 5.0f;
    // Error alert codes ("InAppHacking" is their format).
    static constexpr int kErrorNoReceipt = 1002;
    static constexpr int kErrorNoProduct = 1004;
    // The purchase records' file holds at most 1 MiB: a receipt it cannot carry is not taken.
    static constexpr size_t kMaxReceiptBytes = 256 * 1024;
    // Kept purchases looked at; a list grown past it is cut to its newest entries.
    static constexpr size_t kMaxKeptPurchases = 64;
    // Kept purchases in the secret store.
    static constexpr const char* kKeptService = "vlm";
    static constexpr const char* kKeptGroup = "Q7RT3M8XZ2.com.orvane.vlm";
    static constexpr const char* kKeptList = "transaction_list";

    struct KeptPurchase
    {
        std::string transactionId;
        std::string receipt;
    };

    // Registers its packet handlers, listens for sign-ins and builds the product table.
    _QNStoreProcessor();
    _QNStoreProcessor(const _QNStoreProcessor&) = delete;
    _QNStoreProcessor& operator=(const _QNStoreProcessor&) = delete;
    ~_QNStoreProcessor();

    // Second start-up phase, once: product information is asked for 0.1 s later.
    void Start();
    void LoadProductsInfo();
    // Starts the store side of a purchase, or keeps it pending until the product can be bought.
    void Buy(_QNStoreProduct* product);
    // The shop's announcement of the player's purchase (packet 90): the server's acceptance of it
    // starts the payment.
    void AnnouncePurchase(_QNStoreProduct* product);

    // ---- the product table ----
    void BuildProducts();
    _QNStoreProduct* CreateProduct(int32_t item, int32_t category, int32_t serverId);
    _QNStoreProduct* GetProduct(int index) const;
    int GetProductCount() const { return int(_products.size()); }
    _QNStoreProduct* FindProductById(int32_t serverId) const;
    _QNStoreProduct* FindProductByItem(int32_t item) const;
    _QNStoreProduct* FindProductByIdentifier(const char* identifier) const;
    // The products of a shop tab, in table order.
    std::vector<_QNStoreProduct*> GetProducts(int32_t mask) const;
    void RequestStoreData();
    bool OnStoreData(_QNNetworkPacket* packet);
    // On disconnect: nothing is purchasable until the server's store data came again.
    void ResetServerData();
    bool IsStoreDataLoaded() const { return _storeDataLoaded; }
    bool AreProductsLoaded() const { return _productsLoaded; }
    _QNStoreProduct* GetPendingProduct() const { return _pendingProduct; }

    // ---- the purchase flow ----
    bool OnPurchaseResult(_QNNetworkPacket* packet);
    void OnProductsLoaded();
    void OnProductsFailed();
    void OnPurchaseStarted();
    void OnPurchasing(_QNStoreProduct* product);
    // True once the purchase is saved (a paid record or a kept purchase).
    bool OnPurchased(_QNStoreProduct* product, const char* receipt, const char* transactionId);
    void OnPurchaseFailed(_QNStoreProduct* product, bool cancelled);
    void OnPurchaseDeferred(_QNStoreProduct* product);
    void OnAdFreePurchased();
    void OnRestoreFailed(int code);
    void OnRestoreFinished(bool restored);
    void OnPurchaseTimeout(void* unused);

    // ---- kept purchases ----
    // False when either text is missing or the secret store refused it.
    bool KeepPurchase(int32_t serverId, const char* transactionId, const char* receipt);
    // The signed-in player's (or an ownerless) kept purchase of the product.
    std::optional<KeptPurchase> FindKeptPurchase(int32_t serverId) const;
    void ForgetKeptPurchase(const char* transactionId);
    void ResubmitKeptPurchases(void* unused);

private:
    // How an announcement came about, remembered until the server answers it.
    enum Announcement
    {
        kAnnouncedByPlayer = 0,
        kAnnouncedForKept = 1,
    };
    class ControllerLink;

    void Announce(int32_t serverId, Announcement kind);
    void ShowBusyOverlay();
    void HideBusyOverlay();
    void OnErrorToast(void* unused);
    void OnStartTimer(void* unused);
    void ShowErrorAlert(int code);
    // The kept list's accounts, cut to the newest kMaxKeptPurchases (logged when cut).
    std::vector<std::string> ReadKeptList() const;
    // The signed-in player's id, as text; empty while nobody is signed in.
    static std::string SignedInPlayer();

    _QNTimer _errorToastTimer;
    std::vector<std::unique_ptr<_QNStoreProduct>> _products;
    _QNStoreProduct* _pendingProduct = nullptr;
    bool _productsLoaded = false;
    bool _storeDataLoaded = false;
    bool _started = false;
    _QNTimer _startTimer;
    // This run's announcements not answered yet, oldest first, per server product id.
    std::map<int32_t, std::deque<Announcement>> _announcements;
    std::unique_ptr<ControllerLink> _link;
};

extern _QNStoreProcessor* g_QNStoreProcessor;
