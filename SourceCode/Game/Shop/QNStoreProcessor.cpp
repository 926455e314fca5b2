/*
 * Runs the shop: it holds the product table, fills it from the store and the game server, and
 * carries a purchase from the tap to a paid record. Buy remembers a product that is not ready, and
 * OnProductsLoaded and OnStoreData call it again as the data arrives. A paid purchase reaches
 * OnPurchased, which moves the server manager's matching record to paid. If there is no such
 * record, the purchase is kept in the keychain and announced; the server's answer creates the
 * record and leads back to OnPurchased. Kept purchases are offered again at each login.
 */
#include "QNStoreProcessor.h"

#include "DeviceIdentity.h"
#include "KeychainWrapper.h"
#include "QNAdvertisement.h"
#include "QNBaseScreen.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIManager.h"
#include "QNInviteFriendProduct.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPeerText.h"
#include "QNRewardVideoProduct.h"
#include "QNRouletteProduct.h"
#include "QNServerManager.h"
#include "QNSoundManager.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>

_QNStoreProcessor* g_QNStoreProcessor = nullptr;

namespace {

// `item` names the product in the store and selects its class, `serverId` names it in packets and
// purchase records. The two differ: item 18 is server product 4.
struct ProductRow
{
    int32_t item;
    int32_t category;
    int32_t serverId;
};

// The built-in table; its order is the order of every list.
constexpr ProductRow kTable[] = {
    {18, kProductGold, 4},  {17, kProductGold, 3},  {16, kProductGold, 2},  {15, kProductGold, 1},
    {14, kProductGold, 0},  {38, kProductGold, 10}, {37, kProductGold, 9},  {36, kProductGold, 8},
    {35, kProductGold, 7},  {34, kProductGold, 6},  {0, kProductRewardVideo, 12},
    {1, kProductRoulette, 13}, {2, kProductInviteFriend, 14},
};

// These three ids must stay paired with items 0, 1 and 2 in kTable, because OnStoreData casts by
// server id while CreateProduct picks the class by item.
constexpr int32_t kRewardVideoId = 12;
constexpr int32_t kRouletteId = 13;
constexpr int32_t kInviteFriendId = 14;
constexpr int32_t kAdFreeItem = 7;
constexpr int32_t kHiddenItemA = 26;
constexpr int32_t kHiddenItemB = 27;
constexpr int32_t kFirstPack = 14;
constexpr int32_t kLastPack = 18;
constexpr uint64_t kRecordHeader = 8;
constexpr size_t kAnswerFields = 6;  // Bool accepted, Int record, Byte product

// A transaction T1 is kept under "transaction_T1" and its player under "transaction_owner_T1".
constexpr const char* kKeptPrefix = "transaction_";
constexpr const char* kOwnerPrefix = "transaction_owner_";

using Callback = _QNDefaultCallback<_QNStoreProcessor>;
using PacketCallback = _QNPacketCallback<_QNStoreProcessor>;

void Post(int event, void* argument = nullptr)
{
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(event, argument);
}

// The packet types are the global handlers' registrations; a client without them (tests, tools)
// gets them registered here.
void AddPacketHandler(int32_t type, _QNNetworkCallback* handler)
{
    // The function takes the handler over, so without a client it has to delete it.
    if (g_QNNetworkClient == nullptr) {
        delete handler;
        return;
    }
    if (g_QNNetworkClient->FindDescriptor(type) != nullptr)
        g_QNNetworkClient->AddHandler(type, handler);
    else
        g_QNNetworkClient->RegisterPacket(type, handler, kPacketSession | kPacketSequenced);
}

// A type may be unregistered here: the store data handler, for one, is added only when the data is
// requested.
void RemovePacketHandler(int32_t type, void* target)
{
    if (g_QNNetworkClient != nullptr && g_QNNetworkClient->FindDescriptor(type) != nullptr)
        g_QNNetworkClient->RemoveHandler(type, target);
}

bool IsGoldOrChest(const _QNStoreProduct* product)
{
    return product != nullptr && (product->_category == kProductGold || product->_category == kProductChest);
}

// Splits at every '$', empty parts included.
std::vector<std::string> SplitParts(const std::string& text)
{
    // "4$T1$R" gives three parts, "a$" gives "a" and an empty one; an empty text gives a single
    // empty part.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The separator is left out while the text is still empty, so the parts must not be empty
// themselves; ReadKeptList drops empty ones.
std::string JoinParts(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "$") + part;
    return text;
}

// The whole text has to be the number: "12" gives 12, while "12x", an empty text or a value beyond
// 32 bits gives none.
std::optional<int32_t> ParseWhole(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<std::string> ReadSecret(const std::string& account)
{
    return KeychainWrapper::GetPassword(account.c_str(), _QNStoreProcessor::kKeptService,
                                        _QNStoreProcessor::kKeptGroup);
}

bool StoreSecret(const std::string& account, const std::string& value)
{
    return KeychainWrapper::StoreUsername(account.c_str(), value.c_str(), _QNStoreProcessor::kKeptService,
                                          _QNStoreProcessor::kKeptGroup, true);
}

bool DeleteSecret(const std::string& account)
{
    return KeychainWrapper::DeleteItem(account.c_str(), _QNStoreProcessor::kKeptService, _QNStoreProcessor::kKeptGroup);
}

// A kept purchase's parts: server product id, transaction id, receipt; none unless exactly three,
// a number first and neither text empty.
struct KeptValue
{
    int32_t serverId = 0;
    std::string transactionId;
    std::string receipt;
};

std::optional<KeptValue> ReadKeptValue(const std::string& account)
{
    const std::optional<std::string> value = ReadSecret(account);
    if (!value)
        return std::nullopt;
    const std::vector<std::string> parts = SplitParts(*value);
    if (parts.size() != 3 || parts[1].empty() || parts[2].empty())
        return std::nullopt;
    const std::optional<int32_t> serverId = ParseWhole(parts[0]);
    if (!serverId)
        return std::nullopt;
    return KeptValue{*serverId, parts[1], parts[2]};
}

// An empty or null id matches nothing, because a record made by OnPurchaseResult has no store id
// yet.
bool RecordCarries(const char* transactionId)
{
    if (g_QNServerManager == nullptr || transactionId == nullptr || *transactionId == '\0')
        return false;
    for (const auto& record : g_QNServerManager->GetTransactions())
        if (record->storeId == transactionId)
            return true;
    return false;
}

}  // namespace

// The processor as the store controller sees it: products by store identifier.
class _QNStoreProcessor::ControllerLink final : public AppStoreDelegate
{
public:
    explicit ControllerLink(_QNStoreProcessor& processor) : _processor(processor) {}

