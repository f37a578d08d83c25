// Shared between the units of the data-file layer only; includes Allegro.
#pragma once

#include "Thread/thread.h"

#include <allegro.h>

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

inline DATAFILE* DfToDatafile(DfObject* object)
{
    return reinterpret_cast<DATAFILE*>(object);
}
inline DfObject* DfFromDatafile(DATAFILE* object)
{
    return reinterpret_cast<DfObject*>(object);
}

bool DfIsBitmapObject(const DATAFILE* object);
