// The metadata record at the head of every save file: SF_METADATA_SIZE bytes, one enciphered chunk. The
// record is a file format: it is converted field by field (SfMetaDataToBytes/FromBytes), and
// its reserved areas are always written as zeros.
#pragma once

#include "SerDes/serdestypes.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t SaveFileMagic = 0xC0DEBABE;
constexpr int32_t SaveFileVersion = 2;
constexpr size_t SF_STRING_SIZE = 512;     // memo, names and build: at most 511 characters
constexpr size_t SF_METADATA_SIZE = 3976;  // the record in the file

struct SfMetaData_t
{
    uint32_t magic;
    int32_t version;
    char memo[SF_STRING_SIZE];
    int16_t cycle;
    uint8_t reserved1[2];
    int32_t date;       // scalar of the current date
    int32_t periodEnd;  // scalar of the end of the running period
    SerdesStats stats;  // the player's stat block
    char lastName[SF_STRING_SIZE];
    char firstName[SF_STRING_SIZE];
    uint32_t quirks;
    int32_t birthday;   // date scalar of year 0
    int32_t bloodType;  // 1 A, 2 B, 3 AB, 4 O
    uint32_t randSeed;
    uint32_t endingBits1;
    uint32_t endingBits2;
    uint8_t reserved2[4];
    uint32_t plotArc;
    uint32_t randomArc;
    char build[SF_STRING_SIZE];
    uint8_t reserved3[1796];
};

size_t SfMetaDataSizeInBytes();

// Field by field, little-endian; reserved bytes are written as 0. The reader ends every string
// field at its last byte, so a record from a file always holds terminated strings.
void SfMetaDataToBytes(const SfMetaData_t* meta, uint8_t* out);
void SfMetaDataFromBytes(SfMetaData_t* meta, const uint8_t* in);

// Reads the first SF_METADATA_SIZE bytes of the file (no CRC) as one enciphered chunk into meta: 0, or 1
// when the file cannot be opened or is too short (meta unchanged).
int SfLoad(SfMetaData_t* meta, const char* path);
// Writes the record as one chunk into a new file (with a CRC register), replacing path only
// when complete: 0 or 1.
int SfSave(const SfMetaData_t* meta, const char* path);