    int GetProductCount() const override { return _processor.GetProductCount(); }
    std::string GetProductIdentifier(int index) const override
    {
        const _QNStoreProduct* product = _processor.GetProduct(index);
        return product != nullptr ? product->_identifier : std::string();
    }
    int GetProductCategory(const std::string& identifier) const override
    {
        const _QNStoreProduct* product = Find(identifier);
        return product != nullptr ? product->_category : -1;
    }
    // Price and availability come from the store for the paid products; an identifier outside the
    // table is ignored.
    void SetProductPrice(const std::string& identifier, const std::string& priceText, float price,
                         const std::string& currencyCode, bool available) override
    {
        _QNStoreProduct* product = Find(identifier);
        if (product == nullptr)
            return;
        product->SetPriceText(priceText.c_str());
        product->_price = price;
        product->SetCurrencyCode(currencyCode.c_str());
        product->_available = available;
    }
    void OnProductsLoaded() override { _processor.OnProductsLoaded(); }
    void OnProductsFailed() override { _processor.OnProductsFailed(); }
    void OnPurchaseStarted() override { _processor.OnPurchaseStarted(); }
    void OnPurchasing(const std::string& identifier) override { _processor.OnPurchasing(Find(identifier)); }
    void OnPurchaseDeferred(const std::string& identifier) override { _processor.OnPurchaseDeferred(Find(identifier)); }
    // An unknown identifier becomes a null product, which OnPurchased reports as an error and
    // leaves with the store.
    bool OnPurchased(const std::string& identifier, const std::string& receipt, const std::string& transactionId) override
    {
        return _processor.OnPurchased(Find(identifier), receipt.c_str(), transactionId.c_str());
    }
    void OnAdFreePurchased() override { _processor.OnAdFreePurchased(); }
    void OnPurchaseFailed(const std::string& identifier, bool cancelled) override
    {
        _processor.OnPurchaseFailed(Find(identifier), cancelled);
    }
    void OnRestoreFailed(int code) override { _processor.OnRestoreFailed(code); }
    void OnRestoreFinished(bool restored) override { _processor.OnRestoreFinished(restored); }
    void HideBusyOverlay() override { _processor.HideBusyOverlay(); }
    void ShowMessageAlert(const std::string& titleKey, const std::string& text, const std::string& buttonKey) override
    {
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->ShowMessageAlert(LookupText(titleKey.c_str()), LookupText(text.c_str()),
                                             LookupText(buttonKey.c_str()), nullptr, nullptr, 0);
    }
    void ShowErrorAlert(const char* formatKey, int code) override
    {
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->ShowErrorAlert(formatKey, code);
    }

private:
    _QNStoreProduct* Find(const std::string& identifier) const
    {
        return _processor.FindProductByIdentifier(identifier.c_str());
    }

