#pragma once

#include "QNBaseAIPlayer.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The computer opponent: scores every legal end position with a fixed hand-weighted evaluation and
// takes the best one ("Apprentice", level 1) or a random one of the better half ("Novice", level 0).
// Doubling decisions come from the pip counts and a draw from the system's random source.
class _QNDefaultAIPlayer : public _QNBaseAIPlayer
{
public:
    // Uniform 32-bit numbers for the doubling decisions; tests replace it.
    using RandomSource = std::function<uint32_t()>;

    _QNDefaultAIPlayer();

    void SetAILevel(int level);
    int GetAILevel() const { return _aiLevel; }
    void SetRandomSource(RandomSource source) { _random = std::move(source); }

    bool ShouldOfferDouble(const _QNBoardPosition& position, int cubeValue) override;
    bool ShouldAcceptDouble(const _QNBoardPosition& position, int cubeValue) override;
    _QNBoardPosition ChooseMove(const _QNBoardPosition& start, const EndSet& legalEnds) override;

    // The score ChooseMove gives the end position `end` of a turn that began at `start`.
    static int Evaluate(const _QNBoardPosition& start, const _QNBoardPosition& end);

    // The system's uniform 32-bit random source.
    static uint32_t SystemRandom32();

private:
    int _aiLevel = 0;
    RandomSource _random;
    // Kept between decisions so that choosing allocates nothing once warm.
    std::vector<std::pair<int, int>> _ranked;
    std::vector<std::pair<int, int>> _net;
};

// Single checkers of the perspective side that an opposing checker behind them within `range`
// points could hit (range 0: any distance); while the opponent is on the bar, every single
// checker in the home board counts.
int CountExposed(const _QNBoardPosition& position, int range);
// The same walk without a distance limit, adding for each exposed checker the pips it would lose.
int BlotRisk(const _QNBoardPosition& position);
// Narde: how many opposing checkers stand within six points in front of the side's occupied points.
int BlockPressure(const _QNBoardPosition& position);
// The turn from `start` to `end` as net checker transfers (from, to); 24 is the bar, -1 borne off.
// Throws std::logic_error("Shouldn't be possible") when the difference cannot be explained.
std::vector<std::pair<int, int>> NetMoves(const _QNBoardPosition& start, const _QNBoardPosition& end);
