#pragma once

#include <cstdint>

// MT19937 (32-bit) with a count of the draws taken, so that a saved match can restore its
// dice generator by seeding again and skipping that many draws.
class _QNRandom
{
public:
    static constexpr int kStateSize = 624;

    explicit _QNRandom(uint32_t seed = 5489u) { Seed(seed); }

    // Leaves the draw count alone: whoever seeds resets it.
    void Seed(uint32_t seed);
    void Generate();

    // The next tempered output; counts one draw.
    uint32_t Next();
    // One draw scaled by 2^-32 and rounded to float; can be exactly 1.0f.
    float NextFloat();
    void Skip(uint32_t count);

    uint32_t GetDraws() const { return _draws; }
    void SetDraws(uint32_t draws) { _draws = draws; }

private:
    uint32_t _state[kStateSize];
    uint32_t _index = kStateSize;
    uint32_t _draws = 0;
};

// The engine-wide generator, created and seeded at engine start; null outside that window.
extern _QNRandom* g_QNRandom;

// Free functions on the engine-wide generator (which must exist).
uint32_t RandomUInt();
float RandomFloat();
bool RandomBool();
float RandomRange(float a, float b);
void RandomPointInRect(float x0, float y0, float x1, float y1, float& outX, float& outY);
void RandomPointInDisc(float radius, float& outX, float& outY);
void RandomPointInTriangle(float x0, float y0, float x1, float y1, float x2, float y2, float& outX, float& outY);
void RandomTiltVector(float x, float y, float maxAngleDegrees, float& outX, float& outY);
// Uses the system's secure random source; does not touch the engine generator.
float SystemRandomRange(float a, float b);
// Repeatable runs (the command line's seed): the system source becomes a generator of its own
// with this seed, still apart from the engine's.
void SeedSystemRandom(uint32_t seed);
// In a repeatable run, each match starts the engine generator and the system source afresh from the
// seed, so what a match draws does not depend on how many frames the menus drew before it (a run in
// a window goes at the pace of real time). Does nothing otherwise.
void RestartSeededRandom();
