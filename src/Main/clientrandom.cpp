#include "Main/clientrandom.h"

#include <random>

namespace {

// Park and Miller's generator from the standard library: the same sequence on every platform.
std::minstd_rand& Generator()
{
    static std::minstd_rand theGenerator;
    return theGenerator;
}

}  // namespace

void RenaiRandomSeed(uint32_t seed)
{
    Generator().seed(seed);
}

int RenaiRandom()
{
    return static_cast<int>(Generator()() - std::minstd_rand::min());
}
