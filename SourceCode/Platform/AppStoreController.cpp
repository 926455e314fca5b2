/*
 * Keeps one store controller between a StoreBackend and the engine's AppStoreDelegate. Product
 * identifiers go from the delegate to the back end, and prices come back through the observer
 * calls; a purchase is passed on only after products have been answered. Transactions arrive
 * through TransactionsUpdated, and HandleTransaction decides for each whether the delegate is told
 * and whether it is finished in the store or left open. The back end and delegate are file-level
 * state apart from the instance, so they outlast dispose().
 */
#include "AppStoreController.h"

#include "DataUtils.h"
#include "MainLoop.h"
#include "QNLog.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

// Owned here and released by dispose(). Posted callbacks test this pointer rather than capture the
// controller, which may be gone when they run.
AppStoreController* s_instance = nullptr;
std::unique_ptr<StoreBackend> s_backend;
// Not owned, and may be null: the code tests it before use.
AppStoreDelegate* s_delegate = nullptr;

// The categories a purchase means something for.
constexpr int kCategoryAdFree = 2;
constexpr int kCategoryGold = 16;
constexpr int kCategoryChest = 32;
constexpr int kCategoryOther = 256;

// The search resumes after the inserted text, so a replacement containing the searched text is not
// replaced again. The searched text must not be empty, since an empty match is found at every
// position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

AppStoreController* AppStoreController::sharedInstance()
{
    if (s_instance == nullptr)
        s_instance = new AppStoreController();
    return s_instance;
}

// The back end and delegate stay installed. The next sharedInstance() starts with no products, so
// they have to be loaded again before anything can be bought.
void AppStoreController::dispose()
{
    delete s_instance;
    s_instance = nullptr;
}

// With a live instance, the old back end loses its observer before the move destroys it, and the
// new one gets it at once. Without an instance, the constructor attaches the observer later.
void AppStoreController::SetBackend(std::unique_ptr<StoreBackend> backend)
{
    if (s_instance != nullptr && s_backend)
        s_backend->SetObserver(nullptr);
    s_backend = std::move(backend);
    if (s_instance != nullptr && s_backend)
        s_backend->SetObserver(s_instance);
}

StoreBackend* AppStoreController::GetBackend()
{
    return s_backend.get();
}

void AppStoreController::SetDelegate(AppStoreDelegate* delegate)
{
    s_delegate = delegate;
}

AppStoreController::AppStoreController()
{
    // Observing the queue delivers again what an earlier run left open.
    if (s_backend)
        s_backend->SetObserver(this);
}

// The back end outlives the controller, so it must not keep a pointer to it.
AppStoreController::~AppStoreController()
{
    if (s_backend)
        s_backend->SetObserver(nullptr);
}

// Returns an empty text when ICU cannot build the format or rejects the currency. For example,
// 4.99 with EUR and de_DE gives "4,99 €", where ICU's no-break space before the sign becomes a
// plain one.
std::string AppStoreController::FormatPrice(double price, const std::string& currencyCode, const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createCurrencyInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !format)
        return {};
    // An empty code keeps the locale's own currency.
    if (!currencyCode.empty()) {
        icu::UnicodeString code = icu::UnicodeString::fromUTF8(currencyCode);
        // setCurrency reads a NUL-terminated UTF-16 string, hence the terminated buffer.
        format->setCurrency(code.getTerminatedBuffer(), status);
        if (U_FAILURE(status))
            return {};
    }
    icu::UnicodeString shown;
    format->format(price, shown);
    std::string text;
    shown.toUTF8String(text);
    ReplaceAll(text, "\xC2\xA0", " ");
    return text;
}

