/*
 * Checks a cipher in which a byte's result depends on its position in the stream, and the contexts
 * that carry that position and a CRC register through file writes and reads. The file tests write
 * through one context, rewind, and read through a fresh one, because both sides must count from
 * position 0 for the bytes to come back.
 */
#include "Utilities/crc32.h"
#include "Utilities/crypto.h"
#include "buildsettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// The bytes run 3, 10, 17 and so on, wrapping from 255 at index 36 to 6 at index 37. Since 7 is
// odd, no value repeats within 256 bytes.
std::vector<uint8_t> Plain(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// The stream's bytes as they lie in the file.
std::vector<uint8_t> FileBytes(FILE* f)
{
    std::vector<uint8_t> out;
    std::rewind(f);
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(static_cast<uint8_t>(c));
    // Leaves the stream at its start for the CryptoRead calls that follow.
    std::rewind(f);
    return out;
}

}  // namespace

// Saves and story data depend on the transform and the key: this pins both for the default
// key of the build.
TEST(Crypto, KnownAnswerForTheDefaultKey)
{
    if (BQ_CIPHER_KEY != 0x5A17C3E9u)
        GTEST_SKIP() << "built with another cipher key";
    const uint8_t plain[16] = {'B', 'r', 'e', 'n', 'm', 'o', 'o', 'r', 0, 1, 2, 3, 4, 5, 6, 7};
    const uint8_t expected[16] = {0x9B, 0xCC, 0xBF, 0xFC, 0x7D, 0x15, 0xFF, 0x6F,
                                  0xEA, 0xD2, 0xD0, 0x62, 0x67, 0xB5, 0x63, 0x9A};
    for (uint64_t i = 0; i < 16; ++i)
        EXPECT_EQ(CryptoEncipherByte(i, plain[i]), expected[i]) << "position " << i;
    // Past the first 256 bytes the second table takes part.
    EXPECT_EQ(CryptoEncipherByte(300, 0x00), 0x4C);
}

TEST(Crypto, EveryByteRoundTripsAtEveryPosition)
{
    // These lie on both sides of 256 and 65536, and the last needs more than 32 bits.
    for (uint64_t pos : {0ull, 1ull, 255ull, 256ull, 65535ull, 65536ull, 1ull << 40})
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(CryptoDecipherByte(pos, CryptoEncipherByte(pos, static_cast<uint8_t>(b))), b);
}

TEST(Crypto, SplitOfCallsDoesNotChangeTheStream)
{
    const std::vector<uint8_t> plain = Plain(1000);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    CryptoContext* w = CryptoAllocContext(1);
    for (uint8_t b : plain)
        ASSERT_EQ(CryptoWrite(w, &b, 1, 1, f), 1u);
    // Copied out before the context is freed.
    const uint32_t writtenCrc = *w->crc;
    CryptoFreeContext(w);

    // The register covers the enciphered bytes as they lie in the file.
    const std::vector<uint8_t> onDisk = FileBytes(f);
    ASSERT_EQ(onDisk.size(), plain.size());
    EXPECT_NE(onDisk, plain);
    uint32_t reg;
    Crc32Reset(&reg);
    EXPECT_EQ(Crc32Accumulate(&reg, onDisk.data(), onDisk.size()), writtenCrc);

    CryptoContext* r = CryptoAllocContext(1);
    std::vector<uint8_t> back(plain.size());
    // Written in single bytes but read in items of four, so 250 calls fill the buffer. The result
    // counts items, hence 1 and not 4.
    for (size_t i = 0; i < back.size(); i += 4)
        ASSERT_EQ(CryptoRead(r, back.data() + i, 4, 1, f), 1u);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(*r->crc, writtenCrc);
    CryptoFreeContext(r);
    std::fclose(f);
}

TEST(Crypto, OversizedAndShortReadsLeaveTheKeystreamAlone)
{
    const std::vector<uint8_t> plain = Plain(4200);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    CryptoContext* w = CryptoAllocContext(0);
    EXPECT_EQ(CryptoWrite(w, plain.data(), 1, 4097, f), 0u);  // too large: nothing written
    EXPECT_EQ(w->position, 0u);
    ASSERT_EQ(CryptoWrite(w, plain.data(), 1, 4096, f), 4096u);
    ASSERT_EQ(CryptoWrite(w, plain.data() + 4096, 1, 104, f), 104u);
    CryptoFreeContext(w);
    std::rewind(f);

    CryptoContext* r = CryptoAllocContext(1);
    std::vector<uint8_t> back(4200);
    // The limit of 4096 holds for size times count, whichever of the two is large. A refused call
    // also leaves the file where it was, as the full read below still gets the first bytes.
    EXPECT_EQ(CryptoRead(r, back.data(), 4097, 1, f), 0u);
    EXPECT_EQ(CryptoRead(r, back.data(), 1, 4097, f), 0u);
    EXPECT_EQ(r->position, 0u);
    EXPECT_EQ(*r->crc, 0xFFFFFFFFu);
    ASSERT_EQ(CryptoRead(r, back.data(), 1, 4096, f), 4096u);
    const uint32_t crcBefore = *r->crc;
    // 100 of 104 remaining bytes fit; then a read of 8 items of 1 byte gets only 4.
    ASSERT_EQ(CryptoRead(r, back.data() + 4096, 1, 100, f), 100u);
    const uint64_t pos = r->position;
    const uint32_t crcMid = *r->crc;
    EXPECT_NE(crcMid, crcBefore);
    // The four items found are counted in the result, yet position stays at 4196 and the register
    // keeps its value.
    EXPECT_EQ(CryptoRead(r, back.data() + 4196, 1, 8, f), 4u);
    EXPECT_EQ(r->position, pos);
    EXPECT_EQ(*r->crc, crcMid);
    // The last four bytes are left out: the test does not fix what a short read puts in the
    // buffer.
    back.resize(4196);
    EXPECT_EQ(back, std::vector<uint8_t>(plain.begin(), plain.begin() + 4196));
    CryptoFreeContext(r);
    std::fclose(f);
}
