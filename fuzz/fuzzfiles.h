// What the harnesses share: a private scratch folder (in memory where the system has one, so
// the readers' and writers' file work stays cheap), whole-file writes, and the stream cipher
// applied to a whole buffer. Inputs are plain bytes: the harness enciphers them and supplies
// the CRC words, so the fuzzer's changes reach the readers past the cipher and the CRC gate.
#pragma once

#include "Utilities/crypto.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;

// Created at the first call and removed at exit.
inline const std::string& FuzzFolder()
{
    // Never destroyed: the removal at exit still needs it.
    static const std::string* folder = [] {
        const char* shm = "/dev/shm";
        std::string pattern =
            std::string(access(shm, W_OK) == 0 ? shm : "/tmp") + "/bq-fuzz.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

inline bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

inline bool FuzzWriteFile(const std::string& path, const FuzzBytes& bytes)
{
    return FuzzWriteFile(path, bytes.data(), bytes.size());
}

// The bytes as the cipher leaves them, the first at keystream position start.
inline FuzzBytes FuzzEncipher(const uint8_t* plain, size_t size, uint64_t start = 0)
{
    FuzzBytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = CryptoEncipherByte(start + i, plain[i]);
    return out;
}

inline FuzzBytes FuzzDecipher(const uint8_t* cipher, size_t size, uint64_t start = 0)
{
    FuzzBytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = CryptoDecipherByte(start + i, cipher[i]);
    return out;
}
