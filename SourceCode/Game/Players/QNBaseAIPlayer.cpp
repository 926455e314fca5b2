/*
 * Supplies the defaults for a computer player: never double, decline every double, stay at the
 * start position.
 */
#include "QNBaseAIPlayer.h"

bool _QNBaseAIPlayer::ShouldOfferDouble(const _QNBoardPosition&, int)
{
    return false;
}

bool _QNBaseAIPlayer::ShouldAcceptDouble(const _QNBoardPosition&, int)
{
    return false;
}

_QNBoardPosition _QNBaseAIPlayer::ChooseMove(const _QNBoardPosition& start, const EndSet&)
{
    return start;
}
