// The product table and the server's store data (packets 97/98): which products a shop tab lists,
// sale windows and their twins, and store data from a hostile server.

#include "FakeGameServer.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNInviteFriendProduct.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNRewardVideoProduct.h"
#include "QNRouletteProduct.h"
#include "QNStoreProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

// SetUp puts the virtual clock at this second, so sale windows written as offsets from it have
// exact edges.
constexpr int64_t kNow = 1700000000;

// One record of the store data: the server product id and the fields every product has.
RecordBody Record(const std::string& title = "Title", const std::string& description = "Description",
                  int64_t saleStart = 0, int32_t saleDuration = 0)
{
    // The order of these writes is the order in which the fields are read. Products with more
    // fields chain their own behind the sale duration, as the reward video does with Int, Int,
    // Long. The numeric id is not written here: StoreData hands it to Nested.
    return RecordBody().String(" ").String(title).String(description).Long(saleStart).Int(saleDuration);
}

_QNNetworkPacket* Packet(const Bytes& body)
{
    // The packet is built from framed bytes, so the body gets its header first.
    const Bytes frame = MakeFrame(98, 0, body);
    return new _QNNetworkPacket(frame.data(), frame.size());
}

struct Counter
{
    void On(void*) { ++count; }
    int count = 0;
};

class StoreProducts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatformEnableVirtualClock(kNow);
        g_QNEventBus = new _QNEventBus();
        // Subscribed before the processor is made, so a change raised by its construction would be
        // counted too. The test that expects 4 changes for four packets relies on there being
        // none.
        g_QNEventBus->Subscribe(kEventStoreProductsChanged, new _QNDefaultCallback<Counter>(&changes, &Counter::On));
        processor = std::make_unique<_QNStoreProcessor>();
        _QNLog::Instance().Clear();
    }
    void TearDown() override
    {
        // The processor goes before the bus, so that its destructor still finds the global bus
        // alive.
        processor.reset();
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        PlatformDisableVirtualClock();
    }

    // The store knows every product: their prices came.
    void PricesCame()
    {
        // Availability and server data are separate conditions for a gold pack. Setting the flag
        // by hand fulfils the first, which leaves the packets of a test to decide the rest.
        for (int i = 0; i < processor->GetProductCount(); ++i)
            processor->GetProduct(i)->_available = true;
    }
    void StoreData(const std::vector<std::pair<int32_t, RecordBody>>& records)
    {
        RecordBody body;
        // The count is a single byte and must match the records that follow. The hostile test
        // builds its bodies by hand to break this rule.
        body.Byte(int(records.size()));
        for (const auto& [id, record] : records)
            body.Nested(id, record);
        processor->OnStoreData(Packet(body.GetBytes()));
    }
    // Store data for every gold pack; the twins (ids 6 to 10) in the given window.
    void GoldData(int64_t twinStart, int32_t twinDuration, const std::vector<int32_t>& twins = {6, 7, 8, 9, 10})
    {
        // A pack and its sale twin are 6 apart in server ids: item 18 is id 4 and its twin, item
        // 38, is id 10. A twin left out of the list gets no record in this packet at all, which is
        // not the same as a record with a closed window.
        std::vector<std::pair<int32_t, RecordBody>> records;
        for (int32_t id = 0; id <= 4; ++id)
            records.emplace_back(id, Record());
        for (int32_t id : twins)
            records.emplace_back(id, Record("Sale", "", twinStart, twinDuration));
        StoreData(records);
    }
    std::vector<int32_t> Items(int32_t mask) const
    {
        std::vector<int32_t> items;
        // The order of GetProducts is kept, so comparing the result checks the order in the tab as
        // well as its contents.
        for (const _QNStoreProduct* product : processor->GetProducts(mask))
            items.push_back(product->_item);
        return items;
    }

    Counter changes;
    std::unique_ptr<_QNStoreProcessor> processor;
};

