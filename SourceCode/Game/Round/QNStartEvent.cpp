/*
 * Checks all opening dice before queueing any, then starts the round.
 */
#include "QNStartEvent.h"

#include "QNRound.h"

void _QNStartEvent::Apply(_QNRound& round)
{
    for (int value : _openingDice) {
        if (value < 1 || value > 6) {
            round.ReportError("Invalid die value. Event ignored");
            return;
        }
    }
    // Values 4, 4, 6, 2 queue 4, 6 for side 0 and 4, 2 for side 1.
    for (size_t i = 0; i < _openingDice.size(); ++i)
        round.GetDice(static_cast<int>(i % 2)).PushValue(_openingDice[i]);
    round.OnStart(*this);
}
