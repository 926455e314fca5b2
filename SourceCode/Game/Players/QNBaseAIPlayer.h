#pragma once

#include "QNBasePlayer.h"
#include "QNBoardPosition.h"

#include <vector>

// A computer player: the round asks it for doubling decisions and for the end position of a turn.
// Every position handed in has the computer's side as perspective.
class _QNBaseAIPlayer : public _QNBasePlayer
{
public:
    // Legal end positions in position order (the round's legal ends).
    using EndSet = std::vector<_QNBoardPosition>;

    virtual bool ShouldOfferDouble(const _QNBoardPosition& position, int cubeValue);
    virtual bool ShouldAcceptDouble(const _QNBoardPosition& position, int cubeValue);
    // Returns a copy of the chosen end position; its move list is the sequence to play.
    virtual _QNBoardPosition ChooseMove(const _QNBoardPosition& start, const EndSet& legalEnds);
};
