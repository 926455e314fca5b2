// The store controller between a store and the engine's store processor: prices, buying, every
// transaction state and restoring, with a scripted store and a recording processor.

#include "AppStoreController.h"
#include "DataUtils.h"
#include "StoreFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns text into its raw bytes, so that a comparison shows characters that look alike in print,
// such as a plain space (one byte, 0x20) and a no-break space (two bytes, 0xC2 0xA0).
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A store the test answers for.
class FakeStore : public StoreBackend
{
public:
    void SetObserver(StoreObserver* value) override { observer = value; }
    bool CanMakePayments() const override { return canPay; }
    void RequestProducts(const std::vector<std::string>& identifiers) override { requests.push_back(identifiers); }
    void AddPayment(const std::string& product) override { payments.push_back(product); }
    void FinishTransaction(const std::string& id) override { finished.push_back(id); }
    void RestoreCompletedTransactions() override { ++restores; }
    std::vector<unsigned char> ReadReceipt() const override { return receipt; }

    // Not owned, and set only through SetObserver. The tests call through it without a null check,
    // so the controller must have registered before Answer or Deliver runs.
    StoreObserver* observer = nullptr;
    bool canPay = true;
    std::vector<std::vector<std::string>> requests;
    std::vector<std::string> payments;
    std::vector<std::string> finished;
    int restores = 0;
    // Not empty by default, so a purchase finds a receipt to read. The transaction cases replace
    // it before each delivery, with an empty one where reading has to fail.
    std::vector<unsigned char> receipt{'{', '"', 'r', '"', '}'};
};

// SetProductPrice fills this from a braced list, so the order of the members has to match the
// order of the values there.
struct Price
{
    std::string text;
    float price;
    std::string currency;
    bool available;
};

// The store processor as the controller sees it: every call noted.
class RecordingProcessor : public AppStoreDelegate
{
public:
    int GetProductCount() const override { return int(categories.size()); }
    // Walks the map in key order, which is string order: 0 is bundle.item_0, 1 is bundle.item_14,
    // 2 is bundle.item_40 and 3 is bundle.item_7. The index must lie below GetProductCount, since
    // the end iterator would otherwise be dereferenced.
    std::string GetProductIdentifier(int index) const override
    {
        auto it = categories.begin();
        std::advance(it, index);
        return it->first;
    }
    // Answers -1 for an identifier outside the map, a value none of the entries in categories
    // uses, so an unknown product cannot be mistaken for a known one.
    int GetProductCategory(const std::string& identifier) const override
    {
        const auto it = categories.find(identifier);
        return it != categories.end() ? it->second : -1;
    }
    void SetProductPrice(const std::string& identifier, const std::string& text, float price, const std::string& currency,
                         bool available) override
    {
        prices[identifier] = {text, price, currency, available};
    }
    void OnProductsLoaded() override { calls.push_back("loaded"); }
    void OnProductsFailed() override { calls.push_back("products failed"); }
    void OnPurchaseStarted() override { calls.push_back("started"); }
    void OnPurchasing(const std::string& id) override { calls.push_back("purchasing " + id); }
    void OnPurchaseDeferred(const std::string& id) override { calls.push_back("deferred " + id); }
    // Notes the call before it answers, so a purchase the processor refuses to save still appears
    // in calls. Only the return value tells the controller of the refusal.
    bool OnPurchased(const std::string& id, const std::string& receipt, const std::string& transaction) override
    {
        calls.push_back("purchased " + id + " " + transaction);
        receipts.push_back(receipt);
        return saves;
    }
    void OnAdFreePurchased() override { calls.push_back("ad-free"); }
    void OnPurchaseFailed(const std::string& id, bool cancelled) override
    {
        calls.push_back(std::string(cancelled ? "cancelled " : "failed ") + id);
    }
    void OnRestoreFailed(int code) override { calls.push_back("restore failed " + std::to_string(code)); }
    void OnRestoreFinished(bool restored) override { calls.push_back(restored ? "restored" : "nothing restored"); }
    void HideBusyOverlay() override { calls.push_back("hide busy"); }
    void ShowMessageAlert(const std::string& title, const std::string& text, const std::string& button) override
    {
        alerts.push_back(title + "/" + text + "/" + button);
    }
    // The format is recorded unexpanded with the code after it, which is why the expected alerts
    // read like "InAppHacking 1005".
    void ShowErrorAlert(const char* format, int code) override
    {
        alerts.push_back(std::string(format) + " " + std::to_string(code));
    }

