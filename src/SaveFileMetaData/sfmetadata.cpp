#include "SaveFileMetaData/sfmetadata.h"

#include "SerDes/serdes.h"
#include "SerDes/serdesbytes.h"

#include <cstring>

namespace {

constexpr size_t kSize = 3976;

static_assert(sizeof(SfMetaData_t) == kSize);
static_assert(offsetof(SfMetaData_t, memo) == 8);
static_assert(offsetof(SfMetaData_t, cycle) == 520);
static_assert(offsetof(SfMetaData_t, date) == 524);
static_assert(offsetof(SfMetaData_t, stats) == 532);
static_assert(offsetof(SfMetaData_t, lastName) == 608);
static_assert(offsetof(SfMetaData_t, firstName) == 1120);
static_assert(offsetof(SfMetaData_t, quirks) == 1632);
static_assert(offsetof(SfMetaData_t, randSeed) == 1644);
static_assert(offsetof(SfMetaData_t, plotArc) == 1660);
static_assert(offsetof(SfMetaData_t, build) == 1668);

void PutString(uint8_t* out, const char (&field)[SF_STRING_SIZE])
{
    const size_t n = strnlen(field, SF_STRING_SIZE - 1);
    std::memcpy(out, field, n);  // the rest of the field stays 0
}

void GetString(char (&field)[SF_STRING_SIZE], const uint8_t* in)
{
    std::memcpy(field, in, SF_STRING_SIZE);
    field[SF_STRING_SIZE - 1] = '\0';
}

}  // namespace

size_t SfMetaDataSizeInBytes()
{
    return kSize;
}

void SfMetaDataToBytes(const SfMetaData_t* m, uint8_t* out)
{
    std::memset(out, 0, kSize);
    SerdesPutU32(out + 0, m->magic);
    SerdesPutI32(out + 4, m->version);
    PutString(out + 8, m->memo);
    SerdesPutI16(out + 520, m->cycle);
    SerdesPutI32(out + 524, m->date);
    SerdesPutI32(out + 528, m->periodEnd);
    SerdesStatsToBytes(&m->stats, out + 532);
    PutString(out + 608, m->lastName);
    PutString(out + 1120, m->firstName);
    SerdesPutU32(out + 1632, m->quirks);
    SerdesPutI32(out + 1636, m->birthday);
    SerdesPutI32(out + 1640, m->bloodType);
    SerdesPutU32(out + 1644, m->randSeed);
    SerdesPutU32(out + 1648, m->endingBits1);
    SerdesPutU32(out + 1652, m->endingBits2);
    SerdesPutU32(out + 1660, m->plotArc);
    SerdesPutU32(out + 1664, m->randomArc);
    PutString(out + 1668, m->build);
}

void SfMetaDataFromBytes(SfMetaData_t* m, const uint8_t* in)
{
    std::memset(m, 0, sizeof *m);
    m->magic = SerdesGetU32(in + 0);
    m->version = SerdesGetI32(in + 4);
    GetString(m->memo, in + 8);
    m->cycle = SerdesGetI16(in + 520);
    m->date = SerdesGetI32(in + 524);
    m->periodEnd = SerdesGetI32(in + 528);
    SerdesStatsFromBytes(&m->stats, in + 532);
    GetString(m->lastName, in + 608);
    GetString(m->firstName, in + 1120);
    m->quirks = SerdesGetU32(in + 1632);
    m->birthday = SerdesGetI32(in + 1636);
    m->bloodType = SerdesGetI32(in + 1640);
    m->randSeed = SerdesGetU32(in + 1644);
    m->endingBits1 = SerdesGetU32(in + 1648);
    m->endingBits2 = SerdesGetU32(in + 1652);
    m->plotArc = SerdesGetU32(in + 1660);
    m->randomArc = SerdesGetU32(in + 1664);
    GetString(m->build, in + 1668);
}

int SfLoad(SfMetaData_t* meta, const char* path)
{
    if (!meta)
        return 1;
    SerdesContext* ctx = SerdesCreateContextForRead(path, 0);
    if (!ctx)
        return 1;
    uint8_t bytes[kSize];
    const int result = SerdesReadMetaDataChunk(ctx, kSize, bytes);
    SerdesDestroyContext(ctx);
    if (result != 0)
        return 1;
    SfMetaDataFromBytes(meta, bytes);
    return 0;
}

int SfSave(const SfMetaData_t* meta, const char* path)
{
    if (!meta)
        return 1;
    SerdesContext* ctx = SerdesCreateContextForReplace(path, 1);
    if (!ctx)
        return 1;
    uint8_t bytes[kSize];
    SfMetaDataToBytes(meta, bytes);
    const int written = SerdesWriteMetaDataChunk(ctx, kSize, bytes);
    return SerdesFinishReplace(ctx, written == 0 ? 1 : 0) == 0 ? 0 : 1;
}
