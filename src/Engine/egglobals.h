// The state that survives across games: global variables and the extras items, read from the
// globals story-data file and merged with the global extras file ("omake.sav"). Owns its
// records. Alongside the maps it keeps the item ids in file order (the gallery's order) and the
// items by resource name.
#pragma once

#include "Engine/egrecordmap.h"
#include "SerDes/serdestypes.h"

#include <map>
#include <string>
#include <vector>

using EgGlobalMap = EgRecordMap<SerdesGlobal>;
using EgOmakeMap = EgRecordMap<SerdesOmake>;
using EgOmakeList = std::vector<uint32_t>;
using EgOmakeResourceMap = std::map<std::string, SerdesOmake*>;  // not owned

class EgGlobals
{
public:
    EgGlobals() = default;
    EgGlobals(const EgGlobals&) = delete;
    EgGlobals& operator=(const EgGlobals&) = delete;
    virtual ~EgGlobals();

    // Read.
    virtual int Init(const char* path, uint32_t expectedCrc, bool verify);

    // A missing id is a story-data fault and stops the program.
    virtual SerdesGlobal* GetGlobal(uint32_t id) const;
    virtual SerdesOmake* GetOmake(uint32_t id) const;
    // The item whose resource is name, or null.
    virtual SerdesOmake* GetOmakeFromResource(const char* name) const;

    // Purges, then reads globals and extras items. A later record with an id already read
    // replaces the earlier one and keeps its place in the file order. 0; -1 when the file
    // cannot be opened, holds another kind or is malformed (what was read before stays);
    // -2 when verify and the CRC register differs from expectedCrc.
    virtual int Read(const char* path, uint32_t expectedCrc, bool verify);
    // Every global in ascending id, then every item, without CRC or epilogue, into a
    // temporary file renamed over path: a failed write leaves the old file as it was. 0 or -1.
    virtual int Write(const char* path) const;
    // For records other shares with this store: globals take other's value; items take the
    // smaller counter and other's seen flag. Records only in other are ignored.
    virtual void Merge(const EgGlobals& other);
    virtual void Purge();

    virtual EgOmakeMap& GetOmakeMap();
    virtual EgOmakeList& GetOmakeWellOrderedList();

    // The global extras file at start: read it unverified, merge it into this store and write
    // the result back. A file that could only be read in part is first renamed to the first free
    // name of path + ".bad", ".bad2", ... so nothing the player had is overwritten. Returns
    // Write's result (-1 also when that rename fails or no name is free; the file is then left
    // alone).
    int MergeGlobalsFile(const char* path);
    // What the last MergeGlobalsFile has to tell the player: empty when the file was read whole
    // or was not there, else that it was damaged and where it was kept, for the game's log.
    const std::string& GetMergeNotice() const { return myMergeNotice; }

private:
    void PutOmake(SerdesOmake* item);

    EgGlobalMap myGlobalMap;                // owned records
    EgOmakeMap myOmakeMap;                  // owned records
    EgOmakeList myOmakeWellOrderedList;     // item ids in file order
    EgOmakeResourceMap myOmakeResourceMap;  // items with a resource, by name
    std::string myMergeNotice;
};
