/*
 * Steps a CRC register held by the caller once per byte, through a table computed at compile time.
 * The register carries all the state, so data may be split over several calls after one reset.
 */
#include "Utilities/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        // Shifts the index out low bit first, so one lookup replaces eight single-bit steps.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t* Crc32Reset(uint32_t* reg)
{
    *reg = 0xFFFFFFFFu;
    return reg;
}

uint32_t Crc32Accumulate(uint32_t* reg, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t r = *reg;
    for (size_t i = 0; i < length; ++i)
        r = (r >> 8) ^ kTable[(r ^ p[i]) & 0xFFu];
    *reg = r;
    return r;
}

uint32_t Crc32Result(const uint32_t* reg)
{
    return *reg;
}
