/*
 * Values rise as the round advances, from Created to ResultSet.
 */
#pragma once

struct _QNRoundState
{
    enum : int { Created = -1, Opening = 0, Playing = 1, Over = 2, ResultSet = 3 };
};
