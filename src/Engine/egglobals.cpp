/*
 * Owns the global and omake records read from a tagged file, in maps by id, with a name index and
 * an order list beside the omake map. Read empties everything and then files each record by its
 * tag. MergeGlobalsFile reads a saved file into a temporary object, copies its values onto the
 * records already here and writes the result back to the same path. The full set must therefore be
 * loaded first, because ids found only in the saved file are not carried over.
 */
#include "Engine/egglobals.h"

#include "SerDes/serdes.h"
#include "Utilities/assertion.h"
#include "Utilities/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

EgGlobals::~EgGlobals()
{
    Purge();
}

int EgGlobals::Init(const char* path, uint32_t expectedCrc, bool verify)
{
    return Read(path, expectedCrc, verify);
}

SerdesGlobal* EgGlobals::GetGlobal(uint32_t id) const
{
    // The id must exist, as the result of find is dereferenced unchecked below; only the lookup by
    // resource name can answer null.
    RENAI_ASSERT(myGlobalMap.find(id) != myGlobalMap.end());
    return myGlobalMap.find(id)->second;
}

SerdesOmake* EgGlobals::GetOmake(uint32_t id) const
{
    RENAI_ASSERT(myOmakeMap.find(id) != myOmakeMap.end());
    return myOmakeMap.find(id)->second;
}

SerdesOmake* EgGlobals::GetOmakeFromResource(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = myOmakeResourceMap.find(name);
    return it == myOmakeResourceMap.end() ? nullptr : it->second;
}

void EgGlobals::PutOmake(SerdesOmake* item)
{
    auto it = myOmakeMap.find(item->id);
    if (it == myOmakeMap.end())
    {
        myOmakeMap.emplace(item->id, item);
        // Only a new id is added, so a replaced record keeps its place in the order.
        myOmakeWellOrderedList.push_back(item->id);
    }
    else
    {
        SerdesOmake* old = it->second;
        if (old->resource && *old->resource)
        {
            // Unlink before freeing, or the index would keep a pointer to a freed record. The
            // entry is erased only if it still points to the old record, since another omake with
            // the same resource name may have taken it over.
            auto named = myOmakeResourceMap.find(old->resource);
            if (named != myOmakeResourceMap.end() && named->second == old)
                myOmakeResourceMap.erase(named);
        }
        SerdesFreeOmake(old);
        it->second = item;
    }
    // For a shared name the latest record wins; records without a name are not indexed.
    if (item->resource && *item->resource)
        myOmakeResourceMap[item->resource] = item;
}

int EgGlobals::Read(const char* path, uint32_t expectedCrc, bool verify)
{
    Purge();
    return SerdesReadFile(path, verify, expectedCrc, [this](uint32_t tag, void* record) {
        switch (tag)
        {
        case SERDES_TAG_GLOBAL:
            EgRecordMapPut(myGlobalMap, static_cast<SerdesGlobal*>(record), SerdesFreeGlobal);
            return true;
        case SERDES_TAG_OMAKE:
            PutOmake(static_cast<SerdesOmake*>(record));
            return true;
        default:
            return false;
        }
    });
}

int EgGlobals::Write(const char* path) const
{
    SerdesContext* ctx = SerdesCreateContextForReplace(path, 0);
    if (!ctx)
        return -1;
    // After the first failure the remaining records are skipped, but SerdesFinishReplace still
    // runs and is told of it.
    bool ok = true;
    for (const auto& [id, global] : myGlobalMap)
        ok = ok && SerdesWriteGlobal(ctx, global) == 0;
    for (const auto& [id, item] : myOmakeMap)
        ok = ok && SerdesWriteOmake(ctx, item) == 0;
    return SerdesFinishReplace(ctx, ok ? 1 : 0);
}

void EgGlobals::Merge(const EgGlobals& other)
{
    for (const auto& [id, theirs] : other.myGlobalMap)
        if (SerdesGlobal* mine = EgRecordMapGet(myGlobalMap, id))
            mine->value = theirs->value;
    for (const auto& [id, theirs] : other.myOmakeMap)
    {
        if (SerdesOmake* mine = EgRecordMapGet(myOmakeMap, id))
        {
            // The smaller counter wins: 3 here and 1 in the file gives 1. The seen value is taken
            // over as it is.
            mine->counter = std::min(mine->counter, theirs->counter);
            mine->seen = theirs->seen;
        }
    }
}

void EgGlobals::Purge()
{
    // The name index points into the omake records, so it is emptied before they are freed.
    // Pointers handed out by the getters end here too.
    myOmakeResourceMap.clear();
    myOmakeWellOrderedList.clear();
    EgRecordMapPurge(myGlobalMap, SerdesFreeGlobal);
    EgRecordMapPurge(myOmakeMap, SerdesFreeOmake);
}

EgOmakeMap& EgGlobals::GetOmakeMap()
{
    return myOmakeMap;
}

EgOmakeList& EgGlobals::GetOmakeWellOrderedList()
{
    return myOmakeWellOrderedList;
}

int EgGlobals::MergeGlobalsFile(const char* path)
{
    if (!path)
        return -1;
    // The notice describes this call only and stays empty when the file was read in full.
    myMergeNotice.clear();
    EgGlobals saved;
    const int read = saved.Read(path, 0, false);
    // Merges even after a failed read, so the records read before the error still count.
    Merge(saved);
    // Only a file of ours is kept aside, under a name no copy kept before has; anything else
    // under the name was never read.
    struct stat info;
    // A missing file fails both the read and stat, so it goes straight on to Write, which creates
    // it.
    if (read != 0 && stat(path, &info) == 0 && S_ISREG(info.st_mode))
    {
        const std::string kept = RegularFileFreeSeriesName(std::string(path) + ".bad");
        myMergeNotice = std::string(path) + ": could be read only in part; ";
        if (kept.empty())
        {
            myMergeNotice += "kept as it is (every name to keep it under is taken)";
            // Returning before Write keeps the partly read file from being overwritten; the merged
            // values remain in memory.
            return -1;
        }
        if (std::rename(path, kept.c_str()) != 0)
        {
            myMergeNotice += "kept as it is (" + kept + ": " + std::strerror(errno) + ")";
            return -1;
        }
        myMergeNotice += "kept as " + kept;
    }
    return Write(path);
}
