// The engine's one random generator: the minimal standard generator of Park and Miller,
// computed with Schrage's decomposition. Process-wide state, 0 at start; a state that is a
// multiple of 2147483647 turns into the fixed point 2147483647.
#pragma once

#include <cstdint>

uint32_t Rng32();
uint32_t Rng32GetSeed();
uint32_t Rng32SetSeed(uint32_t seed);
// The seed itself, or 1 where it would lock the generator (0 or a multiple of 2147483647).
uint32_t Rng32UsableSeed(uint32_t seed);
