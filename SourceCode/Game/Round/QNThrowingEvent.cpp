/*
 * Takes a full throw while playing and a single opening die otherwise, and tells the round only
 * when the dice had something to take.
 */
#include "QNThrowingEvent.h"

#include "QNRound.h"

void _QNThrowingEvent::Apply(_QNRound& round)
{
    if (!HasPlayingSide(round))
        return;
    _QNDice& dice = round.GetDice(_side);
    if (round.GetState() == _QNRoundState::Playing) {
        if (_side != round.GetSideToMove()) {
            round.ReportError("Wrong side. Impossible throwing");
            return;
        }
        if (dice.TakeThrow())
            round.OnThrow(*this);
    } else if (dice.TakeOpeningDie()) {
        round.OnOpeningThrow(*this);
    }
}
