// Seeded generator of the particle kit: every group draws from its own, so runs replay exactly.
#pragma once

#include <cstdint>

namespace rpart {

class Rng
{
public:
    explicit Rng(uint32_t seed = 1) { Seed(seed); }

    void Seed(uint32_t seed)
    {
        // xorshift has a fixed point at 0: spread the seed first.
        myState = seed * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull;
        if (myState == 0)
        {
            myState = 1;
        }
    }

    uint32_t Next()
    {
        myState ^= myState << 13;
        myState ^= myState >> 7;
        myState ^= myState << 17;
        return static_cast<uint32_t>(myState >> 32);
    }

    // Uniform in [0, 1).
    float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

private:
    uint64_t myState = 1;
};

}  // namespace rpart
