// A gold purchase between the game server, the store and the purchase records, byte by byte; the
// purchases kept in the secret store; and the answers that must neither lose nor double a payment.

#include "PurchaseFixture.h"

#include "QNFormat.h"
#include "QNLog.h"

#include <sys/stat.h>

#include <fstream>

namespace {

using Purchase = PurchaseTest;

struct Report
{
    int32_t record;
    int state;
    std::string receipt;
    std::string transaction;
};

std::vector<Report> ReadReport(const Bytes& frame)
{
    FrameReader read(frame, true);
    std::vector<Report> report;
    if (read.Type() != 90 || read.Bool())
        return report;
    for (int32_t n = read.Int(); n > 0; --n) {
        Report entry;
        entry.record = read.Int();
        entry.state = read.Byte();
        if (read.Bool())
            entry.receipt = read.String();
        entry.transaction = read.String();
        report.push_back(entry);
    }
    return report;
}

TEST_F(Purchase, AGoldPurchaseRunsFromTheAnnouncementToTheAcknowledgedRecord)
{
    SignIn();
    LoadPrices();
    Processor().AnnouncePurchase(Pack());
    const Bytes announce = NextOf(90);
    EXPECT_EQ(announce, (Bytes{0x5A, 0, 0, 0, 0x12, 0, 0, 0, uint8_t(Sequence(announce)), 0, 0, 0, 0x01, 0x04, 0, 0, 0, 0}));

    // Accepted: a record in state 0, and since no store data came yet, the client asks for it.
    Accept(77, kPack);
    ASSERT_NE(Record(77), nullptr);
    EXPECT_EQ(Record(77)->state, _QNTransaction::kApproved);
    EXPECT_EQ(Processor().GetPendingProduct(), Pack());
    const Bytes request = NextOf(97);
    EXPECT_EQ(request, (Bytes{0x61, 0, 0, 0, 0x0C, 0, 0, 0, uint8_t(Sequence(request)), 0, 0, 0}));
    EXPECT_NE(manager->GetBusyOverlay(), nullptr);
    server->SendFrame(98, ++serverSequence,
                      RecordBody().Byte(1).Nested(kPack, RecordBody().String(" ").String("Big").String("").Long(0).Int(0)));
    Settle();
    EXPECT_EQ(Processor().GetPendingProduct(), nullptr);

    // The store takes the payment: in progress (state 3), then paid (state 1), each reported.
    Advance(0.15);
    const std::vector<Report> paying = ReadReport(NextOf(90));
    ASSERT_EQ(paying.size(), 1u);
    EXPECT_EQ(paying[0].record, 77);
    EXPECT_EQ(paying[0].state, 3);
    EXPECT_EQ(paying[0].receipt, "");
    Advance(0.3);
    const std::vector<Report> paid = ReadReport(NextOf(90));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].state, 1);
    // The receipt: Base64 of the simulated store's record naming this transaction.
    const auto decoded = DataWithBase64EncodedString(paid[0].receipt.c_str());
    ASSERT_TRUE(decoded);
    const nlohmann::json receipt = nlohmann::json::parse(decoded->begin(), decoded->end());
    EXPECT_EQ(receipt["simulated"], true);
    EXPECT_EQ(receipt["in_app"][0]["transaction_id"], paid[0].transaction);
    EXPECT_EQ(receipt["in_app"][0]["product_id"], kPackIdentifier);
    EXPECT_EQ(Record(77)->storeId, paid[0].transaction);
    EXPECT_EQ(storeEvents.posted.back(), "completed");
    EXPECT_EQ(storeEvents.products.back(), Pack());
    // Saved, the store's transaction is finished.
    EXPECT_TRUE(simulated->GetQueue().empty());
    EXPECT_EQ(manager->GetBusyOverlay(), nullptr);

    Acknowledge(77);
    EXPECT_TRUE(Record(77)->done);
    _QNServerManager reloaded(nullptr, &purchaseServices);
    reloaded.Load();
    EXPECT_TRUE(reloaded.GetTransactions().empty());
    // Neither the receipt nor the transaction id reaches the log.
    EXPECT_FALSE(_QNLog::Instance().Contains(paid[0].transaction.c_str()));
    EXPECT_FALSE(_QNLog::Instance().Contains(paid[0].receipt.substr(0, 16).c_str()));
}