    _QNStoreProcessor& _processor;
};

// The products are built before the delegate is set, because the controller asks the delegate for
// them.
_QNStoreProcessor::_QNStoreProcessor() : _link(std::make_unique<ControllerLink>(*this))
{
    AddPacketHandler(kPacketPurchaseResult, new PacketCallback(this, &_QNStoreProcessor::OnPurchaseResult));
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kEventLoggedIn, new Callback(this, &_QNStoreProcessor::ResubmitKeptPurchases));
    BuildProducts();
    AppStoreController::SetDelegate(_link.get());
}

_QNStoreProcessor::~_QNStoreProcessor()
{
    // Timers, packet handlers and the event subscription all hold `this`, so they go first. The
    // delegate is withdrawn while the link it points to still exists.
    _errorToastTimer.Cancel();
    _startTimer.Cancel();
    RemovePacketHandler(kPacketStoreData, this);
    RemovePacketHandler(kPacketPurchaseResult, this);
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventLoggedIn, this);
    _pendingProduct = nullptr;
    _products.clear();
    AppStoreController::SetDelegate(nullptr);
    AppStoreController::dispose();
    if (g_QNStoreProcessor == this)
        g_QNStoreProcessor = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void _QNStoreProcessor::Start()
{
    if (_started)
        return;
    // Set before scheduling, so a second Start does nothing even when no timer manager was there
    // the first time; the products are then loaded by the first Buy that needs them.
    _started = true;
    if (g_QNTimerManager != nullptr)
        _startTimer = g_QNTimerManager->Schedule(new Callback(this, &_QNStoreProcessor::OnStartTimer), nullptr, false,
                                                 kStartDelay);
}

void _QNStoreProcessor::OnStartTimer(void*)
{
    _startTimer.Reset();
    LoadProductsInfo();
}

// A failed load leaves the flag false, so a later call asks the store again; after a success the
// call does nothing.
void _QNStoreProcessor::LoadProductsInfo()
{
    if (!_productsLoaded)
        AppStoreController::sharedInstance()->loadProductsInfo();
}

// Either hands the product to the store or remembers it and fetches what is missing, the store's
// product data first and the server's data second. Each arrival calls Buy again, so one tap can
// pass through here three times. A single product is remembered: a later tap on another one that
// is not ready replaces it.
void _QNStoreProcessor::Buy(_QNStoreProduct* product)
{
    if (product == nullptr)
        return;
    if (product->IsPurchasable()) {
        AppStoreController::sharedInstance()->addPurchase(product->_identifier);
        // Only this product's own wait ends; another remembered product goes on waiting.
        if (_pendingProduct == product)
            _pendingProduct = nullptr;
        return;
    }
    _pendingProduct = product;
    ShowBusyOverlay();
    if (!_productsLoaded)
        LoadProductsInfo();
    else if (!_storeDataLoaded)
        RequestStoreData();
}

// Marked as the player's own, so OnPurchaseResult leaves an accepted answer to the global handler.
void _QNStoreProcessor::AnnouncePurchase(_QNStoreProduct* product)
{
    if (product != nullptr)
        Announce(product->_serverId, kAnnouncedByPlayer);
}

// Sends the purchase to the server and queues who asked, so that the answer can be matched. The id
// must fit in the Byte in which the answer names the product, hence 0 to 255.
void _QNStoreProcessor::Announce(int32_t serverId, Announcement kind)
{
    // Only an announcement that goes out is waited for: the server answers what it received.
    if (g_QNServerManager == nullptr || g_QNNetworkClient == nullptr || !g_QNNetworkClient->HasSession() ||
        serverId < 0 || serverId > 255)
        return;
    // Queued before sending, so the entry is there when the answer comes.
    _announcements[serverId].push_back(kind);
    g_QNServerManager->AnnouncePurchase(serverId);
}

// The overlay carries its own time limit: after kBusySeconds OnPurchaseTimeout tells the player
// and takes it down.
void _QNStoreProcessor::ShowBusyOverlay()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowBusyOverlay(nullptr, new Callback(this, &_QNStoreProcessor::OnPurchaseTimeout), kBusySeconds);
}

void _QNStoreProcessor::HideBusyOverlay()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideBusyOverlay();
}

void _QNStoreProcessor::ShowErrorAlert(int code)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowErrorAlert("InAppHacking", code);
}