    // The transaction cases use 16 as a gold pack, 32 as a chest, 64 as a rewarded video and 2 as
    // the ad-free mode. elsewhere.item_9 is left out on purpose of the lookups: it stands for a
    // product the engine does not have, so adding it here would break those checks.
    std::map<std::string, int> categories = {{"bundle.item_14", 16}, {"bundle.item_0", 64}, {"bundle.item_7", 2},
                                             {"bundle.item_40", 32}};
    std::map<std::string, Price> prices;
    std::vector<std::string> calls;
    std::vector<std::string> receipts;
    std::vector<std::string> alerts;
    // The answer OnPurchased gives. With false the transaction has to stay unfinished in the
    // store.
    bool saves = true;
};

class AppStoreControllerTest : public StoreFolderTest
{
protected:
    void SetUp() override
    {
        StoreFolderTest::SetUp();
        auto backend = std::make_unique<FakeStore>();
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. The fixture only borrows the store from here on.
        store = backend.get();
        AppStoreController::SetBackend(std::move(backend));
        AppStoreController::SetDelegate(&processor);
        // Fetched last, so that the backend and the delegate are both in place before a test uses
        // the controller.
        controller = AppStoreController::sharedInstance();
    }
    // Backend, delegate and instance are static and would reach into the next test. The controller
    // goes first, while both are still set; the delegate must be cleared because processor dies
    // with the fixture.
    void TearDown() override
    {
        AppStoreController::dispose();
        AppStoreController::SetDelegate(nullptr);
        AppStoreController::SetBackend(nullptr);
        StoreFolderTest::TearDown();
    }

    // The store's answer: the products it knows, and those it calls invalid.
    void Answer(const std::vector<StoreProductInfo>& products, const std::vector<std::string>& invalid = {})
    {
        // Both calls run straight through to the controller, so a test can check the outcome right
        // after Answer without running a loop. The products come before the notice that the
        // request is over.
        store->observer->ProductsAnswered(products, invalid);
        store->observer->ProductsRequestFinished();
    }
    // One price, currency and locale for all products, so the stored text can be compared with a
    // single FormatPrice result.
    static StoreProductInfo Euro(const std::string& identifier) { return {identifier, 1.99, "EUR", "de_DE"}; }
    void Deliver(const StoreTransaction& transaction) { store->observer->TransactionsUpdated({transaction}); }
    // The transaction identifier is derived from the product: bundle.item_14 gives
    // T-bundle.item_14, the last word of the expected "purchased" call. Two transactions for one
    // product therefore share an identifier.
    static StoreTransaction Transaction(const std::string& product, StoreTransaction::State state, int code = 0,
                                        const std::string& description = "")
    {
        StoreTransaction t;
        t.identifier = "T-" + product;
        t.productIdentifier = product;
        t.state = state;
        t.errorCode = code;
        t.errorDescription = description;
        return t;
    }

    FakeStore* store = nullptr;
    RecordingProcessor processor;
    AppStoreController* controller = nullptr;
};

TEST_F(AppStoreControllerTest, PricesAreFormattedInTheProductsLocaleWithPlainSpaces)
{
    // The euro in German puts a no-break space before the sign: stored as a plain space.
    const std::string euro = AppStoreController::FormatPrice(1.99, "EUR", "de_DE");
    // The bytes are "1,99" (31 2C 39 39), the plain space (20) and the euro sign in UTF-8 (E2 82
    // AC). An unreplaced no-break space would show as C2 A0 in place of 20.
    EXPECT_EQ(Bytes(euro), (std::vector<uint8_t>{0x31, 0x2C, 0x39, 0x39, 0x20, 0xE2, 0x82, 0xAC}));
    EXPECT_EQ(AppStoreController::FormatPrice(4.5, "USD", "en_US"), "$4.50");

    controller->loadProductsInfo();
    ASSERT_EQ(store->requests.size(), 1u);
    // One request carries the identifiers of all the processor's products, not one request for
    // each.
    EXPECT_EQ(store->requests[0].size(), processor.categories.size());
    // Three kinds in one answer: a good product, one that is also listed as invalid, and one the
    // processor has no category for.
    Answer({Euro("bundle.item_14"), Euro("bundle.item_0"), Euro("elsewhere.item_9")}, {"bundle.item_0"});
    ASSERT_EQ(processor.prices.count("bundle.item_14"), 1u);
    const Price& price = processor.prices["bundle.item_14"];
    EXPECT_EQ(price.text, euro);
    EXPECT_FLOAT_EQ(price.price, 1.99f);
    EXPECT_EQ(price.currency, "EUR");
    EXPECT_TRUE(price.available);
    // Listed as invalid: priced, but not available.
    EXPECT_FALSE(processor.prices["bundle.item_0"].available);
    // A product the engine does not know changes nothing.
    EXPECT_EQ(processor.prices.count("elsewhere.item_9"), 0u);
    EXPECT_EQ(processor.calls, std::vector<std::string>{"loaded"});
    // Known products are not asked for again.
    controller->loadProductsInfo();
    // bundle.item_7 and bundle.item_40 were never answered, and still no second request goes out:
    // one finished answer is enough.
    EXPECT_EQ(store->requests.size(), 1u);
}

