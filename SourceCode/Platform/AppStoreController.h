#pragma once

#include "StoreBackend.h"

#include <memory>
#include <string>
#include <vector>

// What the controller needs of the engine's store processor: its product table, found by store
// identifier, and its entry points, all called on the main thread.
class AppStoreDelegate
{
public:
    virtual ~AppStoreDelegate() = default;

    virtual int GetProductCount() const = 0;
    virtual std::string GetProductIdentifier(int index) const = 0;
    // The category of the product with that identifier; -1 when no product has it.
    virtual int GetProductCategory(const std::string& identifier) const = 0;
    // The store's price of a product found by identifier.
    virtual void SetProductPrice(const std::string& identifier, const std::string& priceText, float price,
                                 const std::string& currencyCode, bool available) = 0;

    virtual void OnProductsLoaded() = 0;
    virtual void OnProductsFailed() = 0;
    virtual void OnPurchaseStarted() = 0;
    virtual void OnPurchasing(const std::string& identifier) = 0;
    virtual void OnPurchaseDeferred(const std::string& identifier) = 0;
    // True once the purchase is saved (a paid record or a kept purchase): only then may its store
    // transaction be finished.
    virtual bool OnPurchased(const std::string& identifier, const std::string& receipt,
                             const std::string& transactionId) = 0;
    virtual void OnAdFreePurchased() = 0;
    virtual void OnPurchaseFailed(const std::string& identifier, bool cancelled) = 0;
    virtual void OnRestoreFailed(int code) = 0;
    virtual void OnRestoreFinished(bool restored) = 0;

    // The GUI manager's overlay and alerts; titles, buttons and the error format are keys.
    virtual void HideBusyOverlay() = 0;
    virtual void ShowMessageAlert(const std::string& titleKey, const std::string& text, const std::string& buttonKey) = 0;
    virtual void ShowErrorAlert(const char* formatKey, int code) = 0;
};

// The store side of in-app purchases: loads the prices of the engine's products, buys by store
// identifier and hands every transaction back to the store processor with the receipt of a
// completed purchase. Exists once; the store processor creates it on first use and disposes it.
// Without a back end (no store exists on a desktop outside the development configuration) product
// information fails and nothing can be bought.
class AppStoreController : private StoreObserver
{
public:
    static constexpr int kErrorUnknownProduct = 1001;
    static constexpr int kErrorUnreadableReceipt = 1005;
    static constexpr int kCancelledByUser = 2;

    static AppStoreController* sharedInstance();
    static void dispose();
    // The back end the next instance observes; installed by the root (null: none).
    static void SetBackend(std::unique_ptr<StoreBackend> backend);
    static StoreBackend* GetBackend();
    static void SetDelegate(AppStoreDelegate* delegate);

    // Unless products are known, asks the store for those of every engine product.
    void loadProductsInfo();
    // Buys the product when products are known; otherwise nothing.
    void addPurchase(const std::string& identifier);
    void restore();

    const std::vector<StoreProductInfo>& products() const { return _products; }
    const std::vector<std::string>& invalidProducts() const { return _invalidProducts; }

    // Formats a price in the locale's currency style, no-break spaces made plain.
    static std::string FormatPrice(double price, const std::string& currencyCode, const std::string& locale);

private:
    AppStoreController();
    ~AppStoreController() override;

    void tryMakePurchase(const std::string& identifier);
    void HandleTransaction(const StoreTransaction& transaction);
    void Finish(const StoreTransaction& transaction);

    void ProductsAnswered(const std::vector<StoreProductInfo>& products,
                          const std::vector<std::string>& invalidIdentifiers) override;
    void ProductsRequestFinished() override;
    void ProductsRequestFailed() override;
    void TransactionsUpdated(const std::vector<StoreTransaction>& transactions) override;
    void RestoreFinished() override;
    void RestoreFailed(int code) override;

    std::vector<StoreProductInfo> _products;
    std::vector<std::string> _invalidProducts;
    bool _requesting = false;
    bool _restoring = false;
    int _restored = 0;  // transactions restored since the restore began
};