// Ends only the waiting on screen. The remembered product is kept, so data that arrives late still
// continues the purchase.
void _QNStoreProcessor::OnPurchaseTimeout(void*)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowMessageAlert(LookupText("AlertError"), LookupText("TooLongGoldPurchase"), LookupText("OK"),
                                         nullptr, nullptr, 0);
    HideBusyOverlay();
}

// ---------------------------------------------------------------------------------------------
// The product table

void _QNStoreProcessor::BuildProducts()
{
    // Points into the list, so it is cleared before the products are destroyed.
    _pendingProduct = nullptr;
    _products.clear();
    for (const ProductRow& row : kTable)
        CreateProduct(row.item, row.category, row.serverId);
}

// Makes the product, with its class chosen by the item number, and appends it to the list. The
// returned pointer stays good while the list grows, because growing moves the owning pointers and
// not the products.
_QNStoreProduct* _QNStoreProcessor::CreateProduct(int32_t item, int32_t category, int32_t serverId)
{
    std::unique_ptr<_QNStoreProduct> product;
    switch (item) {
    case 0: product = std::make_unique<_QNRewardVideoProduct>(); break;
    case 1: product = std::make_unique<_QNRouletteProduct>(); break;
    case 2: product = std::make_unique<_QNInviteFriendProduct>(); break;
    default: product = std::make_unique<_QNStoreProduct>(); break;
    }
    product->_item = item;
    product->_category = category;
    product->_serverId = serverId;
    if (item == kAdFreeItem)
        product->SetTitleKey("NOADS");
    // Item 18 gets the bundle identifier followed by ".item_18"; the store's callbacks find the
    // product by this text.
    product->SetStoreIdentifier((std::string(GetBundleIdentifier()) + ".item_" + std::to_string(item)).c_str());
    _products.push_back(std::move(product));
    return _products.back().get();
}

_QNStoreProduct* _QNStoreProcessor::GetProduct(int index) const
{
    return index >= 0 && index < GetProductCount() ? _products[size_t(index)].get() : nullptr;
}

// Searches by the server's number: 4 finds item 18 here, whereas FindProductByItem(4) looks for
// item 4. The first match wins.
_QNStoreProduct* _QNStoreProcessor::FindProductById(int32_t serverId) const
{
    for (const auto& product : _products)
        if (product->_serverId == serverId)
            return product.get();
    return nullptr;
}

_QNStoreProduct* _QNStoreProcessor::FindProductByItem(int32_t item) const
{
    for (const auto& product : _products)
        if (product->_item == item)
            return product.get();
    return nullptr;
}

_QNStoreProduct* _QNStoreProcessor::FindProductByIdentifier(const char* identifier) const
{
    if (identifier == nullptr)
        return nullptr;
    for (const auto& product : _products)
        if (product->_identifier == identifier)
            return product.get();
    return nullptr;
}

// Lists the products of the categories in `mask` that can be bought now, in table order.
std::vector<_QNStoreProduct*> _QNStoreProcessor::GetProducts(int32_t mask) const
{
    // Taken once, so a pack and its sale twin are judged at the same moment and a sale ending
    // during the loop cannot drop both.
    const int64_t now = CurrentTime();
    const bool adFree = g_QNConfig != nullptr && g_QNConfig->_adFree;
    std::vector<_QNStoreProduct*> list;
    for (const auto& owned : _products) {
        _QNStoreProduct* product = owned.get();
        if (product->_item == kHiddenItemA || product->_item == kHiddenItemB)
            continue;
        if ((product->_category & mask) == 0)
            continue;
        if (product->_item == kAdFreeItem && adFree)
            continue;
        if (!product->IsPurchasableAt(now))
            continue;
        // During a sale the twin stands in for the regular pack.
        if (product->_item >= kFirstPack && product->_item <= kLastPack) {
            // The regular pack is left out only if the twin exists and can be bought; the twin
            // enters the list through its own row.
            const _QNStoreProduct* twin = FindProductByItem(product->GetSaleTwinItem());
            if (twin != nullptr && twin->IsPurchasableAt(now))
                continue;
        }
        list.push_back(product);
    }
    return list;
}

void _QNStoreProcessor::RequestStoreData()
{
    if (g_QNNetworkClient == nullptr)
        return;
    // The handler goes in before the request is sent, so the answer finds it.
    AddPacketHandler(kPacketStoreData, new PacketCallback(this, &_QNStoreProcessor::OnStoreData));
    g_QNNetworkClient->Send(kPacketStoreRequest, new _QNNetworkPacket(64));
}

