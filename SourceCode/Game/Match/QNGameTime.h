#pragma once

// The clock of the current game: it paces events and every animation, lets a replay or a
// restored match fast-forward to a seek point, run at another speed, or pause. One record exists
// exactly as long as the current game.
struct _QNGameTime
{
    float start = 0.0f;     // where a replay starts playing
    float clock = 0.0f;     // game seconds
    float seekPoint = 0.0f; // the clock fast-forwards up to here
    float timeScale = 1.0f; // real seconds per game second (1 / playback speed)
    float tempo = 1.0f;     // animation tempo: 0.3 in the position editor
    bool paused = true;
    float end = 0.0f;       // where a replay ends; 0: no end

    // While it holds every duration is 0 and silent events raise nothing.
    bool IsFastForwarding() const { return clock <= seekPoint; }
    // Advances by real seconds; stops (and pauses) at the end when one is set.
    void Advance(float dt);
};

// The current game's record; null while there is no game.
extern _QNGameTime* g_QNGameTime;

// d game-animation seconds in real seconds: 0 while fast-forwarding, else d x timeScale x tempo
// (d itself without a game).
float ScaleAnimationTime(float d);
// d while not fast-forwarding, else 0.
float GetUnscaledAnimationTime(float d);
// timeScale x tempo; 0 without a game.
float GetAnimationSpeedFactor();
// Whether the current game fast-forwards (false without a game).
bool IsFastForwarding();