TEST_F(StoreProducts, TheTableHasItsOrderClassesAndStoreIdentifiers)
{
    std::vector<int32_t> items;
    for (int i = 0; i < processor->GetProductCount(); ++i)
        items.push_back(processor->GetProduct(i)->_item);
    // The tabs list their products in this order, so moving an entry here also changes what the
    // later tests expect of Items.
    EXPECT_EQ(items, (std::vector<int32_t>{18, 17, 16, 15, 14, 38, 37, 36, 35, 34, 0, 1, 2}));
    EXPECT_EQ(processor->GetProduct(-1), nullptr);
    // The table has 13 entries, 0 to 12; this index and -1 are the nearest ones outside it.
    EXPECT_EQ(processor->GetProduct(13), nullptr);
    _QNStoreProduct* pack = processor->FindProductByItem(14);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->_identifier, "com.orvane.vlm.item_14");
    EXPECT_EQ(pack->_serverId, 0);
    EXPECT_EQ(processor->FindProductByIdentifier("com.orvane.vlm.item_14"), pack);
    EXPECT_EQ(processor->FindProductByIdentifier(nullptr), nullptr);
    EXPECT_EQ(processor->FindProductById(12), processor->FindProductByItem(0));
    // The three casts check the concrete classes of ids 12 to 14.
    // StoreDataFillsTheProductsAndTheFreeOffers uses static_cast on the same ids and depends on
    // this.
    EXPECT_NE(dynamic_cast<_QNRewardVideoProduct*>(processor->FindProductById(12)), nullptr);
    EXPECT_NE(dynamic_cast<_QNRouletteProduct*>(processor->FindProductById(13)), nullptr);
    EXPECT_NE(dynamic_cast<_QNInviteFriendProduct*>(processor->FindProductById(14)), nullptr);
    // The twin link is readable from both sides: 38 names 18, and 14 names 34. A product without a
    // twin answers -1.
    EXPECT_EQ(processor->FindProductByItem(38)->GetSaleTwinItem(), 18);
    EXPECT_EQ(pack->GetSaleTwinItem(), 34);
    EXPECT_EQ(processor->FindProductByItem(0)->GetSaleTwinItem(), -1);
    // Nothing is purchasable before the store and the server have answered.
    EXPECT_TRUE(processor->GetProducts(0xFFFF).empty());
}

TEST_F(StoreProducts, EmptyStoreDataEmptiesEveryTab)
{
    PricesCame();
    GoldData(0, 0, {});
    EXPECT_EQ(Items(16), (std::vector<int32_t>{18, 17, 16, 15, 14}));
    // Each packet replaces the whole offer instead of adding to it, so a product missing from the
    // newest one leaves its tab.
    StoreData({{12, Record()}, {13, Record()}, {14, Record()}});
    EXPECT_EQ(Items(16), std::vector<int32_t>{});  // the last packet carried no gold pack
    StoreData({{12, Record()}, {13, Record()}, {14, Record()}});
    EXPECT_EQ(Items(704), (std::vector<int32_t>{0, 1, 2}));
    StoreData({});
    EXPECT_TRUE(Items(16).empty());
    EXPECT_TRUE(Items(704).empty());
    EXPECT_TRUE(Items(290).empty());
    // A packet with no records still counts as loaded: the flag tells that the server has
    // answered, not that it offers something.
    EXPECT_TRUE(processor->IsStoreDataLoaded());
    EXPECT_EQ(changes.count, 4);  // one change per packet
    processor->ResetServerData();
    EXPECT_FALSE(processor->IsStoreDataLoaded());
}

TEST_F(StoreProducts, SaleWindowsAndTheirTwins)
{
    struct Window
    {
        const char* name;
        int64_t start;
        int32_t duration;
        bool purchasable;
    };
    // A window is open from its start up to, but not including, start + duration: kNow - 100 with
    // 100 seconds ends at kNow and is already closed. In the last two rows that sum would exceed
    // the largest int64_t, so it can't simply be computed; both starts lie far ahead and must read
    // as not begun.
    const std::vector<Window> windows = {
        {"no start: no window", 0, 100, true},
        {"no duration: no window", kNow + 500, 0, true},
        {"a negative start: no window", -5, 100, true},
        {"begins now", kNow, 100, true},
        {"not begun", kNow + 1, 100, false},
        {"ends now", kNow - 100, 100, false},
        {"ended", kNow - 200, 100, false},
        {"open", kNow - 50, 100, true},
        {"a start near the largest Long", INT64_MAX - 10, INT32_MAX, false},
        {"a start of the largest Long", INT64_MAX, INT32_MAX, false},
    };
    PricesCame();
    // Store data updates the products in place, so this pointer stays good for every packet of the
    // loop.
    _QNStoreProduct* twin = processor->FindProductByItem(38);
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        GoldData(w.start, w.duration, {10});
        EXPECT_EQ(twin->IsPurchasable(), w.purchasable);
        // The regular pack stands in for its twin outside the window.
        const std::vector<int32_t> tab = Items(16);
        // Exactly one of the pair is listed, never both and never neither.
        EXPECT_EQ(std::count(tab.begin(), tab.end(), 18), w.purchasable ? 0 : 1);
        EXPECT_EQ(std::count(tab.begin(), tab.end(), 38), w.purchasable ? 1 : 0);
    }
    GoldData(kNow - 10, 3600);
    EXPECT_EQ(Items(16), (std::vector<int32_t>{38, 37, 36, 35, 34}));
    GoldData(kNow - 10, 3600, {10, 8});
    // A twin does not take over the slot of its regular pack. Ids 10 and 8 are items 38 and 36, so
    // 18 and 16 drop out, and what remains follows the table: regular packs first, then twins.
    EXPECT_EQ(Items(16), (std::vector<int32_t>{17, 15, 14, 38, 36}));
    // The window began 10 seconds ago and has 3590 left, so 3600 more pass its end. No new packet
    // arrives: the window is judged whenever the list is asked for.
    PlatformAdvanceVirtualClock(3600.0);
    EXPECT_EQ(Items(16), (std::vector<int32_t>{18, 17, 16, 15, 14}));
}