// Reads a count and that many nested records, each with a header, three texts, the sale times and,
// for the free offers, a part of their own. It takes over the packet and returns true. Unknown
// products and short records are skipped.
bool _QNStoreProcessor::OnStoreData(_QNNetworkPacket* packet)
{
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    _storeDataLoaded = true;
    // Cleared for all products first, so one the server no longer sends loses its mark; the loop
    // sets it again for those it finds.
    for (const auto& product : _products)
        product->_hasServerData = false;
    const int32_t count = packet->ReadByte();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<_QNPacket> nested(packet->ReadPacket());
        if (!nested) {
            // The products read so far keep their new data; only the rest of the packet is given
            // up.
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Store data: %d records announced, the packet ends after %d",
                                           count, i);
            break;
        }
        // Every record is a whole record image: its type names the product.
        if (nested->GetContentSize() < kRecordHeader) {
            _QNLog::Instance().Write(_QNLog::Warning, "Store data: a record shorter than its header is skipped");
            continue;
        }
        _QNNetworkPacket record(nested->GetContentData(), nested->GetContentSize());
        if (record.GetEnd() < kRecordHeader) {
            _QNLog::Instance().Write(_QNLog::Warning, "Store data: a record shorter than its header is skipped");
            continue;
        }
        _QNStoreProduct* product = FindProductById(record.GetType());
        if (product == nullptr)
            continue;
        // The first text is not used but has to be read to reach the title. ReadString returns an
        // array that the caller deletes.
        delete[] record.ReadString();
        const std::string title = TakePeerString(record);
        const std::string description = TakePeerString(record);
        const int64_t saleStart = record.ReadLong();
        const int32_t saleDuration = record.ReadInt();
        product->_hasServerData = true;
        product->SetTitleKey(title.c_str());
        product->SetDescriptionKey(description.c_str());
        product->_saleStart = saleStart;
        product->_saleDuration = saleDuration;
        // The casts hold because kTable gives these server ids to the items for which
        // CreateProduct makes these classes. The three free offers become available here; the
        // other products get that from SetProductPrice.
        switch (product->_serverId) {
        case kRewardVideoId:
            product->_available = true;
            static_cast<_QNRewardVideoProduct*>(product)->ReadServerData(&record);
            break;
        case kRouletteId:
            product->_available = true;
            static_cast<_QNRouletteProduct*>(product)->ReadServerData(&record);
            break;
        case kInviteFriendId:
            product->_available = true;
            static_cast<_QNInviteFriendProduct*>(product)->ReadServerData(&record);
            break;
        default:
            break;
        }
    }
    // After the loop, so Buy judges the remembered product by its new data.
    if (_pendingProduct != nullptr)
        Buy(_pendingProduct);
    Post(kEventStoreProductsChanged);
    return true;
}

// Titles, sale times and rewards stay as they were. With the flag down, the next Buy of a product
// that is not ready requests the data again.
void _QNStoreProcessor::ResetServerData()
{
    _storeDataLoaded = false;
    for (const auto& product : _products)
        product->_hasServerData = false;
}

// ---------------------------------------------------------------------------------------------
// The purchase flow

bool _QNStoreProcessor::OnPurchaseResult(_QNNetworkPacket* packet)
{
    // The acknowledgement is the server manager's.
    if (!packet->ReadBool())
        return false;
    // In this handler true means the packet was used up, so it must be deleted first; false passes
    // it on undeleted. The six bytes are 1 for the Bool, 4 for the Int and 1 for the Byte.
    if (packet->GetRemaining() < kAnswerFields) {
        _QNLog::Instance().Write(_QNLog::Warning, "A purchase answer is cut short; ignored");
        delete packet;
        return true;
    }
    const bool accepted = packet->ReadBool();
    // Here `serverId` is the number of the purchase record, and `product` is the server product id
    // that other methods call serverId.
    const int32_t serverId = packet->ReadInt();
    const int32_t product = packet->ReadByte();
    // Answers come in the order of the announcements of each product.
    std::optional<Announcement> answered;
    // If the player announces product 4 and a kept purchase of it follows, the first answer takes
    // the player's entry and the second the kept one. A refusal takes its entry too, or later
    // answers would be matched one place off.
    if (auto it = _announcements.find(product); it != _announcements.end() && !it->second.empty()) {
        answered = it->second.front();
        it->second.pop_front();
    }
    if (!accepted || answered == kAnnouncedByPlayer)
        return false;  // the global handler: the refusal's toast, or the record and the payment
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    if (g_QNServerManager == nullptr)
        return true;
    // The record starts as approved, without store id and receipt; OnPurchased fills them in
    // below.
    g_QNServerManager->AddTransaction(product, serverId, nullptr, nullptr, _QNTransaction::kApproved);
    g_QNServerManager->SaveTransactions();
    // A kept purchase is looked up only if an announcement was waiting for this answer; an
    // unexpected acceptance must not use one up.
    const std::optional<KeptPurchase> kept = answered ? FindKeptPurchase(product) : std::nullopt;
    if (!kept) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning,
                                       "The server accepted a purchase of product %d that nothing waits for; only its "
                                       "record is kept",
                                       product);
        return true;
    }
    // This time OnPurchased finds the approved record, marks it paid and, once that is saved,
    // drops the kept copy.
    OnPurchased(FindProductById(product), kept->receipt.c_str(), kept->transactionId.c_str());
    return true;
}