void AppStoreController::loadProductsInfo()
{
    // One request at a time: the flag stays set until ProductsRequestFinished or
    // ProductsRequestFailed clears it.
    if (!_products.empty() || _requesting)
        return;
    std::vector<std::string> identifiers;
    if (s_delegate != nullptr) {
        for (int i = 0; i < s_delegate->GetProductCount(); ++i) {
            const std::string identifier = s_delegate->GetProductIdentifier(i);
            // Empty identifiers are skipped and repeated ones sent once: "a", "", "b", "a" asks
            // for "a" and "b".
            if (!identifier.empty() && std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end())
                identifiers.push_back(identifier);
        }
    }
    if (!s_backend) {
        // No store answers on this desktop: the request fails as a store that cannot be reached.
        MainLoop::sharedInstance()->PostToMain([] {
            if (s_instance != nullptr)
                s_instance->ProductsRequestFailed();
        });
        _requesting = true;
        return;
    }
    _requesting = true;
    s_backend->RequestProducts(identifiers);
}

void AppStoreController::addPurchase(const std::string& identifier)
{
    if (!_products.empty())
        tryMakePurchase(identifier);
}

void AppStoreController::restore()
{
    // Set before the back end is asked, so that transactions it brings are counted from zero.
    _restoring = true;
    _restored = 0;
    if (s_backend) {
        s_backend->RestoreCompletedTransactions();
        return;
    }
    // Code 0 makes RestoreFailed show the "no purchases" alert before it reports the failure.
    MainLoop::sharedInstance()->PostToMain([] {
        if (s_instance != nullptr)
            s_instance->RestoreFailed(0);
    });
}

void AppStoreController::tryMakePurchase(const std::string& identifier)
{
    // When payments are impossible the busy overlay is taken down without an alert.
    if (!s_backend || !s_backend->CanMakePayments()) {
        if (s_delegate != nullptr)
            s_delegate->HideBusyOverlay();
        return;
    }
    // Only an identifier the store answered with may become a payment.
    const bool known = std::any_of(_products.begin(), _products.end(),
                                   [&](const StoreProductInfo& product) { return product.identifier == identifier; });
    if (!known) {
        if (s_delegate != nullptr) {
            s_delegate->HideBusyOverlay();
            s_delegate->ShowMessageAlert("AlertError", "Store_error_connection", "OK");
        }
        return;
    }
    s_backend->AddPayment(identifier);
    if (s_delegate != nullptr)
        s_delegate->OnPurchaseStarted();
}

void AppStoreController::ProductsAnswered(const std::vector<StoreProductInfo>& products,
                                          const std::vector<std::string>& invalidIdentifiers)
{
    // A non-empty list does two things: it lets addPurchase through and stops loadProductsInfo
    // from asking again. An empty answer leaves both as they were before loading.
    _products = products;
    _invalidProducts = invalidIdentifiers;
    if (_products.empty() || s_delegate == nullptr)
        return;
    for (const StoreProductInfo& product : _products) {
        // A product the engine's table does not hold gets no price.
        if (s_delegate->GetProductCategory(product.identifier) < 0)
            continue;
        const bool invalid = std::find(_invalidProducts.begin(), _invalidProducts.end(), product.identifier) !=
                             _invalidProducts.end();
        s_delegate->SetProductPrice(product.identifier, FormatPrice(product.price, product.currencyCode, product.locale),
                                    static_cast<float>(product.price), product.currencyCode, !invalid);
    }
}

// Clears the flag even when the answer held no products, so a later loadProductsInfo can ask
// again.
void AppStoreController::ProductsRequestFinished()
{
    _requesting = false;
    if (s_delegate != nullptr)
        s_delegate->OnProductsLoaded();
}

void AppStoreController::ProductsRequestFailed()
{
    _requesting = false;
    if (s_delegate != nullptr)
        s_delegate->OnProductsFailed();
}

void AppStoreController::TransactionsUpdated(const std::vector<StoreTransaction>& transactions)
{
    for (const StoreTransaction& transaction : transactions)
        HandleTransaction(transaction);
}

