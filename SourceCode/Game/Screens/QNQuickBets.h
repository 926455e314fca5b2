#pragma once

class _QNGUIComponent;

// The five stakes a quick game (and a friendly match for money) is played for, by bet index, and
// the board picture of each stake's tile.
inline constexpr int kQuickBetCount = 5;
inline constexpr int QuickBets[kQuickBetCount] = {10, 50, 100, 500, 1000};
inline constexpr int QuickBetBoards[kQuickBetCount] = {1, 2, 5, 6, 3};
// The bet index of the blitz stake, whose games ask about their time limit first.
inline constexpr int kBlitzBet = 2;

// A bet index comes from the options file or the server: only 0 to 4 has a stake.
inline bool IsQuickBet(int index)
{
    return index >= 0 && index < kQuickBetCount;
}

// A stake tile of the spinners: the board picture (board 1 with the wooden board option), the
// money bag with the stake written on it and, when asked, the blitz mark. Null outside 0 to 4.
_QNGUIComponent* MakeBetTile(int index, bool blitzMark);
// A board tile: "image_board_%d.png" at the tile size.
_QNGUIComponent* MakeBoardTile(int board);
