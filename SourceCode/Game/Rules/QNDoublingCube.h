#pragma once

// The doubling cube of a round: the stake multiplier and the state of an offer. The playing
// round, the cube button and the in-game menu read and write the fields directly.
struct _QNDoublingCube
{
    static constexpr int kMaxValue = 64;

    int _value = 1;
    bool _offered = false;
    int _lastDoubler = 2; // 2: nobody yet, the cube is in the middle
    bool _requested = false;

    // Doubles the stake; refused (false, no change) at the largest value.
    bool Double()
    {
        if (_value >= kMaxValue)
            return false;
        _value <<= 1;
        return true;
    }
};
