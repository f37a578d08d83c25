// The level-of-detail cache: single objects read on demand from the cache datafiles, entered
// under the full requested name with a reference count. A "SEPIA:" prefix asks for a
// sepia-tinted copy of a 32-bit picture, kept as its own entry. Safe to use from the loader
// thread and the main thread at the same time.
#pragma once

struct DfObject;

int DfLodLoad(const char* name);
void DfLodFree(const char* name);
DfObject* DfLodFind(const char* name);
void DfLodRefInc(const char* name);
// Whether NAME is an entry, without reading a released one again.
bool DfLodHas(const char* name);
// Whether NAME is an entry whose object is in memory.
bool DfLodHoldsPixels(const char* name);
// A picture that has been made a texture: its pixels go now and the entry stays counted;
// DfLodFind reads it again if it is wanted before the last free. Anything else is kept.
void DfLodRelease(const char* name);
void DfLodFreeAll();