void _QNStoreProcessor::OnProductsLoaded()
{
    // Hidden before Buy, which may show the overlay again while it waits for the server's data.
    HideBusyOverlay();
    _productsLoaded = true;
    if (_pendingProduct != nullptr)
        Buy(_pendingProduct);
    Post(kEventStoreProductsChanged);
}

// The remembered product is kept, so a later successful load still continues it. The toast is for
// the shop screen only, and a new failure cancels the toast still due, so they do not pile up.
void _QNStoreProcessor::OnProductsFailed()
{
    HideBusyOverlay();
    if (g_QNGUIManager != nullptr && g_QNGUIManager->_currentKind == kScreenShop && g_QNTimerManager != nullptr) {
        _errorToastTimer.Cancel();
        _errorToastTimer = g_QNTimerManager->Schedule(new Callback(this, &_QNStoreProcessor::OnErrorToast), nullptr,
                                                      false, kErrorToastDelay);
    }
    Post(kEventStoreRequestFailed);
}

void _QNStoreProcessor::OnErrorToast(void*)
{
    _errorToastTimer.Reset();
    // The screen may have gone since the timer was set, so both objects are checked again.
    if (g_QNGUIManager == nullptr || g_QNGUI == nullptr)
        return;
    g_QNGUIManager->ShowToast(LookupText("Store_error_connection"), true, g_QNGUI->GetScreenWidth() / 2.0f,
                              g_QNGUI->GetScreenHeight() / 2.0f, kToastSeconds, 255, 255, 255, 255);
}

void _QNStoreProcessor::OnPurchaseStarted()
{
    ShowBusyOverlay();
}

// Moves the approved record to paying. Failure, deferral and payment all look for a record in that
// state next.
void _QNStoreProcessor::OnPurchasing(_QNStoreProduct* product)
{
    if (IsGoldOrChest(product) && g_QNServerManager != nullptr)
        g_QNServerManager->UpdateTransaction(product->_serverId, _QNTransaction::kPaying, _QNTransaction::kApproved,
                                             nullptr, nullptr);
}

// Books a paid purchase; also called for kept ones, by OnPurchaseResult and ResubmitKeptPurchases.
// True tells the store that the purchase is held here, in a record or in the keychain, and can be
// finished. False leaves it with the store, which delivers it again, so true must not be returned
// before something is stored.
bool _QNStoreProcessor::OnPurchased(_QNStoreProduct* product, const char* receipt, const char* transactionId)
{
    HideBusyOverlay();
    if (product == nullptr) {
        ShowErrorAlert(kErrorNoProduct);
        return false;
    }
    if (receipt == nullptr || *receipt == '\0') {
        ShowErrorAlert(kErrorNoReceipt);
        return false;
    }
    // Checked before any record is touched, so a receipt that is too long changes nothing here.
    if (std::strlen(receipt) > kMaxReceiptBytes) {
        _QNLog::Instance().WriteFormat(_QNLog::Error,
                                       "A receipt of %zu bytes is more than the purchase records carry; the purchase "
                                       "stays with the store",
                                       std::strlen(receipt));
        ShowErrorAlert(kErrorNoReceipt);
        return false;
    }
    if (g_QNServerManager == nullptr)
        return false;
    // The store delivers a purchase again until it is finished: one a record carries is saved.
    if (RecordCarries(transactionId)) {
        ForgetKeptPurchase(transactionId);
        return true;
    }
    const int32_t serverId = product->_serverId;
    bool saved = false;
    // A record in payment is tried first. The approved state is the second choice, for a purchase
    // that never went through OnPurchasing, such as a kept one whose record was just created.
    if (g_QNServerManager->UpdateTransaction(serverId, _QNTransaction::kPaid, _QNTransaction::kPaying, transactionId,
                                             receipt, &saved) ||
        g_QNServerManager->UpdateTransaction(serverId, _QNTransaction::kPaid, _QNTransaction::kApproved, transactionId,
                                             receipt, &saved)) {
        // The kept copy goes only once the paid record is on disk.
        if (saved)
            ForgetKeptPurchase(transactionId);
        Post(kEventStoreProductsChanged);
        Post(kEventPurchaseCompleted, product);
        // If the record could not be saved the answer is false: the kept copy stays and the store
        // delivers the purchase again.
        return saved;
    }
    // No record waits for this payment. It is kept before it is announced, because the answer to
    // the announcement looks for the kept copy.
    if (!KeepPurchase(serverId, transactionId, receipt)) {
        _QNLog::Instance().WriteFormat(_QNLog::Error,
                                       "A paid purchase of product %d cannot be kept; it is not announced and stays "
                                       "with the store",
                                       serverId);
        return false;
    }
    // Without a session nothing is sent; the kept copy then waits for the next login.
    Announce(serverId, kAnnouncedForKept);
    return true;
}