TEST_F(AppStoreControllerTest, BuyingWaitsForTheProductsAndNeedsAKnownProductAndPayments)
{
    // Nothing has been loaded yet, so this purchase leads neither to a payment nor to a call on
    // the processor.
    controller->addPurchase("bundle.item_14");
    EXPECT_TRUE(store->payments.empty());
    EXPECT_TRUE(processor.calls.empty());

    controller->loadProductsInfo();
    Answer({Euro("bundle.item_14")});
    processor.calls.clear();
    controller->addPurchase("bundle.item_14");
    // Exactly one payment: the early attempt above was not kept and replayed once the products
    // arrived.
    EXPECT_EQ(store->payments, std::vector<std::string>{"bundle.item_14"});
    EXPECT_EQ(processor.calls, std::vector<std::string>{"started"});

    processor.calls.clear();
    // The processor has this product, but the store's answer did not include it. The overlay is
    // hidden again and the player sees the connection text.
    controller->addPurchase("bundle.item_40");
    EXPECT_EQ(processor.calls, std::vector<std::string>{"hide busy"});
    EXPECT_EQ(processor.alerts, std::vector<std::string>{"AlertError/Store_error_connection/OK"});

    processor.calls.clear();
    processor.alerts.clear();
    store->canPay = false;
    controller->addPurchase("bundle.item_14");
    // Still the one payment from before. With payments switched off the overlay is hidden too, but
    // no alert follows.
    EXPECT_EQ(store->payments.size(), 1u);
    EXPECT_EQ(processor.calls, std::vector<std::string>{"hide busy"});
    EXPECT_TRUE(processor.alerts.empty());
}

TEST_F(AppStoreControllerTest, EachTransactionStateReachesTheProcessorAndIsFinishedOnlyWhenSettled)
{
    // saves and noReceipt set up the fakes before the delivery; calls, alerts and finished are
    // what must come out of it. The table relies on this member order.
    struct Case
    {
        const char* name;
        StoreTransaction transaction;
        bool saves;
        bool noReceipt;
        std::vector<std::string> calls;
        std::vector<std::string> alerts;
        bool finished;
    };
    using S = StoreTransaction;
    // Finishing removes a transaction from the store's care, so the rows expect it only when
    // nothing is left to do: delivered and saved, failed, or restored. A paid one that was not
    // saved, had no readable receipt or has an unknown product stays open, as do those still in
    // progress.
    const std::vector<Case> cases = {
        {"a paid gold pack goes to the processor", Transaction("bundle.item_14", S::kPurchased), true, false,
         {"purchased bundle.item_14 T-bundle.item_14"}, {}, true},
        {"one the processor could not save stays open", Transaction("bundle.item_14", S::kPurchased), false, false,
         {"purchased bundle.item_14 T-bundle.item_14"}, {}, false},
        {"a paid chest too", Transaction("bundle.item_40", S::kPurchased), true, false,
         {"purchased bundle.item_40 T-bundle.item_40"}, {}, true},
        {"a paid rewarded video is finished without a call", Transaction("bundle.item_0", S::kPurchased), true, false,
         {}, {}, true},
        {"the ad-free mode", Transaction("bundle.item_7", S::kPurchased), true, false, {"ad-free"}, {}, true},
        {"a receipt that cannot be read alerts and stays open", Transaction("bundle.item_14", S::kPurchased), true,
         true, {}, {"InAppHacking 1005"}, false},
        {"a product nobody has alerts and stays open", Transaction("elsewhere.item_9", S::kPurchased), true, false, {},
         {"InAppHacking 1001"}, false},
        {"cancelled by the player: no alert", Transaction("bundle.item_14", S::kFailed, 2, "Cancelled"), true, false,
         {"cancelled bundle.item_14"}, {}, true},
        {"a store error shows its description", Transaction("bundle.item_14", S::kFailed, 5, "X"), true, false,
         {"failed bundle.item_14"}, {"AlertError/X/OK"}, true},
        {"without a description the connection text", Transaction("bundle.item_14", S::kFailed, 7), true, false,
         {"failed bundle.item_14"}, {"AlertError/Store_error_connection/OK"}, true},
        {"code 0 shows nothing", Transaction("bundle.item_14", S::kFailed, 0), true, false, {"failed bundle.item_14"},
         {}, true},
        {"in progress stays open", Transaction("bundle.item_14", S::kPurchasing), true, false,
         {"purchasing bundle.item_14"}, {}, false},
        {"deferred stays open", Transaction("bundle.item_14", S::kDeferred), true, false, {"deferred bundle.item_14"}, {},
         false},
        {"a restored ad-free purchase", Transaction("bundle.item_7", S::kRestored), true, false, {"ad-free"}, {}, true},
        {"a restored gold pack is only finished", Transaction("bundle.item_14", S::kRestored), true, false, {}, {}, true},
    };
    // All cases share one fixture, so the notes of the previous case are cleared first; otherwise
    // the exact comparisons below would see its calls as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processor.calls.clear();
        processor.alerts.clear();
        processor.receipts.clear();
        processor.saves = c.saves;
        store->finished.clear();
        // 300 bytes become 400 Base64 characters, long enough that an encoder which wraps its
        // lines would put a line break into the result.
        store->receipt = c.noReceipt ? std::vector<unsigned char>() : std::vector<unsigned char>(300, 'r');
        Deliver(c.transaction);
        EXPECT_EQ(processor.calls, c.calls);
        EXPECT_EQ(processor.alerts, c.alerts);
        EXPECT_EQ(store->finished.size(), c.finished ? 1u : 0u);
        // Only cases that reached OnPurchased leave a receipt here; for the others the loop does
        // not run.
        for (const std::string& receipt : processor.receipts) {
            // Base64 of the store's receipt, on one line.
            EXPECT_EQ(receipt.find('\n'), std::string::npos);
            EXPECT_EQ(receipt, Base64Encoding(store->receipt.data(), store->receipt.size(), 0));
        }
    }
}

