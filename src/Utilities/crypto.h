// Byte cipher of the story-data and save streams. Each byte is transformed with key material
// chosen by its keystream position, counted from the creation of the context, so a stream may
// be read back with a different split into calls than it was written with. The CRC register,
// when present, always covers the enciphered bytes as they lie in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t CRYPTO_BUFFER_SIZE = 4096;

struct CryptoContext
{
    uint64_t position;  // keystream position: bytes transformed since creation
    uint64_t count;     // bytes moved through the file
    uint8_t buffer[CRYPTO_BUFFER_SIZE];
    uint32_t* crc;  // owned; null without CRC
};

CryptoContext* CryptoAllocContext(int withCrc);
void CryptoFreeContext(CryptoContext* ctx);

// Both move count items of size bytes. More than 4096 bytes: 0, nothing moved. A read that
// gets fewer items returns that number and changes nothing else.
size_t CryptoRead(CryptoContext* ctx, void* buffer, size_t size, size_t count, FILE* file);
size_t CryptoWrite(CryptoContext* ctx, const void* data, size_t size, size_t count, FILE* file);

// The per-byte transform at a keystream position (exposed for the known-answer test).
uint8_t CryptoEncipherByte(uint64_t position, uint8_t plain);
uint8_t CryptoDecipherByte(uint64_t position, uint8_t cipher);
