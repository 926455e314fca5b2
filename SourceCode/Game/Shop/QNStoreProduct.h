#pragma once

#include <cstdint>
#include <string>

class _QNPacket;

// The category bits of products; a shop tab lists the products of a mask of them.
enum StoreProductCategory : int32_t
{
    kProductAdFree = 2,
    kProductGold = 16,
    kProductChest = 32,
    kProductRewardVideo = 64,
    kProductRoulette = 128,
    kProductOther = 256,
    kProductInviteFriend = 512,
};

// One product of the built-in table: known to the engine by its item number, to the store by its
// identifier and to the game server by its server product id. The server's store data (packet 98)
// says whether and when it is on offer; the store supplies its price. Empty texts stand for none.
class _QNStoreProduct
{
public:
    _QNStoreProduct() = default;
    _QNStoreProduct(const _QNStoreProduct&) = delete;
    _QNStoreProduct& operator=(const _QNStoreProduct&) = delete;
    virtual ~_QNStoreProduct() = default;

    // The localised text of the title key.
    virtual const char* GetTitle() const;

    // An empty or null key keeps the old one.
    void SetTitleKey(const char* key);
    // These three clear for null or empty.
    void SetDescriptionKey(const char* key);
    void SetStoreIdentifier(const char* identifier);
    void SetPriceText(const char* text);
    void SetCurrencyCode(const char* code);

    // Known to the store, on offer by the server and inside its sale window (if it has one).
    bool IsPurchasable() const;
    bool IsPurchasableAt(int64_t now) const;
    // Items 14 to 18 and their sale twins 34 to 38 name each other; -1 for every other item.
    int32_t GetSaleTwinItem() const;

    std::string _titleKey;
    std::string _priceText;
    float _price = 0.0f;
    std::string _currencyCode;
    std::string _descriptionKey;
    int64_t _saleStart = 0;     // seconds since 1970; 0: no window
    int32_t _saleDuration = 0;  // seconds; 0: no window
    int32_t _item = 0;
    bool _available = false;      // the store knows it (the free ones: the server sent data)
    bool _hasServerData = false;  // the last store data carried a record for it
    std::string _identifier;
    int32_t _category = 0;
    int32_t _serverId = -1;
};