TEST_F(AppStoreControllerTest, RestoringReportsWhatItRestored)
{
    controller->restore();
    EXPECT_EQ(store->restores, 1);
    // Restored transactions are finished as they come; the end still knows there were some.
    Deliver(Transaction("bundle.item_7", StoreTransaction::kRestored));
    EXPECT_EQ(store->finished.size(), 1u);
    store->observer->RestoreFinished();
    EXPECT_EQ(processor.calls, (std::vector<std::string>{"ad-free", "restored"}));

    processor.calls.clear();
    controller->restore();
    // No transaction arrived in this round, so the purchase restored in the first one must not
    // count again.
    store->observer->RestoreFinished();
    EXPECT_EQ(processor.calls, std::vector<std::string>{"nothing restored"});

    processor.calls.clear();
    controller->restore();
    // Code 0 is shown as having no purchases, while code 3 below adds no alert. Both codes still
    // reach the processor.
    store->observer->RestoreFailed(0);
    EXPECT_EQ(processor.alerts, std::vector<std::string>{"AlertError/Store_error_have_no_purchases/OK"});
    store->observer->RestoreFailed(3);
    EXPECT_EQ(processor.alerts.size(), 1u);
    EXPECT_EQ(processor.calls, (std::vector<std::string>{"restore failed 0", "restore failed 3"}));
}

// Uses no fixture, so no backend is set and the controller has to answer for the absent store
// itself.
TEST(AppStoreControllerWithoutStore, ProductInformationFailsAndNothingIsRestored)
{
    MainLoop* loop = MainLoop::sharedInstance();
    RecordingProcessor processor;
    AppStoreController::SetDelegate(&processor);
    AppStoreController::sharedInstance()->loadProductsInfo();
    AppStoreController::sharedInstance()->restore();
    EXPECT_TRUE(processor.calls.empty());  // the answer comes later, as a store's would
    // One turn of the loop delivers both waiting answers, in the order in which they were asked
    // for.
    loop->RunOnce(0.0);
    EXPECT_EQ(processor.calls, (std::vector<std::string>{"products failed", "restore failed 0"}));
    // The processor is a local variable, so the controller and the static delegate pointer have to
    // let go of it before the test returns.
    AppStoreController::dispose();
    AppStoreController::SetDelegate(nullptr);
    MainLoop::dispose();
}

}  // namespace
