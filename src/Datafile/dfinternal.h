// Shared between the units of the data-file layer only; includes Allegro.
#pragma once

#include <allegro.h>

#include <mutex>

struct DfObject;

// Serialises every datafile read: Allegro keeps the packfile password as one process-wide value.
std::mutex& DfLoadMutex();

// Sets the password, runs the load, clears the password; the caller holds DfLoadMutex().
class DfPasswordScope {
public:
    DfPasswordScope();
    ~DfPasswordScope();
    DfPasswordScope(const DfPasswordScope&) = delete;
    DfPasswordScope& operator=(const DfPasswordScope&) = delete;
};

void DfLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline DATAFILE* DfToDatafile(DfObject* object) { return reinterpret_cast<DATAFILE*>(object); }
inline DfObject* DfFromDatafile(DATAFILE* object) { return reinterpret_cast<DfObject*>(object); }

bool DfIsBitmapObject(const DATAFILE* object);