// A cancelled purchase also posts its own event; in both cases the record in payment becomes
// failed.
void _QNStoreProcessor::OnPurchaseFailed(_QNStoreProduct* product, bool cancelled)
{
    HideBusyOverlay();
    if (cancelled)
        Post(kEventPurchaseCancelled);
    if (IsGoldOrChest(product) && g_QNServerManager != nullptr)
        g_QNServerManager->UpdateTransaction(product->_serverId, _QNTransaction::kFailed, _QNTransaction::kPaying,
                                             nullptr, nullptr);
}

void _QNStoreProcessor::OnPurchaseDeferred(_QNStoreProduct* product)
{
    HideBusyOverlay();
    if (!IsGoldOrChest(product) || g_QNServerManager == nullptr)
        return;
    const _QNTransaction* newest = g_QNServerManager->FindTransaction(product->_serverId, -1);
    // A newest record already deferred means the player has been told, so a repeated report shows
    // no second message.
    if (newest == nullptr || newest->state == _QNTransaction::kDeferred)
        return;
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowMessageAlert(LookupText("AlertAttention"), LookupText("DeferredPurchase"), LookupText("OK"),
                                         nullptr, nullptr, 0);
    g_QNServerManager->UpdateTransaction(product->_serverId, _QNTransaction::kDeferred, _QNTransaction::kPaying, nullptr,
                                         nullptr);
    Post(kEventStoreProductsChanged);
}

void _QNStoreProcessor::OnAdFreePurchased()
{
    HideBusyOverlay();
    // The store may report the purchase again, for instance on a restore; with the option already
    // set, the sound and events are not repeated.
    if (g_QNConfig == nullptr || g_QNConfig->_adFree)
        return;
    g_QNConfig->_adFree = true;
    // A failed save is only logged: the ads are still switched off for this run.
    if (!g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "Cannot save the options");
    if (g_QNAdvertisement != nullptr) {
        g_QNAdvertisement->Refresh();
        g_QNAdvertisement->ReadyCurrentScreen();
    }
    Post(kEventStoreProductsChanged);
    Post(kEventPurchaseCompleted, FindProductByItem(kAdFreeItem));
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound("request", 1.0f, 1.0f);
}

void _QNStoreProcessor::OnRestoreFailed(int code)
{
    HideBusyOverlay();
    // Code 0 is not treated as an error and counts as a finished restore.
    Post(code != 0 ? kEventRestoreFailed : kEventRestoreFinished);
}

void _QNStoreProcessor::OnRestoreFinished(bool restored)
{
    HideBusyOverlay();
    Post(kEventRestoreFinished);
    if (g_QNGUIManager == nullptr || g_QNGUI == nullptr)
        return;
    g_QNGUIManager->ShowToast(LookupText(restored ? "PurchasesRestored" : "Store_error_have_no_purchases"), true,
                              g_QNGUI->GetScreenWidth() / 2.0f, g_QNGUI->GetScreenHeight() / 2.0f, kToastSeconds, 255,
                              255, 255, 255);
}

// ---------------------------------------------------------------------------------------------
// Kept purchases

std::string _QNStoreProcessor::SignedInPlayer()
{
    // Without a session the result is empty. KeepPurchase then stores no owner, and
    // FindKeptPurchase matches only purchases that have none.
    if (g_QNNetworkClient == nullptr || g_QNNetworkClient->_session == nullptr)
        return {};
    return std::to_string(g_QNNetworkClient->_session->GetId());
}

