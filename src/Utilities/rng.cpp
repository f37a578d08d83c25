#include "Utilities/rng.h"

#include <cstdint>

namespace {
uint32_t theRandSeed = 0;
}

uint32_t Rng32()
{
    const uint32_t hi = theRandSeed / 127773u;
    const uint32_t lo = theRandSeed % 127773u;
    // lo < 127773 and hi < 33615 for any 32-bit state, so both products fit in int32_t.
    int32_t t = 16807 * static_cast<int32_t>(lo) - 2836 * static_cast<int32_t>(hi);
    if (t <= 0)
        t += 2147483647;
    theRandSeed = static_cast<uint32_t>(t);
    return theRandSeed;
}

uint32_t Rng32GetSeed()
{
    return theRandSeed;
}

uint32_t Rng32UsableSeed(uint32_t seed)
{
    return seed % 2147483647u == 0 ? 1 : seed;
}

uint32_t Rng32SetSeed(uint32_t seed)
{
    theRandSeed = seed;
    return seed;
}