void AppStoreController::Finish(const StoreTransaction& transaction)
{
    if (s_backend)
        s_backend->FinishTransaction(transaction.identifier);
}

void AppStoreController::HandleTransaction(const StoreTransaction& transaction)
{
    // A missing delegate counts as an unknown product, so past the check below the delegate is not
    // null and needs no further test.
    const int category = s_delegate != nullptr ? s_delegate->GetProductCategory(transaction.productIdentifier) : -1;
    if (category < 0) {
        // Finishing would consume a payment nobody delivers: it stays open for a later run.
        if (s_delegate != nullptr)
            s_delegate->ShowErrorAlert("InAppHacking", kErrorUnknownProduct);
        _QNLog::Instance().Write(_QNLog::Error, "A store transaction names no product of the table; left open");
        return;
    }
    // A case that breaks goes on to Finish; one that returns leaves the transaction open in the
    // store.
    switch (transaction.state) {
    case StoreTransaction::kPurchased: {
        // Ad removal is granted without reading the receipt, unlike the gold, chest and other
        // categories below.
        if (category == kCategoryAdFree) {
            s_delegate->OnAdFreePurchased();
            break;
        }
        if (category != kCategoryGold && category != kCategoryChest && category != kCategoryOther)
            break;
        const std::vector<unsigned char> receipt = s_backend ? s_backend->ReadReceipt() : std::vector<unsigned char>();
        if (receipt.empty()) {
            s_delegate->ShowErrorAlert("InAppHacking", kErrorUnreadableReceipt);
            _QNLog::Instance().Write(_QNLog::Error, "The store's receipt cannot be read; the purchase is left open");
            return;
        }
        // A paid purchase leaves the store only once the engine has saved it.
        if (!s_delegate->OnPurchased(transaction.productIdentifier, Base64Encoding(receipt.data(), receipt.size(), 0),
                                     transaction.identifier))
            return;
        break;
    }
    case StoreTransaction::kFailed: {
        const int code = transaction.errorCode;
        // A cancellation (code 2) is reported as such and raises no alert, nor does code 0. Any
        // other code shows the store's description, or the connection error key when that is
        // empty.
        s_delegate->OnPurchaseFailed(transaction.productIdentifier, code == kCancelledByUser);
        if (code != kCancelledByUser && code != 0)
            s_delegate->ShowMessageAlert("AlertError",
                                         transaction.errorDescription.empty() ? "Store_error_connection"
                                                                              : transaction.errorDescription,
                                         "OK");
        break;
    }
    case StoreTransaction::kRestored:
        // Counts only while restore() is under way, and whatever the product's category, though
        // only ad removal is granted again below.
        if (_restoring)
            ++_restored;
        if (transaction.hasPayment && category == kCategoryAdFree)
            s_delegate->OnAdFreePurchased();
        break;
    case StoreTransaction::kPurchasing:
        s_delegate->OnPurchasing(transaction.productIdentifier);
        return;
    case StoreTransaction::kDeferred:
        s_delegate->OnPurchaseDeferred(transaction.productIdentifier);
        return;
    default:
        return;
    }
    Finish(transaction);
}

void AppStoreController::RestoreFinished()
{
    // What this restore brought, not what the queue happens to hold once it was finished.
    const bool restored = _restored > 0;
    // The state is reset before the delegate is called, so a restore started from its callback
    // would not have its count cleared afterwards.
    _restoring = false;
    _restored = 0;
    if (s_delegate != nullptr)
        s_delegate->OnRestoreFinished(restored);
}

// Code 0 gets its own alert, and the delegate is told of the failure for every code.
void AppStoreController::RestoreFailed(int code)
{
    _restoring = false;
    _restored = 0;
    if (s_delegate == nullptr)
        return;
    if (code == 0)
        s_delegate->ShowMessageAlert("AlertError", "Store_error_have_no_purchases", "OK");
    s_delegate->OnRestoreFailed(code);
}