// Returns the accounts of the kept purchases, oldest first, without empty or repeated entries.
std::vector<std::string> _QNStoreProcessor::ReadKeptList() const
{
    const std::optional<std::string> list = ReadSecret(kKeptList);
    std::vector<std::string> accounts;
    if (!list)
        return accounts;
    for (const std::string& account : SplitParts(*list))
        if (!account.empty() && std::find(accounts.begin(), accounts.end(), account) == accounts.end())
            accounts.push_back(account);
    if (accounts.size() > kMaxKeptPurchases) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "%zu kept purchases are listed; only the newest %zu are looked at",
                                       accounts.size(), kMaxKeptPurchases);
        // New accounts are added at the end, so the surplus is cut from the front: with two too
        // many, the first two go.
        accounts.erase(accounts.begin(), accounts.end() - long(kMaxKeptPurchases));
    }
    return accounts;
}

// Writes up to three secrets: the purchase, its owner and the list of accounts. Product 4 with
// transaction T1 and receipt R is stored as "4$T1$R". The list comes last, so an account is not
// listed before its purchase is stored. Keeping the same transaction again overwrites it and adds
// no second list entry.
bool _QNStoreProcessor::KeepPurchase(int32_t serverId, const char* transactionId, const char* receipt)
{
    if (transactionId == nullptr || *transactionId == '\0' || receipt == nullptr || *receipt == '\0')
        return false;
    const std::string account = kKeptPrefix + std::string(transactionId);
    if (!StoreSecret(account, std::to_string(serverId) + "$" + transactionId + "$" + receipt))
        return false;
    // Whose it is: it is offered again only to that player.
    const std::string owner = SignedInPlayer();
    if (!owner.empty() && !StoreSecret(kOwnerPrefix + std::string(transactionId), owner)) {
        // Without its owner the purchase could be offered to another player, so the copy just
        // stored is taken back.
        DeleteSecret(account);
        return false;
    }
    std::vector<std::string> accounts = ReadKeptList();
    if (std::find(accounts.begin(), accounts.end(), account) == accounts.end()) {
        if (accounts.size() >= kMaxKeptPurchases)
            accounts.erase(accounts.begin());
        accounts.push_back(account);
    }
    return StoreSecret(kKeptList, JoinParts(accounts));
}

// Returns the oldest kept purchase of the product that belongs to the signed-in player or has no
// owner. Two purchases of one product are thus settled in the order they were kept.
std::optional<_QNStoreProcessor::KeptPurchase> _QNStoreProcessor::FindKeptPurchase(int32_t serverId) const
{
    const std::string player = SignedInPlayer();
    for (const std::string& account : ReadKeptList()) {
        const std::optional<KeptValue> value = ReadKeptValue(account);
        if (!value || value->serverId != serverId)
            continue;
        const std::optional<std::string> owner = ReadSecret(kOwnerPrefix + value->transactionId);
        if (owner && *owner != player)
            continue;
        return KeptPurchase{value->transactionId, value->receipt};
    }
    return std::nullopt;
}

void _QNStoreProcessor::ForgetKeptPurchase(const char* transactionId)
{
    if (transactionId == nullptr || *transactionId == '\0')
        return;
    const std::string account = kKeptPrefix + std::string(transactionId);
    // If the purchase itself cannot be deleted, its owner and list entry stay too, so it can still
    // be found and tied to its player.
    if (!DeleteSecret(account))
        return;
    DeleteSecret(kOwnerPrefix + std::string(transactionId));
    if (!ReadSecret(kKeptList))
        return;
    std::vector<std::string> accounts = ReadKeptList();
    accounts.erase(std::remove(accounts.begin(), accounts.end(), account), accounts.end());
    // The last purchase takes the list with it, rather than leaving an empty text behind.
    if (accounts.empty())
        DeleteSecret(kKeptList);
    else
        StoreSecret(kKeptList, JoinParts(accounts));
}

// Runs at login and puts each kept purchase through OnPurchased again. One already on record is
// forgotten, one with a waiting record is paid, and any other is kept once more under the same
// account and announced.
void _QNStoreProcessor::ResubmitKeptPurchases(void*)
{
    const std::string player = SignedInPlayer();
    // The loop walks a copy of the list, because OnPurchased may rewrite the stored one on the
    // way.
    for (const std::string& account : ReadKeptList()) {
        const std::optional<KeptValue> value = ReadKeptValue(account);
        if (!value)
            continue;
        _QNStoreProduct* product = FindProductById(value->serverId);
        if (product == nullptr)
            continue;
        // Paid under another account: that account's purchase, not this one's.
        const std::optional<std::string> owner = ReadSecret(kOwnerPrefix + value->transactionId);
        if (owner && *owner != player)
            continue;
        OnPurchased(product, value->receipt.c_str(), value->transactionId.c_str());
    }
}