TEST_F(Purchase, APaymentWithoutARecordIsKeptAnnouncedAndCompletedByItsAcceptance)
{
    SignIn();
    EXPECT_TRUE(Processor().OnPurchased(Pack(), "RECEIPT", "T1"));
    EXPECT_EQ(Secret("transaction_T1").value_or(""), "4$T1$RECEIPT");
    EXPECT_EQ(Secret("transaction_list").value_or(""), "transaction_T1");
    EXPECT_EQ(Body(NextOf(90)), (Bytes{0x01, 0x04, 0, 0, 0, 0}));
    EXPECT_TRUE(storeEvents.posted.empty());

    server->SendFrame(91, ++serverSequence, RecordBody().Raw({0x01, 0x01, 0x37, 0x00, 0x00, 0x00, 0x04}));
    Settle();
    const _QNTransaction* record = Record(55);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, _QNTransaction::kPaid);
    EXPECT_EQ(record->receipt, "RECEIPT");
    EXPECT_EQ(record->storeId, "T1");
    EXPECT_FALSE(Secret("transaction_T1"));
    EXPECT_FALSE(Secret("transaction_list"));
    EXPECT_EQ(storeEvents.posted, (std::vector<std::string>{"changed", "completed"}));
    const std::vector<Report> report = ReadReport(NextOf(90));
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].receipt, "RECEIPT");
}

TEST_F(Purchase, KeptPurchasesCountOnlyInThreePartsAndOnlyForThePlayerTheyWerePaidUnder)
{
    SignIn(4242);
    ASSERT_TRUE(Processor().KeepPurchase(kPack, "T7", "R7"));
    SetSecret("transaction_X", "x$y");
    SetSecret("transaction_Y", "4$T8$R8$extra");
    SetSecret("transaction_list", "transaction_X$transaction_Y$transaction_gone$transaction_T7");
    const auto kept = Processor().FindKeptPurchase(kPack);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->transactionId, "T7");
    EXPECT_EQ(kept->receipt, "R7");
    EXPECT_FALSE(Processor().FindKeptPurchase(3));
    // A kept purchase that is not there changes nothing when forgotten.
    Processor().ForgetKeptPurchase("T99");
    EXPECT_EQ(Secret("transaction_list").value_or(""), "transaction_X$transaction_Y$transaction_gone$transaction_T7");

    // Another player signs in: the purchase is not offered under that account.
    SignInAgain(5151);
    EXPECT_FALSE(Processor().FindKeptPurchase(kPack));
    EXPECT_TRUE(NoneOf(90, 100));
    // Its own player gets it announced again at the sign-in.
    SignInAgain(4242);
    EXPECT_EQ(Body(NextOf(90)), (Bytes{0x01, 0x04, 0, 0, 0, 0}));
    Accept(60, kPack);
    ASSERT_NE(Record(60), nullptr);
    EXPECT_EQ(Record(60)->storeId, "T7");
    EXPECT_FALSE(Secret("transaction_T7"));
}

TEST_F(Purchase, AcceptancesAnswerThisRunsAnnouncementsInOrder)
{
    SignIn();
    LoadPrices();
    StoreData();
    // A kept purchase of the same product waits while the player buys another.
    ASSERT_TRUE(Processor().KeepPurchase(kPack, "T5", "R5"));
    Processor().AnnouncePurchase(Pack());
    NextOf(90);
    Accept(81, kPack);
    // The player's acceptance starts the payment; the kept purchase stays kept.
    EXPECT_EQ(simulated->GetQueue().size(), 1u);
    EXPECT_TRUE(Secret("transaction_T5"));
    EXPECT_EQ(Record(81)->state, _QNTransaction::kApproved);

    // An acceptance nothing waits for only adds its record.
    _QNLog::Instance().Clear();
    Accept(82, 2);
    ASSERT_NE(Record(82), nullptr);
    EXPECT_EQ(Record(82)->state, _QNTransaction::kApproved);
    EXPECT_TRUE(_QNLog::Instance().Contains("nothing waits for"));
    EXPECT_EQ(simulated->GetQueue().size(), 1u);
    Accept(83, 255);
    EXPECT_NE(Record(83), nullptr);
    EXPECT_EQ(simulated->GetQueue().size(), 1u);

    // A cut answer and an acknowledgement of a record nobody has change nothing.
    const size_t records = g_QNServerManager->GetTransactions().size();
    server->SendFrame(91, ++serverSequence, RecordBody().Bool(true).Bool(true));
    Acknowledge(999);
    Settle();
    EXPECT_EQ(g_QNServerManager->GetTransactions().size(), records);
    EXPECT_TRUE(client->_session != nullptr);
}

TEST_F(Purchase, APaymentARecordAlreadyCarriesChangesNothing)
{
    SignIn();
    g_QNServerManager->AddTransaction(kPack, 90, "R9", "T9", _QNTransaction::kPaid);
    g_QNServerManager->AddTransaction(kPack, 91, nullptr, nullptr, _QNTransaction::kApproved);
    EXPECT_TRUE(Processor().OnPurchased(Pack(), "R9", "T9"));
    EXPECT_EQ(Record(91)->state, _QNTransaction::kApproved);
    EXPECT_FALSE(Secret("transaction_T9"));
    EXPECT_TRUE(NoneOf(90, 100));
}

