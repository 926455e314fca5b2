/*
 * Replaces the side's queued dice with the new pair before the round is told of the turn.
 */
#include "QNNewTurnEvent.h"

#include "QNRound.h"

void _QNNewTurnEvent::Apply(_QNRound& round)
{
    if (!HasPlayingSide(round))
        return;
    // Both dice are checked first, so a refused event leaves the dice unchanged.
    if (_die1 < 1 || _die1 > 6 || _die2 < 1 || _die2 > 6) {
        round.ReportError("Invalid die value. Event ignored");
        return;
    }
    _QNDice& dice = round.GetDice(_side);
    dice.ClearPresets();
    dice.PushValue(_die1);
    dice.PushValue(_die2);
    round.OnNewTurn(*this);
}
