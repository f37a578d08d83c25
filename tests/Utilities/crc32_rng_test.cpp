/*
 * Pins the CRC-32 register functions and the Rng32 generator to known numbers. The CRC tests carry
 * a register of their own through reset and accumulate, while the generator keeps its state
 * between calls, so each sequence sets the seed first.
 */
#include "Utilities/crc32.h"
#include "Utilities/rng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Crc32, KnownAnswerWithoutFinalInversion)
{
    uint32_t reg;
    Crc32Reset(&reg);
    EXPECT_EQ(reg, 0xFFFFFFFFu);
    // The usual CRC-32 of this text, 0xCBF43926, is the bitwise complement of this register.
    EXPECT_EQ(Crc32Accumulate(&reg, "123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(Crc32Result(&reg), 0x340BC6D9u);
}

TEST(Crc32, DataFollowedByItsRegisterGivesZero)
{
    for (size_t length : {0u, 1u, 17u, 1000u})
    {
        std::vector<uint8_t> data(length);
        for (size_t i = 0; i < length; ++i)
            data[i] = static_cast<uint8_t>(i * 37 + 11);
        uint32_t reg;
        Crc32Reset(&reg);
        Crc32Accumulate(&reg, data.data(), data.size());
        // Low byte first, or the register would not cancel to zero.
        const uint8_t word[4] = {static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8),
                                 static_cast<uint8_t>(reg >> 16), static_cast<uint8_t>(reg >> 24)};
        EXPECT_EQ(Crc32Accumulate(&reg, word, 4), 0u) << "length " << length;
    }
}

TEST(Rng32, MinimalStandardCheckSequence)
{
    EXPECT_EQ(Rng32SetSeed(1), 1u);
    EXPECT_EQ(Rng32(), 16807u);
    // Each step multiplies by 16807 modulo 2147483647; 16807 * 16807 is still below the modulus.
    EXPECT_EQ(Rng32(), 282475249u);
    EXPECT_EQ(Rng32(), 1622650073u);
    EXPECT_EQ(Rng32GetSeed(), 1622650073u);
    // The published check value: state 1 after 10000 steps.
    Rng32SetSeed(1);
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i)
        last = Rng32();
    EXPECT_EQ(last, 1043618065u);

    Rng32SetSeed(0);
    EXPECT_EQ(Rng32(), 2147483647u);
    EXPECT_EQ(Rng32(), 2147483647u);  // the fixed point
    // A full 32-bit state from a save stays in range and does not overflow.
    Rng32SetSeed(0xFFFFFFFFu);
    EXPECT_LT(Rng32(), 2147483648u);
}
