#pragma once

#include "QNStoreProduct.h"

#include <array>
#include <vector>

// The free roulette offer (server product id 13). Only the first two counters are used; the rest
// of the server's data is kept as it came.
class _QNRouletteProduct : public _QNStoreProduct
{
public:
    struct Sector
    {
        int32_t a = 0;       // from a Byte
        int32_t amount = 0;  // from an Int
        int32_t c = 0;       // from a Byte
        int32_t d = 0;       // from a Byte
    };

    // Its part of a store-data record, the nested sector record included; a null record does
    // nothing. The sector list is replaced.
    void ReadServerData(_QNPacket* record);

    int64_t _stamp = 0;
    int32_t _rouletteMode = 0;
    int32_t _counterA = 0;
    int32_t _counterB = 0;
    int32_t _counterC = 0;
    std::array<int32_t, 5> _values{};
    std::array<int32_t, 3> _extra{};
    std::vector<Sector> _sectors;
};
