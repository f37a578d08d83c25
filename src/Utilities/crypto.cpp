/*
 * Moves blocks between memory and a stdio file, enciphering or deciphering them on the way through
 * the context's buffer. Reading and writing advance the same keystream position, so a stream must
 * be read from its start, in order, with a fresh context. The tables come from the build's key
 * alone, so data written under one key needs a build with that key to read it.
 */
#include "Utilities/crypto.h"

#include "Utilities/crc32.h"
#include "buildsettings.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Two 256-byte tables derived from the build's key. A byte at position p is XORed with
// xorKey[p mod 256] and then offset by addKey[(p / 256) mod 256], so the keystream repeats only
// every 65536 bytes.
struct KeyTables
{
    std::array<uint8_t, 256> xorKey;
    std::array<uint8_t, 256> addKey;
};

uint32_t SplitMix32(uint32_t& state)
{
    uint32_t z = (state += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

KeyTables MakeTables(uint32_t key)
{
    KeyTables t{};
    uint32_t state = key;
    for (auto& b : t.xorKey)
        b = static_cast<uint8_t>(SplitMix32(state) >> 24);
    // Continues from the state the first loop left, so swapping the loops would change both tables
    // and make existing files unreadable.
    for (auto& b : t.addKey)
        b = static_cast<uint8_t>(SplitMix32(state) >> 24);
    return t;
}

const KeyTables& Tables()
{
    // Built on the first call and shared by all contexts afterwards.
    static const KeyTables tables = MakeTables(static_cast<uint32_t>(BQ_CIPHER_KEY));
    return tables;
}

// Position 600 is 2 * 256 + 88, so it uses xorKey[88] and addKey[2]. The sum wraps modulo 256,
// which Decipher undoes by subtracting before the XOR.
inline uint8_t Encipher(const KeyTables& t, uint64_t position, uint8_t plain)
{
    return static_cast<uint8_t>((plain ^ t.xorKey[position & 0xFF]) +
                                t.addKey[(position >> 8) & 0xFF]);
}

inline uint8_t Decipher(const KeyTables& t, uint64_t position, uint8_t cipher)
{
    return static_cast<uint8_t>(static_cast<uint8_t>(cipher - t.addKey[(position >> 8) & 0xFF]) ^
                                t.xorKey[position & 0xFF]);
}

// Divides rather than multiplying, since size * count could wrap and pass. With items of 8 bytes,
// 512 fit and 513 are refused; an item of 5000 gives a quotient of 0, so even one is refused.
bool TooLarge(size_t size, size_t count)
{
    return size != 0 && count > CRYPTO_BUFFER_SIZE / size;
}

}  // namespace

uint8_t CryptoEncipherByte(uint64_t position, uint8_t plain)
{
    return Encipher(Tables(), position, plain);
}

uint8_t CryptoDecipherByte(uint64_t position, uint8_t cipher)
{
    return Decipher(Tables(), position, cipher);
}

CryptoContext* CryptoAllocContext(int withCrc)
{
    // The zeroed memory starts the keystream at position 0 and leaves crc null, which read and
    // write take as no CRC wanted.
    auto* ctx = static_cast<CryptoContext*>(std::calloc(1, sizeof(CryptoContext)));
    if (!ctx)
        return nullptr;
    if (withCrc)
    {
        ctx->crc = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
        if (!ctx->crc)
        {
            std::free(ctx);
            return nullptr;
        }
        Crc32Reset(ctx->crc);
    }
    return ctx;
}

void CryptoFreeContext(CryptoContext* ctx)
{
    if (!ctx)
        return;
    std::free(ctx->crc);
    std::free(ctx);
}

size_t CryptoRead(CryptoContext* ctx, void* buffer, size_t size, size_t count, FILE* file)
{
    if (TooLarge(size, count))
        return 0;
    // A context is used by one thread at a time; the unlocked form skips stdio's lock, which
    // costs more than the transfer when every field is its own call.
    const size_t got = fread_unlocked(ctx->buffer, size, count, file);
    // Returns before the CRC, the position and the caller's buffer are touched.
    if (got < count)
        return got;
    const size_t bytes = size * count;
    // The context's buffer still holds the enciphered bytes here; the deciphered ones go straight
    // to the caller.
    if (ctx->crc)
        Crc32Accumulate(ctx->crc, ctx->buffer, bytes);
    const KeyTables& t = Tables();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = Decipher(t, ctx->position + i, ctx->buffer[i]);
    ctx->position += bytes;
    ctx->count += bytes;
    return count;
}

size_t CryptoWrite(CryptoContext* ctx, const void* data, size_t size, size_t count, FILE* file)
{
    if (TooLarge(size, count))
        return 0;
    const size_t bytes = size * count;
    const KeyTables& t = Tables();
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // Enciphers into the context's buffer, so the caller's data stays unchanged and the CRC below
    // sees what goes to the file.
    for (size_t i = 0; i < bytes; ++i)
        ctx->buffer[i] = Encipher(t, ctx->position + i, in[i]);
    ctx->position += bytes;
    if (ctx->crc)
        Crc32Accumulate(ctx->crc, ctx->buffer, bytes);
    const size_t written = fwrite_unlocked(ctx->buffer, size, count, file);
    // The result is in items, so it is scaled to bytes.
    ctx->count += written * size;
    return written;
}
