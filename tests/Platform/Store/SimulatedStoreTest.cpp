// The development configuration's store: its answers come later, its queue is on disk before it
// reports, it survives the process, and payments are answered by script or on its sheet.

#include "AppStoreController.h"
#include "DataUtils.h"
#include "KilledSave.h"
#include "SimulatedStore.h"
#include "StoreFixture.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Notes what the store reports, in order.
class Observer : public StoreObserver
{
public:
    // known grows with each answer while invalid is replaced. A product may appear in both, since
    // the store also describes those it calls invalid.
    void ProductsAnswered(const std::vector<StoreProductInfo>& products, const std::vector<std::string>& invalid) override
    {
        for (const StoreProductInfo& product : products)
            known.push_back(product.identifier);
        this->invalid = invalid;
    }
    void ProductsRequestFinished() override { events.push_back("products"); }
    void ProductsRequestFailed() override { events.push_back("products failed"); }
    void TransactionsUpdated(const std::vector<StoreTransaction>& transactions) override
    {
        for (const StoreTransaction& t : transactions) {
            // Indexed by the state's numeric value, so the names must keep the order of
            // StoreTransaction::State. Only a failure adds its code and description, as in "failed
            // 5 X".
            static const char* const kNames[] = {"purchasing", "purchased", "failed", "restored", "deferred"};
            events.push_back(std::string(kNames[t.state]) + (t.state == StoreTransaction::kFailed
                                                                  ? " " + std::to_string(t.errorCode) + " " + t.errorDescription
                                                                  : std::string()));
            seen.push_back(t);
            // Runs after the event has been noted but still inside the store's report, so the hook
            // sees the queue as it is at that very moment.
            if (onTransaction)
                onTransaction(t);
        }
    }
    void RestoreFinished() override { events.push_back("restore finished"); }
    void RestoreFailed(int code) override { events.push_back("restore failed " + std::to_string(code)); }

    std::vector<std::string> known;
    std::vector<std::string> invalid;
    std::vector<std::string> events;
    std::vector<StoreTransaction> seen;
    // Empty unless a test sets it, hence the check before the call.
    std::function<void(const StoreTransaction&)> onTransaction;
};

// Each payment uses up one entry of "payments", and an entry that is a list gives several states
// in turn. bundle.item_15 is described but marked as not valid.
const nlohmann::json kDeveloperFile = {
    {"products",
     {{{"identifier", "bundle.item_14"}, {"price", 1.99}, {"currency", "EUR"}, {"locale", "de_DE"}},
      {{"identifier", "bundle.item_15"}, {"price", 4.99}, {"currency", "EUR"}, {"locale", "de_DE"}, {"valid", false}}}},
    {"payments",
     {"purchased", {"deferred", "purchased"}, {{"failed", 5}, {"description", "X"}}, "cancelled"}},
    {"restore", {{"identifiers", {"bundle.item_14"}}}},
};

class SimulatedStoreTest : public StoreFolderTest
{
protected:
    // Each store opened in one test uses the same state file, so opening another after the first
    // is gone acts like starting the process again. The store keeps a pointer to observer, which
    // outlives it as a member of the fixture.
    std::unique_ptr<SimulatedStore> Open(const nlohmann::json& file = kDeveloperFile)
    {
        auto store = std::make_unique<SimulatedStore>(file, Path(SimulatedStore::kStateFile));
        store->SetObserver(&observer);
        return store;
    }
    // Reads the file and not the store's memory, so a check through it proves what is on disk.
    // Parsing throws if the file holds no valid JSON.
    nlohmann::json Queue() const { return nlohmann::json::parse(ReadText(Path(SimulatedStore::kStateFile))); }
    std::string QueuedState(size_t index = 0) const { return Queue()["transactions"][index]["state"]; }

    Observer observer;
};

TEST_F(SimulatedStoreTest, ProductsAreAnsweredLaterFromTheDeveloperFile)
{
    auto store = Open();
    // One product that is for sale, one marked as not valid and one the developer file does not
    // have. The last two both come back as invalid, but only the second is also described.
    store->RequestProducts({"bundle.item_14", "bundle.item_15", "bundle.item_99"});
    EXPECT_TRUE(observer.events.empty());
    Advance(0.2);
    EXPECT_EQ(observer.known, (std::vector<std::string>{"bundle.item_14", "bundle.item_15"}));
    EXPECT_EQ(observer.invalid, (std::vector<std::string>{"bundle.item_15", "bundle.item_99"}));
    EXPECT_EQ(observer.events, std::vector<std::string>{"products"});
}

