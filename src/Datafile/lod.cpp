/*
 * Finds single objects in the cache datafiles and shares them between threads through one map of
 * counted entries. DfLodLoad creates an entry or counts up an existing one, and DfLodFree counts
 * it down and drops it at zero. In between, DfLodRelease may take the object away while the entry
 * stays, and DfLodFind then reads it back in. File reads and unloading happen with the map mutex
 * let go, so DfLodLoad and DfLodFind look the name up again after a read, as another thread may
 * have added, refilled or removed the entry.
 */
#include "Datafile/lod.h"

#include "Datafile/datafile.h"
#include "Datafile/dfinternal.h"
#include "Utilities/assertion.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct DfResource
{
    int count;         // outstanding loads
    DATAFILE* object;  // owned: one object as load_datafile_object returns it; null once
                       // released, read again when next found
};

constexpr const char kSepiaPrefix[] = "SEPIA:";
// sizeof counts the terminating null, so this is 7 - 1 = 6, the characters to skip.
constexpr std::size_t kSepiaPrefixLength = sizeof kSepiaPrefix - 1;

// Guarded by LodMapMutex(). Reads of the cache files are serialised by DfLoadMutex() instead,
// so lookups never wait for a file read.
std::map<std::string, DfResource, std::less<>> theLodMap;

Mutex LodMapMutex()
{
    static const Mutex theLodMapMutex = DfMakeProcessMutex();
    return theLodMapMutex;
}

// The first file that holds the name wins, so the order of the list decides between duplicates.
// The caller owns the object returned.
DATAFILE* ReadFromCacheFiles(const char* objectName)
{
    char mediaLod[1100];
    std::snprintf(mediaLod, sizeof mediaLod, "%s/lod.dat", DfGetMediaFolder());
    const char* const files[] = {"datafiles/media/lod0.dat", "datafiles/media/lod1a.dat",
                                 "datafiles/media/lod2.dat", mediaLod};
    // Declared before the password scope so that it is destroyed after it: the password is cleared
    // while the mutex is still held. Both also cover the read from the main datafile at the end.
    DfLock lock(DfLoadMutex());
    DfPasswordScope password;
    for (const char* file : files)
    {
        if (!DfCheckDatafile(file, DfCheckKind::Cache))
            continue;
        if (DATAFILE* object = load_datafile_object(file, objectName))
            return object;
    }
    return DfIsReadWhenShown(objectName) ? DfReadFromMain(objectName) : nullptr;
}

// Single precision, truncated, clamped; the factor 0.3 darkens the picture. Alpha is kept.
bool SepiaTint(DATAFILE* object)
{
    if (!DfIsBitmapObject(object))
        return false;
    BITMAP* bitmap = static_cast<BITMAP*>(object->dat);
    if (bitmap_color_depth(bitmap) != 32)
        return false;
    auto clamp = [](float value) -> unsigned char {
        const int truncated = static_cast<int>(value);
        return static_cast<unsigned char>(truncated > 255 ? 255 : truncated);
    };
    for (int y = 0; y < bitmap->h; ++y)
    {
        unsigned char* pixel = bitmap->line[y];
        for (int x = 0; x < bitmap->w; ++x, pixel += 4)
        {
            // All three channels are copied first, because each result needs the old values and
            // the pixel is overwritten in place. White (255, 255, 255) becomes 103, 92, 71: the
            // first is 0.3 * 1.351 * 255 = 103.35, truncated.
            const float r = pixel[0], g = pixel[1], b = pixel[2];
            pixel[0] = clamp(0.3f * (0.393f * r + 0.769f * g + 0.189f * b));
            pixel[1] = clamp(0.3f * (0.349f * r + 0.686f * g + 0.168f * b));
            pixel[2] = clamp(0.3f * (0.272f * r + 0.534f * g + 0.131f * b));
        }
    }
    return true;
}

// NAME read from the cache files, tinted when it asks for sepia; null when it cannot be.
DATAFILE* ReadEntry(const char* name)
{
    // The files know only the plain name: "SEPIA:TREE" is looked up as "TREE".
    const bool sepia = std::strncmp(name, kSepiaPrefix, kSepiaPrefixLength) == 0;
    DATAFILE* object = ReadFromCacheFiles(sepia ? name + kSepiaPrefixLength : name);
    if (!object)
        return nullptr;
    if (sepia && !SepiaTint(object))
    {
        DfLog(1, "Cannot tint \"%s\": not a 32-bit picture.", name);
        unload_datafile_object(object);
        return nullptr;
    }
    return object;
}

}  // namespace