// The table holds no ad-free product (the options start ad-free): one made here keeps the path
// honest for a store that restores such a purchase.
TEST_F(StoreProducts, TheAdFreeModeIsGrantedOnceAndHidesItsProduct)
{
    struct Completed
    {
        void On(void* product)
        {
            products.push_back(product);
            // Noting the number of changes at the moment of completion shows the order of two
            // events that have separate subscribers.
            changesBefore.push_back(changes->count);
        }
        const Counter* changes = nullptr;
        std::vector<void*> products;
        std::vector<int> changesBefore;
    } completed{&changes, {}, {}};
    // The callback points at a local, so no purchase may complete after the test body has
    // returned.
    g_QNEventBus->Subscribe(kEventPurchaseCompleted, new _QNDefaultCallback<Completed>(&completed, &Completed::On));
    g_QNConfig = new _QNConfig();
    g_QNConfig->_adFree = false;

    _QNStoreProduct* noAds = processor->CreateProduct(7, kProductAdFree, -1);
    EXPECT_EQ(noAds->_titleKey, "NOADS");
    noAds->_available = true;
    EXPECT_EQ(Items(kProductAdFree), std::vector<int32_t>{7});  // no store data needed

    processor->OnAdFreePurchased();
    EXPECT_TRUE(g_QNConfig->_adFree);
    EXPECT_EQ(completed.products, std::vector<void*>{noAds});
    EXPECT_EQ(completed.changesBefore, std::vector<int>{1});  // event 2 first, then 4
    EXPECT_TRUE(Items(kProductAdFree).empty());

    processor->OnAdFreePurchased();  // already granted: nothing more
    EXPECT_EQ(completed.products.size(), 1u);
    EXPECT_EQ(changes.count, 1);
    // TearDown does not know this object. The checks above are EXPECTs, which do not leave the
    // test on failure, so the cleanup is still reached.
    delete g_QNConfig;
    g_QNConfig = nullptr;
}