TEST_F(SimulatedStoreTest, ScriptedPaymentsAreQueuedOnDiskBeforeEachReport)
{
    auto store = Open();
    std::vector<std::string> queuedWhenTold;
    // Reads the file from inside the report. If the store told its observer before saving, the
    // older state would be noted here.
    observer.onTransaction = [&](const StoreTransaction&) { queuedWhenTold.push_back(QueuedState()); };
    store->AddPayment("bundle.item_14");
    ASSERT_EQ(store->GetQueue().size(), 1u);
    // The loop has not run since AddPayment, so the entry was written within that call.
    EXPECT_EQ(QueuedState(), "purchasing");
    struct stat info{};
    ASSERT_EQ(stat(Path(SimulatedStore::kStateFile).c_str(), &info), 0);
    // Only the owner may read and write the file. The mask cuts off the bits that hold the file
    // type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Advance(1.0);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"purchasing", "purchased"}));
    EXPECT_EQ(queuedWhenTold, (std::vector<std::string>{"purchasing", "purchased"}));

    // The receipt: a JSON record marked simulated that names the open paid transaction.
    const std::vector<unsigned char> receipt = store->ReadReceipt();
    const nlohmann::json record = nlohmann::json::parse(receipt.begin(), receipt.end());
    EXPECT_EQ(record["simulated"], true);
    ASSERT_EQ(record["in_app"].size(), 1u);
    EXPECT_EQ(record["in_app"][0]["transaction_id"], observer.seen.back().identifier);
    EXPECT_EQ(record["in_app"][0]["product_id"], "bundle.item_14");

    store->FinishTransaction(observer.seen.back().identifier);
    // Finishing takes the entry out of the file at once, without waiting for the loop.
    EXPECT_TRUE(Queue()["transactions"].empty());

    // The script's next entries, one per payment.
    observer.events.clear();
    for (int i = 0; i < 3; ++i)
        store->AddPayment("bundle.item_14");
    Advance(2.0);
    // The first payment used the script's first entry, so these three take the remaining ones. All
    // report "purchasing", then each its next state, and the approval of the deferred one comes
    // last.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"purchasing", "purchasing", "purchasing", "deferred", "failed 5 X",
                                                         "failed 2 Cancelled", "purchased"}));
    // Transaction ids never repeat.
    EXPECT_NE(store->GetQueue()[0].transaction.identifier, store->GetQueue()[1].transaction.identifier);
}

TEST_F(SimulatedStoreTest, AnOpenTransactionIsDeliveredAgainToTheNextObserverAndGoesOn)
{
    std::string id;
    {
        auto store = Open();
        store->AddPayment("bundle.item_14");  // purchased
        Advance(1.0);
        store->AddPayment("bundle.item_14");  // deferred, then purchased
        // Long enough to be deferred but too short for the approval; the assertion below makes
        // sure of that before the store goes away.
        Advance(0.35);
        ASSERT_EQ(observer.events.back(), "deferred");
        // Index 1, because the first payment was never finished and still holds index 0.
        id = store->GetQueue()[1].transaction.identifier;
    }
    // A new process: the paid one comes again, the deferred one again and then its approval.
    observer = Observer();
    // The earlier store left its scope with both transactions open, so this one knows of them only
    // through the state file.
    auto store = Open();
    EXPECT_TRUE(observer.events.empty());
    Advance(1.0);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"purchased", "deferred", "purchased"}));
    // The approval belongs to the transaction from before the restart, under the same identifier,
    // and not to a new one.
    EXPECT_EQ(observer.seen.back().identifier, id);
}

