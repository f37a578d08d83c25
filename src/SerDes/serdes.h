// The story-data stream: a file of tagged objects, every field enciphered and (optionally)
// covered by a CRC-32 register, plus chunks, raw words and the closing epilogue. Results are 0
// for success and -1 for failure unless stated. Readers never trust the file: every length,
// count and nesting depth is checked, and a record that fails half-way is freed.
#pragma once

#include "SerDes/serdestypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

struct CryptoContext;

// One open file and its cipher state. Created and destroyed only by the functions below.
struct SerdesContext
{
    FILE* file;
    CryptoContext* crypto;
    uint64_t offset;  // bytes moved through the file so far
    uint64_t size;    // file size when reading a regular file, else UINT64_MAX
    char* target;     // for a replacing write: the file the data will replace (owned)
};

// Longest string (with its NUL) a field can carry: one cipher call.
constexpr uint32_t SERDES_STRING_MAX = 4096;
// Deepest nesting of command lists (blocks, branches, dialogues, entries) a reader accepts.
constexpr int SERDES_NESTING_MAX = 64;

// Null on any failure, with nothing left open. Only regular files are opened: anything else
// under the name is refused without blocking (Utilities/regularfile.h).
SerdesContext* SerdesCreateContextForRead(const char* path, int crcFlag);
SerdesContext* SerdesCreateContextForWrite(const char* path, int crcFlag);
// Frees the cipher context, closes the file, frees the context; -1 when closing failed (for a
// written file: its data may not be on disk). A replacing write destroyed this way is
// abandoned: its temporary file is removed and the target stays as it was. Null is ignored.
int SerdesDestroyContext(SerdesContext* ctx);

// A write that replaces path only once it is complete: the data goes to path + ".tmp", created
// new whatever stood there (RegularFileCreate).
SerdesContext* SerdesCreateContextForReplace(const char* path, int crcFlag);
// Ends a replacing write and destroys the context. With success non-zero the temporary file is
// flushed to disk and renamed over the target; otherwise (or when any of that fails) it is
// removed and the target keeps its old contents. 0 when the target now holds the new data.
int SerdesFinishReplace(SerdesContext* ctx, int success);

// The tag (1 to 10, or 12) and a new record of that kind (free it with SerdesFreeObject); 0
// when the file's end-of-file indicator was already set; -1 for a null context, a tag that
// cannot be read, an unknown tag or a record that cannot be read (*record is then null).
int SerdesReadNextObject(SerdesContext* ctx, void** record);

// Bodies into caller-allocated records (without the tag). On failure the record's strings and
// lists are freed and cleared; the record itself stays the caller's.
int SerdesReadVariable(SerdesContext* ctx, SerdesVariable* record);
int SerdesReadGlobal(SerdesContext* ctx, SerdesGlobal* record);
int SerdesReadCharacter(SerdesContext* ctx, SerdesCharacter* record);
int SerdesReadEvent(SerdesContext* ctx, SerdesEvent* record);
int SerdesReadProcedure(SerdesContext* ctx, SerdesProcedure* record);
int SerdesReadFunction(SerdesContext* ctx, SerdesFunction* record);
int SerdesReadOmake(SerdesContext* ctx, SerdesOmake* record);
int SerdesReadLocation(SerdesContext* ctx, SerdesLocation* record);
int SerdesReadArc(SerdesContext* ctx, SerdesArc* record);
int SerdesReadActivity(SerdesContext* ctx, SerdesActivity* record);

// Tag and body; -1 when ctx or record is null or a field fails.
int SerdesWriteVariable(SerdesContext* ctx, const SerdesVariable* record);
int SerdesWriteGlobal(SerdesContext* ctx, const SerdesGlobal* record);
int SerdesWriteCharacter(SerdesContext* ctx, const SerdesCharacter* record);
int SerdesWriteEvent(SerdesContext* ctx, const SerdesEvent* record);
int SerdesWriteProcedure(SerdesContext* ctx, const SerdesProcedure* record);
int SerdesWriteFunction(SerdesContext* ctx, const SerdesFunction* record);
int SerdesWriteOmake(SerdesContext* ctx, const SerdesOmake* record);
int SerdesWriteLocation(SerdesContext* ctx, const SerdesLocation* record);
int SerdesWriteArc(SerdesContext* ctx, const SerdesArc* record);
int SerdesWriteActivity(SerdesContext* ctx, const SerdesActivity* record);

// String: uint32 length with the NUL, then the bytes. A null string is written as "". The
// reader fails on a length of 0 or above SERDES_STRING_MAX and on a missing NUL; on success
// *string is a new heap string.
int SerdesReadString(SerdesContext* ctx, char** string);
int SerdesWriteString(SerdesContext* ctx, const char* string);