TEST_F(StoreProducts, StoreDataFillsTheProductsAndTheFreeOffers)
{
    PricesCame();
    // The flags set by PricesCame are taken back for two free offers. If they are true again
    // below, the store data alone has made them available, without any price.
    processor->FindProductByItem(0)->_available = false;
    processor->FindProductByItem(1)->_available = false;
    RecordBody roulette = Record();
    roulette.Long(99).Byte(2).Int(11).Int(22).Int(33).Byte(1).Byte(2).Byte(3).Byte(4).Byte(5);
    // The nested part holds three extra bytes, the sector count 2, then for each sector a byte,
    // the amount as an Int and two more bytes. The second sector is therefore 4, 900, 5, 6.
    roulette.Nested(0, RecordBody().Byte(7).Byte(8).Byte(9).Byte(2).Byte(1).Int(500).Byte(2).Byte(3).Byte(4).Int(900).Byte(5).Byte(6));
    // Id 99 belongs to no product. Its record must be skipped whole, or the records behind it
    // would be read from the wrong place.
    StoreData({{4, Record("Big", "Lots")},
               {99, Record("Nobody's")},
               {12, Record("Video", "Free").Int(25).Int(0).Long(kNow - 1)},
               {13, roulette},
               {14, Record().Byte(1).Int(300).Byte(0).Int(600)}});
    const _QNStoreProduct* big = processor->FindProductById(4);
    EXPECT_EQ(big->_titleKey, "Big");
    EXPECT_EQ(big->_descriptionKey, "Lots");
    auto* video = static_cast<_QNRewardVideoProduct*>(processor->FindProductById(12));
    EXPECT_TRUE(video->_available);
    EXPECT_EQ(video->_videoReward, 25);
    // Both conditions hold: no money is waiting (the second Int is 0) and the time of the next
    // video, kNow - 1, has passed.
    EXPECT_TRUE(video->IsVideoAvailable());
    auto* wheel = static_cast<_QNRouletteProduct*>(processor->FindProductById(13));
    EXPECT_TRUE(wheel->_available);
    EXPECT_EQ(wheel->_counterA, 11);
    EXPECT_EQ(wheel->_counterB, 22);
    EXPECT_EQ(wheel->_extra, (std::array<int32_t, 3>{7, 8, 9}));
    ASSERT_EQ(wheel->_sectors.size(), 2u);
    EXPECT_EQ(wheel->_sectors[1].amount, 900);
    auto* invite = static_cast<_QNInviteFriendProduct*>(processor->FindProductById(14));
    EXPECT_EQ(invite->_friendReward, 300);
    EXPECT_EQ(invite->_moneyWaiting, 600);

    // An empty title key keeps the old one; an empty description clears it.
    StoreData({{4, Record("", "")}});
    EXPECT_EQ(big->_titleKey, "Big");
    EXPECT_EQ(big->_descriptionKey, "");

    // Money waiting: no video, whatever the next video's time.
    StoreData({{12, Record().Int(25).Int(5).Long(0)}});
    EXPECT_FALSE(video->IsVideoAvailable());
    StoreData({{12, Record().Int(25).Int(0).Long(kNow + 60)}});
    EXPECT_FALSE(video->IsVideoAvailable());
}

TEST_F(StoreProducts, HostileStoreDataIsReadAsFarAsItGoes)
{
    const Bytes good = RecordBody().Nested(4, Record("Kept")).GetBytes();
    struct Case
    {
        const char* name;
        Bytes tail;  // after a first good record
    };
    // Writes a length of the caller's choice before the bytes, where Nested would write a matching
    // one.
    auto nested = [](int32_t length, const Bytes& bytes) { return RecordBody().Int(length).Raw(bytes).GetBytes(); };
    // A record is laid out like a frame, with the product id in the place of the packet type.
    const Bytes record3 = MakeFrame(3, 0, Record("Third").GetBytes());
    // In the rows with literal bytes, 3, 0, 0, 0 is id 3, lowest byte first, and the inner length
    // follows. The six bytes end in the middle of that length; the twelve give it as 4, less than
    // the id and the length take up themselves.
    const std::vector<Case> cases = {
        {"a negative length", nested(-8, record3)},
        {"a zero length", nested(0, record3)},
        {"a length past the packet", nested(int32_t(record3.size()) + 50, record3)},
        {"a record under its header", nested(6, Bytes{3, 0, 0, 0, 6, 0})},
        {"an inner length under the header", nested(12, Bytes{3, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4})},
        {"a body cut short", nested(14, Bytes(record3.begin(), record3.begin() + 14))},
        {"nothing after the count", {}},
    };
    PricesCame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five records announced.
        processor->OnStoreData(Packet(RecordBody().Byte(5).Raw(good).Raw(c.tail).GetBytes()));
        EXPECT_EQ(processor->FindProductById(4)->_titleKey, "Kept");
        EXPECT_TRUE(processor->FindProductById(4)->_hasServerData);
        // Three of the cases carry the third record complete behind a wrong length, and still
        // nothing of it may reach the product.
        EXPECT_TRUE(processor->FindProductById(3)->_titleKey.empty());
    }
    // Random bytes behind a count: whatever they hold, reading ends.
    std::mt19937 random(54);
    for (int round = 0; round < 2000; ++round) {
        // Sizes run from 0 to 199; an empty body lacks even the count.
        Bytes body(size_t(random() % 200));
        for (uint8_t& byte : body)
            byte = uint8_t(random());
        // Even rounds lower the count to 0 to 3, so that reading also ends by the count and not
        // just by running out of bytes.
        if (!body.empty() && round % 2 == 0)
            body[0] = uint8_t(random() % 4);
        processor->OnStoreData(Packet(body));
    }
    EXPECT_EQ(processor->GetProductCount(), 13);
}

}  // namespace