TEST_F(SimulatedStoreTest, WithoutAScriptThePaymentWaitsForTheSheet)
{
    // Only the products are given. Without "payments" there is no script, and the player's answer
    // on the sheet decides.
    auto store = Open({{"products", kDeveloperFile["products"]}});
    store->AddPayment("bundle.item_14");
    Advance(0.2);
    ASSERT_EQ(observer.events, std::vector<std::string>{"purchasing"});
    ASSERT_TRUE(store->GetSheet().IsShown());
    ASSERT_EQ(PlatformOverlay::Top(), &store->GetSheet());
    Advance(5.0);
    EXPECT_EQ(observer.events.size(), 1u);  // nobody answered

    // Pressing and releasing "Buy" on the painted sheet (the buttons are where they were painted).
    ASSERT_NE(PlatformOverlay::ComposeTop(1334, 750, 750.0f / 320.0f), nullptr);
    const PlatformOverlay::Button* buy = nullptr;
    for (const PlatformOverlay::Button& button : store->GetSheet().GetButtons())
        if (button.caption == SimulatedPurchaseSheet::kBuy)
            buy = &button;
    ASSERT_NE(buy, nullptr);
    // The middle of the button, in the same pixels as the size passed to ComposeTop.
    const float x = buy->x + buy->width / 2, y = buy->y + buy->height / 2;
    PlatformOverlay::Touch(0, x, y);
    PlatformOverlay::Touch(2, x, y);
    EXPECT_FALSE(store->GetSheet().IsShown());
    // Releasing the button already writes the new state to disk; the observer hears of it only
    // once the loop runs.
    EXPECT_EQ(QueuedState(), "purchased");
    Advance(0.2);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"purchasing", "purchased"}));

    // "Cancel" is the player's cancel; a press that slides off a button answers nothing.
    store->AddPayment("bundle.item_14");
    Advance(0.2);
    ASSERT_TRUE(store->GetSheet().IsShown());
    PlatformOverlay::ComposeTop(1334, 750, 750.0f / 320.0f);
    // Copied by value, since it is used for several touches while the sheet may change. The next
    // line checks that the first button really is the cancel button.
    const PlatformOverlay::Button cancel = store->GetSheet().GetButtons()[0];
    ASSERT_EQ(cancel.caption, SimulatedPurchaseSheet::kCancel);
    PlatformOverlay::Touch(0, cancel.x + 2, cancel.y + 2);
    // The release lands far outside the button, so the press does not count and the sheet stays
    // open.
    PlatformOverlay::Touch(2, 5, 5);
    EXPECT_TRUE(store->GetSheet().IsShown());
    PlatformOverlay::Touch(0, cancel.x + 2, cancel.y + 2);
    PlatformOverlay::Touch(2, cancel.x + 2, cancel.y + 2);
    Advance(0.2);
    EXPECT_EQ(observer.events.back(), "failed 2 Cancelled");
}

TEST_F(SimulatedStoreTest, ADamagedQueueIsMovedAsideAndLogged)
{
    const std::string path = Path(SimulatedStore::kStateFile);
    // Three kinds of damage: JSON that breaks off, forty opening brackets that are never closed,
    // and valid JSON that is a list where an object belongs.
    for (const std::string& damage : {std::string("{\"transactions\": [ {\"id\": "), std::string(40, '['),
                                      std::string("[1, 2, 3]")}) {
        SCOPED_TRACE(damage);
        _QNLog::Instance().Clear();
        // The file from the previous round would otherwise satisfy the check below even if nothing
        // was moved this time.
        std::filesystem::remove(path + ".damaged");
        { std::ofstream(path) << damage; }
        auto store = Open();
        EXPECT_TRUE(store->GetQueue().empty());
        EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(_QNLog::Instance().Contains("is damaged")) << _QNLog::Instance().Dump();
    }
    // What killed saves of the queue left goes at its next load.
    PlantTemporaries(path);
    // The store is dropped at once, as loading the queue is all that is needed to clear the
    // leftovers.
    Open();
    EXPECT_EQ(TemporariesOf(path), std::vector<std::string>{});
    // Entries that make no sense are skipped, the good ones kept.
    { std::ofstream(path) << R"({"transactions": [{"id": "A", "product": "bundle.item_14", "state": "purchased"},
                                  {"id": "", "product": "p", "state": "purchased"}, 7,
                                  {"id": "B", "product": "bundle.item_14", "state": "flying"}]})"; }
    auto store = Open();
    // Of the four entries one remains. The others have an empty id, are a number instead of an
    // object, or name a state that does not exist.
    ASSERT_EQ(store->GetQueue().size(), 1u);
    EXPECT_EQ(store->GetQueue()[0].transaction.identifier, "A");
}

TEST_F(SimulatedStoreTest, RestoringBringsTheRestorableProductsOrTheScriptedError)
{
    auto store = Open();
    store->RestoreCompletedTransactions();
    Advance(0.2);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"restored", "restore finished"}));
    observer.events.clear();
    // Uses a state file of its own, so it does not pick up the restored transaction the first
    // store still has open.
    auto failing = std::make_unique<SimulatedStore>(nlohmann::json{{"restore", {{"error", 4}}}}, Path("other.json"));
    failing->SetObserver(&observer);
    failing->RestoreCompletedTransactions();
    Advance(0.2);
    EXPECT_EQ(observer.events, std::vector<std::string>{"restore failed 4"});
}

}  // namespace