// Each list reader empties the header it fills (SerdesListInit; it does not free) and appends
// nodes in stream order; on failure the nodes read so far are freed and the list is empty.
int SerdesReadGenericList(SerdesContext* ctx, SerdesList* list);
int SerdesWriteGenericList(SerdesContext* ctx, const SerdesList* list);
int SerdesReadExpList(SerdesContext* ctx, SerdesList* list);
int SerdesWriteExpList(SerdesContext* ctx, const SerdesList* list);
int SerdesReadCmdList(SerdesContext* ctx, SerdesList* list);
int SerdesWriteCmdList(SerdesContext* ctx, const SerdesList* list);
int SerdesReadDialogueList(SerdesContext* ctx, SerdesList* list);
int SerdesWriteDialogueList(SerdesContext* ctx, const SerdesList* list);
int SerdesReadDialogueEntryList(SerdesContext* ctx, SerdesList* list);
int SerdesWriteDialogueEntryList(SerdesContext* ctx, const SerdesList* list);

// Single enciphered little-endian words (each one cipher call), for save bodies of the
// calendar and the scheduler.
int SerdesReadU32(SerdesContext* ctx, uint32_t* value);
int SerdesWriteU32(SerdesContext* ctx, uint32_t value);
int SerdesReadI16(SerdesContext* ctx, int16_t* value);
int SerdesWriteI16(SerdesContext* ctx, int16_t value);

// Tag 12 through the cipher, then the register after it as 4 raw little-endian bytes, also
// stored in *crcOut. -1 for a null argument, a context without CRC, or a failed write.
int SerdesWriteEpilogue(SerdesContext* ctx, uint32_t* crcOut);
// The 4 raw bytes of the epilogue word.
int SerdesReadEpilogue(SerdesContext* ctx, void* buffer);

// One enciphered block of size bytes (at most 4096).
int SerdesReadMetaDataChunk(SerdesContext* ctx, size_t size, void* buffer);
int SerdesWriteMetaDataChunk(SerdesContext* ctx, size_t size, const void* buffer);

// Plain transfer, neither enciphered nor counted in the CRC; the number of items moved.
size_t SerdesReadRaw(SerdesContext* ctx, void* buffer, size_t size, size_t count);
size_t SerdesWriteRaw(SerdesContext* ctx, const void* data, size_t size, size_t count);

// Reads objects to the end of the stream. Each object other than an epilogue (freed and
// skipped) goes to take, which keeps it and returns true, or returns false for a kind it does
// not hold: the object is then freed and reading stops. 0 when the last object ended exactly at
// the end of the file; -1 after a refused kind or an object that failed anywhere, even one cut
// at the file's end (what take kept stays).
int SerdesReadObjects(SerdesContext* ctx,
                      const std::function<bool(uint32_t tag, void* record)>& take);

// Opens path (with a CRC register when verify), reads its objects with SerdesReadObjects and
// closes it. 0; -1 when it cannot be opened or the read fails; -2 when verify and the register
// after the last object differs from expectedCrc.
int SerdesReadFile(const char* path, int verify, uint32_t expectedCrc,
                   const std::function<bool(uint32_t tag, void* record)>& take);

// 1 when a read context has consumed every byte of its file (or the size is unknown): a
// stream whose objects stop earlier was malformed or cut inside an object.
int SerdesContextAtEnd(const SerdesContext* ctx);

// The current register (no final inversion); 0 for a context without CRC.
uint32_t SerdesGetCrc32ValueFromContext(const SerdesContext* ctx);
// Back to 0xFFFFFFFF (no effect without CRC).
void SerdesCrc32Reset(SerdesContext* ctx);

// Read objects from the current position until one of that kind with that id; the caller owns
// it. Every other object read on the way is freed. Null at the end of the objects or on a
// failure.
SerdesActivity* SerdesFindActivity(SerdesContext* ctx, uint32_t id);
SerdesArc* SerdesFindArc(SerdesContext* ctx, uint32_t id);
SerdesFunction* SerdesFindFunction(SerdesContext* ctx, uint32_t id);
SerdesProcedure* SerdesFindProcedure(SerdesContext* ctx, uint32_t id);
SerdesEvent* SerdesFindEvent(SerdesContext* ctx, uint32_t id);
SerdesCharacter* SerdesFindCharacter(SerdesContext* ctx, uint32_t id);
SerdesLocation* SerdesFindLocation(SerdesContext* ctx, uint32_t id);
SerdesVariable* SerdesFindVariable(SerdesContext* ctx, uint32_t id);
SerdesOmake* SerdesFindOmake(SerdesContext* ctx, uint32_t id);
SerdesGlobal* SerdesFindGlobal(SerdesContext* ctx, uint32_t id);
