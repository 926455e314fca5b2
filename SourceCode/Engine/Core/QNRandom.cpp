/*
 * Produces repeatable random numbers and shapes them into ranges, points and tilts. Seed fills the
 * state, Next refills it through Generate when it runs out, and the free functions draw from
 * g_QNRandom. A separate source serves SystemRandomRange, so its use does not shift the engine's
 * sequence. Since restoring counts draws, changing how many a function takes changes what follows
 * it.
 */
#include "QNRandom.h"

#include <cmath>
#include <memory>
#include <sys/random.h>

_QNRandom* g_QNRandom = nullptr;

void _QNRandom::Seed(uint32_t seed)
{
    _state[0] = seed;
    for (int i = 1; i < kStateSize; ++i)
        _state[i] = 1812433253u * (_state[i - 1] ^ (_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    // Marks the state as used up, so the next draw calls Generate first.
    _index = kStateSize;
}

void _QNRandom::Generate()
{
    for (int i = 0; i < kStateSize; ++i) {
        const uint32_t y = (_state[i] & 0x80000000u) | (_state[(i + 1) % kStateSize] & 0x7fffffffu);
        // Works in place and in order: from i = 227 on, the entry 397 ahead wraps round to one
        // already renewed in this pass.
        _state[i] = _state[(i + 397) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }
    _index = 0;
}

uint32_t _QNRandom::Next()
{
    if (_index >= kStateSize)
        Generate();
    uint32_t y = _state[_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    ++_draws;
    return y;
}

float _QNRandom::NextFloat()
{
    return static_cast<float>(static_cast<double>(Next()) * (1.0 / 4294967296.0));
}

void _QNRandom::Skip(uint32_t count)
{
    // Goes through Next, so skipped draws are counted too.
    while (count-- > 0)
        Next();
}

uint32_t RandomUInt() { return g_QNRandom->Next(); }
float RandomFloat() { return g_QNRandom->NextFloat(); }
bool RandomBool() { return RandomFloat() >= 0.5f; }
float RandomRange(float a, float b) { return (b - a) * RandomFloat() + a; }

void RandomPointInRect(float x0, float y0, float x1, float y1, float& outX, float& outY)
{
    // Separate statements fix the order of the draws: x first, then y.
    const float u = RandomFloat();
    const float v = RandomFloat();
    outX = x0 + (x1 - x0) * u;
    outY = y0 + (y1 - y0) * v;
}

void RandomPointInDisc(float radius, float& outX, float& outY)
{
    const float u = RandomFloat();
    const float v = RandomFloat();
    const float angle = u * 2.0f * static_cast<float>(M_PI);
    // The root spreads points evenly over the area: v = 0.25 gives half the radius, which encloses
    // a quarter of the disc.
    const float r = std::sqrt(v) * radius;
    outX = r * std::cos(angle);
    outY = r * std::sin(angle);
}

void RandomPointInTriangle(float x0, float y0, float x1, float y1, float x2, float y2, float& outX, float& outY)
{
    float a = RandomFloat();
    float b = RandomFloat();
    // Folds the outer half of the unit square back into the triangle: 0.8 and 0.6 become 0.2 and
    // 0.4, leaving c = 0.4.
    if (a + b > 1.0f) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float c = 1.0f - a - b;
    outX = a * x0 + b * x1 + c * x2;
    outY = a * y0 + b * y1 + c * y2;
}

void RandomTiltVector(float x, float y, float maxAngleDegrees, float& outX, float& outY)
{
    RandomFloat(); // the first two draws are taken but do not shape the result
    RandomFloat();
    const float u3 = RandomFloat();
    const float m = static_cast<float>(static_cast<double>(maxAngleDegrees) * M_PI / 180.0);
    // Maps 0..1 onto -m..m, so 0.5 gives no tilt.
    const float theta = 2.0f * m * u3 - m;
    outX = x * std::cos(theta) + y * std::sin(theta);
    outY = -x * std::sin(theta) + y * std::cos(theta);
}

namespace {
std::unique_ptr<_QNRandom> s_seededSystem;
uint32_t s_systemSeed = 0;
}  // namespace

void SeedSystemRandom(uint32_t seed)
{
    s_seededSystem = std::make_unique<_QNRandom>(seed);
    s_systemSeed = seed;
}

void RestartSeededRandom()
{
    if (!s_seededSystem)
        return;
    SeedSystemRandom(s_systemSeed);
    if (g_QNRandom)
    {
        // Seed keeps the old draw count, so it is cleared separately.
        g_QNRandom->Seed(s_systemSeed);
        g_QNRandom->SetDraws(0);
    }
}

float SystemRandomRange(float a, float b)
{
    uint32_t raw = 0;
    if (s_seededSystem)
        raw = s_seededSystem->Next();
    else if (getrandom(&raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw))
        raw = 0;
    const float r = static_cast<float>((raw & 0x7fffffffu) * (1.0 / 2147483648.0));
    return (b - a) * r + a;
}
