// CRC-32 register (reflected polynomial 0xEDB88320, as IEEE 802.3 and zlib) without the final
// inversion: after data and then the four little-endian bytes of the register value that
// followed that data, the register is 0. Save files rely on that residue.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t* Crc32Reset(uint32_t* reg);
uint32_t Crc32Accumulate(uint32_t* reg, const void* bytes, size_t length);
uint32_t Crc32Result(const uint32_t* reg);
