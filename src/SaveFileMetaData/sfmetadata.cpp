/*
 * Converts the save record between its struct and its file bytes, and loads or saves it as one
 * chunk. SyncFields names the fields once, and Writer and Reader each walk a byte buffer with a
 * running offset, so one list serves both directions. SfSave fills the buffer before writing it;
 * SfLoad reads the whole buffer before converting it.
 */
#include "SaveFileMetaData/sfmetadata.h"

#include "SerDes/serdes.h"
#include "SerDes/serdesbytes.h"
#include "Utilities/assertion.h"

#include <cstring>

namespace {

// A new field must take its bytes from a reserved area, or the build stops here.
static_assert(sizeof(SfMetaData_t) == SF_METADATA_SIZE);

// The record's fields in file order, for both directions: Io is a Writer or a Reader, Meta the
// record, const when writing. Reserved bytes are skipped (zero when written).
template <class Io, class Meta>
void SyncFields(Io& io, Meta* m)
{
    // The order of these calls is the file layout. Swapping two would still round-trip, since both
    // directions change together, but existing files would be misread.
    io.U32(m->magic);
    io.I32(m->version);
    io.Str(m->memo);
    io.I16(m->cycle);
    io.Skip(sizeof m->reserved1);
    io.I32(m->date);
    io.I32(m->periodEnd);
    io.Stats(m->stats);
    io.Str(m->lastName);
    io.Str(m->firstName);
    io.U32(m->quirks);
    io.I32(m->birthday);
    io.I32(m->bloodType);
    io.U32(m->randSeed);
    io.U32(m->endingBits1);
    io.U32(m->endingBits2);
    io.Skip(sizeof m->reserved2);
    io.U32(m->plotArc);
    io.U32(m->randomArc);
    io.Str(m->build);
    io.Skip(sizeof m->reserved3);
}

class Writer
{
public:
    explicit Writer(uint8_t* out) : myOut(out) { std::memset(out, 0, SF_METADATA_SIZE); }
    void U32(uint32_t v) { SerdesPutU32(Next(4), v); }
    void I32(int32_t v) { SerdesPutI32(Next(4), v); }
    void I16(int16_t v) { SerdesPutI16(Next(2), v); }
    void Stats(const SerdesStats& v) { SerdesStatsToBytes(&v, Next(SERDES_STATS_SIZE)); }
    // Stops at the NUL, so stale bytes behind it never reach the file. A field with 512 non-zero
    // characters loses the last: 511 are copied and the final byte stays 0.
    void Str(const char (&field)[SF_STRING_SIZE])
    {
        // The rest of the field stays 0.
        std::memcpy(Next(SF_STRING_SIZE), field, strnlen(field, SF_STRING_SIZE - 1));
    }
    void Skip(size_t n) { Next(n); }
    size_t Size() const { return myAt; }

private:
    // Moves on without a bounds check: the buffer must hold SF_METADATA_SIZE bytes, and the total
    // is compared only after the last field.
    uint8_t* Next(size_t n)
    {
        uint8_t* at = myOut + myAt;
        myAt += n;
        return at;
    }
    uint8_t* myOut;
    size_t myAt = 0;
};

class Reader
{
public:
    explicit Reader(const uint8_t* in) : myIn(in) {}
    void U32(uint32_t& v) { v = SerdesGetU32(Next(4)); }
    void I32(int32_t& v) { v = SerdesGetI32(Next(4)); }
    void I16(int16_t& v) { v = SerdesGetI16(Next(2)); }
    void Stats(SerdesStats& v) { SerdesStatsFromBytes(&v, Next(SERDES_STATS_SIZE)); }
    void Str(char (&field)[SF_STRING_SIZE])
    {
        std::memcpy(field, Next(SF_STRING_SIZE), SF_STRING_SIZE);
        field[SF_STRING_SIZE - 1] = '\0';
    }
    void Skip(size_t n) { Next(n); }
    size_t Size() const { return myAt; }

private:
    const uint8_t* Next(size_t n)
    {
        const uint8_t* at = myIn + myAt;
        myAt += n;
        return at;
    }
    const uint8_t* myIn;
    size_t myAt = 0;
};

}  // namespace

size_t SfMetaDataSizeInBytes()
{
    return SF_METADATA_SIZE;
}

void SfMetaDataToBytes(const SfMetaData_t* m, uint8_t* out)
{
    Writer writer(out);
    SyncFields(writer, m);
    RENAI_ASSERT(writer.Size() == SF_METADATA_SIZE);
}

void SfMetaDataFromBytes(SfMetaData_t* m, const uint8_t* in)
{
    // Reader skips the reserved areas, so they are cleared here.
    std::memset(m, 0, sizeof *m);
    Reader reader(in);
    SyncFields(reader, m);
    RENAI_ASSERT(reader.Size() == SF_METADATA_SIZE);
}

int SfLoad(SfMetaData_t* meta, const char* path)
{
    if (!meta)
        return 1;
    SerdesContext* ctx = SerdesCreateContextForRead(path, 0);
    if (!ctx)
        return 1;
    // A local buffer, so that a failed read never touches meta.
    uint8_t bytes[SF_METADATA_SIZE];
    const int result = SerdesReadMetaDataChunk(ctx, SF_METADATA_SIZE, bytes);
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
    uint8_t bytes[SF_METADATA_SIZE];
    SfMetaDataToBytes(meta, bytes);
    const int written = SerdesWriteMetaDataChunk(ctx, SF_METADATA_SIZE, bytes);
    // Called after a failed write too, because it also frees the context and removes the temporary
    // file.
    return SerdesFinishReplace(ctx, written == 0 ? 1 : 0) == 0 ? 0 : 1;
}
