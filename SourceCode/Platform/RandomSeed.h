#pragma once

#include <cstdint>

// The seed of the command line's --seed, for the engine's generator and the C library's; without
// one, each takes its own (time-based) seed.
void SetRandomSeed(uint32_t seed);
bool HasRandomSeed();
uint32_t RandomSeedOr(uint32_t fallback);
