/*
 * Looks up ids in a tournament's two lists by position or by linear search; the index is checked
 * while still signed, so a negative one yields 0 instead of wrapping to a huge position.
 */
#include "QNTournament.h"

#include <algorithm>

int32_t _QNTournament::GetRegistered(int64_t index) const
{
    return index >= 0 && index < static_cast<int64_t>(_registered.size()) ? _registered[static_cast<size_t>(index)] : 0;
}

bool _QNTournament::IsRegistered(int32_t id) const
{
    return std::find(_registered.begin(), _registered.end(), id) != _registered.end();
}

int32_t _QNTournament::GetPairPlayer(int64_t index) const
{
    return index >= 0 && index < static_cast<int64_t>(_pairs.size()) ? _pairs[static_cast<size_t>(index)] : 0;
}

bool _QNTournament::IsInPairs(int32_t id) const
{
    return std::find(_pairs.begin(), _pairs.end(), id) != _pairs.end();
}
