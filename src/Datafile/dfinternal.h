// Shared between the units of the data-file layer only; includes Allegro.
#pragma once

#include "Thread/thread.h"

#include <allegro.h>

#include <string>

struct DfObject;

// Holds a mutex for its scope.
class DfLock
{
public:
    explicit DfLock(Mutex mutex);
    ~DfLock();
    DfLock(const DfLock&) = delete;
    DfLock& operator=(const DfLock&) = delete;

private:
    Mutex myMutex;
};

// A mutex made on first use and kept for the life of the process.
Mutex DfMakeProcessMutex();

// Serialises every datafile read: Allegro keeps the packfile password as one process-wide value.
Mutex DfLoadMutex();

// Sets the password, runs the load, clears the password; the caller holds DfLoadMutex().
class DfPasswordScope
{
public:
    DfPasswordScope();
    ~DfPasswordScope();
    DfPasswordScope(const DfPasswordScope&) = delete;
    DfPasswordScope& operator=(const DfPasswordScope&) = delete;
};

void DfLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The file the video decoder library is opened from (libtheoradec.so.1 unless set; not copied).
// It is opened at the first video track of the process, so tests set it before any movie.
void DfSetVideoDecoderFile(const char* file);

inline DATAFILE* DfToDatafile(DfObject* object)
{
    return reinterpret_cast<DATAFILE*>(object);
}
inline DfObject* DfFromDatafile(DATAFILE* object)
{
    return reinterpret_cast<DfObject*>(object);
}

bool DfIsBitmapObject(const DATAFILE* object);
// Whether the main datafile leaves the picture of that name on disk at load (the title picture).
bool DfIsReadWhenShown(const char* name);
// One such picture read from the main datafile; null when it cannot be. Caller holds
// DfLoadMutex() and a DfPasswordScope.
DATAFILE* DfReadFromMain(const char* name);

// Whether the game can go on without the datafile: a needed one that fails its check is an error
// (level 0), a cache file a warning, and its resources are then left out.
enum class DfCheckKind
{
    Needed,
    Cache,
};

// Whether the datafile matches the datafile list (always true without one). Each path is checked
// once per list; a failure is logged then, naming the file and what is wrong.
bool DfCheckDatafile(const char* path, DfCheckKind kind);
// The cache files that failed their check, with what was wrong; empty when none did.
std::string DfFailedCacheFiles();
