#pragma once

#include <string>
#include <vector>

// A store as the App Store controller sees it: product information, a payment queue whose
// transactions it observes, restoring, and the application's receipt. No store exists on a Linux
// desktop; the one back end is the simulated store of the development configuration.

struct StoreProductInfo
{
    std::string identifier;
    double price = 0.0;
    std::string currencyCode;  // ISO 4217
    std::string locale;        // the price locale, as ICU names it ("de_DE")
};

struct StoreTransaction
{
    enum State
    {
        kPurchasing = 0,
        kPurchased = 1,
        kFailed = 2,
        kRestored = 3,
        kDeferred = 4,
    };
    std::string identifier;         // the store's transaction id
    std::string productIdentifier;  // the payment's product
    State state = kPurchasing;
    bool hasPayment = true;
    int errorCode = 0;          // kFailed: 2 is a cancel by the user
    std::string errorDescription;
};

// What the back end reports to the controller, always on a later main-loop turn than the request.
class StoreObserver
{
public:
    virtual ~StoreObserver() = default;
    // The answer precedes the request's end.
    virtual void ProductsAnswered(const std::vector<StoreProductInfo>& products,
                                  const std::vector<std::string>& invalidIdentifiers) = 0;
    virtual void ProductsRequestFinished() = 0;
    virtual void ProductsRequestFailed() = 0;
    virtual void TransactionsUpdated(const std::vector<StoreTransaction>& transactions) = 0;
    virtual void RestoreFinished() = 0;
    virtual void RestoreFailed(int code) = 0;
};

class StoreBackend
{
public:
    virtual ~StoreBackend() = default;
    // Adding an observer delivers again every transaction left open, as the payment queue does.
    virtual void SetObserver(StoreObserver* observer) = 0;
    virtual bool CanMakePayments() const = 0;
    virtual void RequestProducts(const std::vector<std::string>& identifiers) = 0;
    virtual void AddPayment(const std::string& productIdentifier) = 0;
    // The transaction leaves the queue for good.
    virtual void FinishTransaction(const std::string& transactionId) = 0;
    virtual void RestoreCompletedTransactions() = 0;
    // The application's receipt; empty when it cannot be read.
    virtual std::vector<unsigned char> ReadReceipt() const = 0;
};
