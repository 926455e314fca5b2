/*
 * Decides when a product can be bought and which pack stands in for another during a sale. The
 * setters turn raw C strings into owned texts, and the purchase check works only on fields already
 * filled in.
 */
#include "QNStoreProduct.h"

#include "QNFormat.h"

namespace {

constexpr int32_t kFirstPack = 14;
constexpr int32_t kLastPack = 18;
constexpr int32_t kTwinOffset = 20;

void Assign(std::string& field, const char* text)
{
    if (text != nullptr)
        field = text;
    else
        field.clear();
}

}  // namespace

const char* _QNStoreProduct::GetTitle() const
{
    return LookupText(_titleKey.c_str());
}

void _QNStoreProduct::SetTitleKey(const char* key)
{
    if (key != nullptr && *key != '\0')
        _titleKey = key;
}

void _QNStoreProduct::SetDescriptionKey(const char* key)
{
    Assign(_descriptionKey, key);
}

void _QNStoreProduct::SetStoreIdentifier(const char* identifier)
{
    Assign(_identifier, identifier);
}

void _QNStoreProduct::SetPriceText(const char* text)
{
    Assign(_priceText, text);
}

void _QNStoreProduct::SetCurrencyCode(const char* code)
{
    Assign(_currencyCode, code);
}

bool _QNStoreProduct::IsPurchasable() const
{
    return IsPurchasableAt(CurrentTime());
}

bool _QNStoreProduct::IsPurchasableAt(int64_t now) const
{
    if (!_available)
        return false;
    // Tested before the server data, because an ad-free product needs no server record and ignores
    // the sale window. The match is exact, not a mask test.
    if (_category == kProductAdFree)
        return true;
    if (!_hasServerData)
        return false;
    // A start of 1000 with a duration of 60 covers 1000 to 1059. Testing the start first keeps the
    // difference from going negative.
    if (_saleStart <= 0 || _saleDuration <= 0)
        return true;
    // Inside [start, start + duration), compared without forming a sum: the server's start may be
    // anywhere up to the largest Long.
    return _saleStart <= now && now - _saleStart < int64_t(_saleDuration);
}

int32_t _QNStoreProduct::GetSaleTwinItem() const
{
    if (_item >= kFirstPack && _item <= kLastPack)
        return _item + kTwinOffset;
    // The way back: 36 gives 16.
    if (_item >= kFirstPack + kTwinOffset && _item <= kLastPack + kTwinOffset)
        return _item - kTwinOffset;
    return -1;
}
