#pragma once

// The turn clock of online matches with a time limit: the time per move and the mover's reserve,
// what is left of both after the seconds already used, and when the turn's time runs out.
struct _QNTurnClock
{
    bool running = false;
    float startTime = 0.0f;   // turn start at the last recomputation
    float reserve = 0.0f;     // the mover's reserve at the turn start
    float perMove = 0.0f;     // time per move
    float reserveLeft = 0.0f;
    float perMoveLeft = 0.0f;
    float deadline = 0.0f;    // game time at which the turn's time runs out
    float used = 0.0f;        // seconds already used in this turn

    // Charges `used` to the time per move first and the overflow to the reserve, and sets the
    // deadline from the game clock `now`.
    void Recompute(float turnStartTime, float now);
};
