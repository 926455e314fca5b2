/*
 * Turns queued preset values into a throw and keeps track of what is left to play. Values leave
 * the front of the queue, TakeOpeningDie or TakeThrow fills the usable list from them, and
 * UseValue then shrinks that list.
 */
#include "QNDice.h"

#include <algorithm>
#include <numeric>

int _QNDice::PopPreset()
{
    if (_presets.empty())
        return 0;
    const int value = _presets.front();
    _presets.erase(_presets.begin());
    return value;
}

bool _QNDice::TakeOpeningDie()
{
    if (_presets.empty())
        return false;
    _usable.assign(1, PopPreset());
    return true;
}

bool _QNDice::TakeThrow()
{
    if (_presets.empty())
        return false;
    _dice[0] = PopPreset();
    _dice[1] = PopPreset();
    SetUsableFromThrow();
    return true;
}

void _QNDice::SetUsableFromThrow()
{
    // A double is played four times: 3-3 gives four usable threes.
    if (_dice[0] == _dice[1])
        _usable.assign(4, _dice[0]);
    else
        _usable = {_dice[0], _dice[1]};
}

bool _QNDice::UseValue(int value)
{
    const auto it = std::find(_usable.begin(), _usable.end(), value);
    if (it == _usable.end())
        return false;
    _usable.erase(it);
    return true;
}

int _QNDice::SumUsable() const
{
    return std::accumulate(_usable.begin(), _usable.end(), 0);
}

bool _QNDice::IsDieUsed(int k) const
{
    if (_usable.empty())
        return true;
    if (_usable.size() >= 2)
        return false;
    // One value is left, so die k is used when the other die shows that value. After 5-2 with the
    // 2 left, die 0 is used and die 1 is not.
    return _usable[0] == _dice[1 - (k & 1)];
}
