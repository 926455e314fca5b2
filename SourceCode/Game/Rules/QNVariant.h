#pragma once

// The rule variants of a round.
struct _QNVariant
{
    enum : int {
        Narde = 0,
        Backgammon = 1,
        Nackgammon = 2,
        OldEnglish = 3,
        Tavla = 4,
        Nardegammon = 5,
        FreeStyle = 6,
        Count = 7,
    };

    // Both sides travel the same way round the board and may never share a point.
    static bool IsNardeLike(int variant) { return variant == Narde || variant == Nardegammon; }
    static bool IsValid(int variant) { return variant >= 0 && variant < Count; }
};