TEST_F(Purchase, APurchaseThatCannotBeSavedStaysWithTheStore)
{
    SignIn();
    // The secret store cannot be written: nothing is announced.
    setenv("VELMORA_KEYCHAIN_DIR", (folder + "/transactions.bin/keys").c_str(), 1);
    { std::ofstream(folder + "/transactions.bin") << "x"; }
    KeychainWrapper::Reset();
    EXPECT_FALSE(Processor().OnPurchased(Pack(), "R", "T2"));
    EXPECT_TRUE(NoneOf(90, 100));

    // The records cannot be saved either: a paid record in memory, the store's transaction open.
    std::filesystem::remove(folder + "/transactions.bin");
    std::filesystem::create_directory(folder + "/transactions.bin");
    LoadPrices();
    StoreData();
    Processor().AnnouncePurchase(Pack());
    Accept(70, kPack);
    Advance(0.5);
    ASSERT_NE(Record(70), nullptr);
    EXPECT_EQ(Record(70)->state, _QNTransaction::kPaid);
    ASSERT_EQ(simulated->GetQueue().size(), 1u);
    EXPECT_EQ(simulated->GetQueue()[0].transaction.state, StoreTransaction::kPurchased);
}

TEST_F(Purchase, TheStoresOtherAnswersDeferralsSilenceAndRefusal)
{
    SignIn();
    g_QNServerManager->AddTransaction(kPack, 30, nullptr, nullptr, _QNTransaction::kPaying);
    Processor().OnPurchaseDeferred(Pack());
    Processor().OnPurchaseDeferred(Pack());
    EXPECT_EQ(Alerts(), std::vector<std::string>{"AlertAttention / DeferredPurchase / OK"});
    EXPECT_EQ(Record(30)->state, _QNTransaction::kDeferred);
    manager->ClearAlerts();

    // Paid while the record waits for approval: kept, announced, completed by the acceptance.
    EXPECT_TRUE(Processor().OnPurchased(Pack(), "R", "T3"));
    EXPECT_TRUE(Secret("transaction_T3"));

    // Refused: the toast, no record.
    Processor().AnnouncePurchase(Pack());
    NextOf(90);
    const size_t records = g_QNServerManager->GetTransactions().size();
    Accept(31, kPack, false);
    EXPECT_EQ(g_QNServerManager->GetTransactions().size(), records);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"ShopIsUnavailable"});

    // A failed payment in progress, and a cancelled one.
    g_QNServerManager->AddTransaction(kPack, 32, nullptr, nullptr, _QNTransaction::kPaying);
    Processor().OnPurchaseFailed(Pack(), true);
    EXPECT_EQ(Record(32)->state, _QNTransaction::kFailed);
    EXPECT_EQ(storeEvents.posted.back(), "cancelled");

    // Errors of the processor go through the checked format of "InAppHacking": a text that takes
    // other values than the code is shown as it stands.
    static std::string format;
    SetTextLookup([](const char* key) -> const char* {
        return std::string(key) == "InAppHacking" ? format.c_str() : nullptr;
    });
    format = "Purchase error %d";
    Processor().OnPurchased(nullptr, "R", "T4");
    format = "Purchase error %s%n";
    Processor().OnPurchased(Pack(), "", "T4");
    SetTextLookup(nullptr);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"AlertError / Purchase error 1004 / OK",
                                                  "AlertError / Purchase error %s%n / OK"}));
    manager->ClearAlerts();

    // Silence: the purchase overlay gives up after 60 s (the server is silent too by then).
    Processor().OnPurchaseStarted();
    Advance(59.0);
    EXPECT_TRUE(Alerts().empty());
    Advance(1.5);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"AlertError / TooLongGoldPurchase / OK"});
}

TEST_F(Purchase, AHostileSecretStoreIsReadWithinBounds)
{
    SignIn();
    std::string list;
    for (int i = 0; i < 10000; ++i)
        list += "transaction_F" + std::to_string(i) + "$";
    SetSecret("transaction_list", list + "transaction_T6");
    SetSecret("transaction_F9999", "4$F9999");
    SetSecret("transaction_F9998", "4$F9998$R$more");
    SetSecret("transaction_T6", "4$T6$R6");
    _QNLog::Instance().Clear();
    const auto kept = Processor().FindKeptPurchase(kPack);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->transactionId, "T6");
    EXPECT_TRUE(_QNLog::Instance().Contains("only the newest 64"));
    // Keeping another heals the list to its newest entries.
    ASSERT_TRUE(Processor().KeepPurchase(3, "T10", "R10"));
    EXPECT_EQ(SplitString(Secret("transaction_list")->c_str(), "$").size(), _QNStoreProcessor::kMaxKeptPurchases);

    // A receipt of 1 MiB: neither kept (the store would outgrow what it reads back) nor recorded.
    const std::string huge(1 << 20, 'A');
    EXPECT_FALSE(Processor().KeepPurchase(kPack, "TBIG", huge.c_str()));
    EXPECT_FALSE(Processor().OnPurchased(Pack(), huge.c_str(), "TBIG"));
    EXPECT_FALSE(Secret("transaction_TBIG"));
    EXPECT_EQ(LoadDeviceId().value_or(""), kDeviceId);  // the rest of the store is whole
    EXPECT_TRUE(NoneOf(90, 100));
}

}  // namespace