// Returns 0 or -1; each success is to be matched by one DfLodFree. A name already entered is only
// counted, even if its picture has been released, so no file is read for it.
int DfLodLoad(const char* name)
{
    RENAI_ASSERT(name);
    {
        DfLock lock(LodMapMutex());
        if (auto it = theLodMap.find(name); it != theLodMap.end())
        {
            ++it->second.count;
            return 0;
        }
    }

    DATAFILE* object = ReadEntry(name);
    if (!object)
        return -1;

    DATAFILE* duplicate = nullptr;
    {
        DfLock lock(LodMapMutex());
        auto [it, inserted] = theLodMap.try_emplace(name, DfResource{1, object});
        if (!inserted)
        {
            // Another thread loaded the same name meanwhile: count this load on its copy.
            ++it->second.count;
            duplicate = object;
        }
    }
    if (duplicate)
        unload_datafile_object(duplicate);
    return 0;
}

// An unknown name is ignored. After two loads the first free leaves the count at 1 and the object
// in place.
void DfLodFree(const char* name)
{
    RENAI_ASSERT(name);
    DATAFILE* unloaded = nullptr;
    {
        DfLock lock(LodMapMutex());
        auto it = theLodMap.find(name);
        if (it == theLodMap.end())
            return;
        if (--it->second.count <= 0)
        {
            unloaded = it->second.object;
            theLodMap.erase(it);
        }
    }
    if (unloaded)
        unload_datafile_object(unloaded);
}

// The object stays the cache's and the count is not raised, so the pointer holds only until the
// entry is freed or released. A name without an entry gives null and is not read.
DfObject* DfLodFind(const char* name)
{
    RENAI_ASSERT(name);
    {
        DfLock lock(LodMapMutex());
        auto it = theLodMap.find(name);
        if (it == theLodMap.end())
            return nullptr;
        if (it->second.object)
            return DfFromDatafile(it->second.object);
    }
    // Released once it became a texture and wanted again: read it for this use.
    DATAFILE* object = ReadEntry(name);
    // Cleared only when the entry takes the object over. It is still set if the entry was freed
    // during the read or another thread refilled it first, and this copy is then unloaded.
    DATAFILE* unused = object;
    DfObject* found = nullptr;
    {
        DfLock lock(LodMapMutex());
        if (auto it = theLodMap.find(name); it != theLodMap.end())
        {
            if (!it->second.object)
            {
                it->second.object = object;
                unused = nullptr;
            }
            if (it->second.object)
                found = DfFromDatafile(it->second.object);
        }
    }
    if (unused)
        unload_datafile_object(unused);
    return found;
}

bool DfLodHas(const char* name)
{
    RENAI_ASSERT(name);
    DfLock lock(LodMapMutex());
    return theLodMap.find(name) != theLodMap.end();
}

bool DfLodHoldsPixels(const char* name)
{
    RENAI_ASSERT(name);
    DfLock lock(LodMapMutex());
    auto it = theLodMap.find(name);
    return it != theLodMap.end() && it->second.object != nullptr;
}

// The count is untouched, but pointers DfLodFind gave out earlier are no longer valid.
void DfLodRelease(const char* name)
{
    RENAI_ASSERT(name);
    DATAFILE* released = nullptr;
    {
        DfLock lock(LodMapMutex());
        auto it = theLodMap.find(name);
        if (it == theLodMap.end() || !it->second.object || !DfIsBitmapObject(it->second.object))
            return;
        released = it->second.object;
        it->second.object = nullptr;
    }
    unload_datafile_object(released);
}

// NAME must already be an entry; a released one is counted without being read.
void DfLodRefInc(const char* name)
{
    RENAI_ASSERT(name);
    DfLock lock(LodMapMutex());
    RENAI_ASSERT(theLodMap.find(name) != theLodMap.end());
    ++theLodMap.find(name)->second.count;
}

// Drops entries whatever their count. The swap empties the map in one step under the mutex, and a
// later DfLodFree of such a name finds nothing.
void DfLodFreeAll()
{
    std::map<std::string, DfResource, std::less<>> entries;
    {
        DfLock lock(LodMapMutex());
        entries.swap(theLodMap);
    }
    for (auto& [name, resource] : entries)
        if (resource.object)
            unload_datafile_object(resource.object);
}
