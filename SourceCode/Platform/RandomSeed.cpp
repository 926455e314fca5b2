/*
 * Holds one process-wide seed beside a flag, so 0 counts as a seed too.
 */
#include "RandomSeed.h"

namespace {
bool s_seeded = false;
uint32_t s_seed = 0;
}  // namespace

void SetRandomSeed(uint32_t seed)
{
    s_seeded = true;
    s_seed = seed;
}

bool HasRandomSeed() { return s_seeded; }

uint32_t RandomSeedOr(uint32_t fallback) { return s_seeded ? s_seed : fallback; }
