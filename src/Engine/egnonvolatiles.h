// The story itself: events, procedures, functions, locations, arcs and activities, read once
// from the non-volatile story-data file and never changed. Owns its records. Embedded in the
// engine object.
#pragma once

#include "Engine/egrecordmap.h"
#include "SerDes/serdestypes.h"

using EgLocationMap = EgRecordMap<SerdesLocation>;
using EgEventMap = EgRecordMap<SerdesEvent>;
using EgProcedureMap = EgRecordMap<SerdesProcedure>;
using EgFunctionMap = EgRecordMap<SerdesFunction>;
using EgArcMap = EgRecordMap<SerdesArc>;
using EgActivityMap = EgRecordMap<SerdesActivity>;

class EgNonVolatiles
{
public:
    EgNonVolatiles() = default;
    EgNonVolatiles(const EgNonVolatiles&) = delete;
    EgNonVolatiles& operator=(const EgNonVolatiles&) = delete;
    virtual ~EgNonVolatiles();

    // Purges, then reads the file. 0; -1 when it cannot be opened, holds a kind this store
    // does not keep or is malformed (the store is then empty); -2 when verify and the CRC
    // register after the last object differs from expectedCrc.
    virtual int Init(const char* path, uint32_t expectedCrc, bool verify);

    // The record or null.
    virtual SerdesLocation* GetLocation(uint32_t id) const;
    virtual SerdesEvent* GetEvent(uint32_t id) const;
    virtual SerdesProcedure* GetProcedure(uint32_t id) const;
    virtual SerdesFunction* GetFunction(uint32_t id) const;
    virtual SerdesArc* GetArc(uint32_t id) const;
    // The first arc in ascending id whose enter (exit, member) events hold eventId, or null.
    virtual SerdesArc* FindEventArcEnter(uint32_t eventId) const;
    virtual SerdesArc* FindEventArcExit(uint32_t eventId) const;
    virtual SerdesArc* FindEventArcMembers(uint32_t eventId) const;
    virtual SerdesActivity* GetActivity(uint32_t id) const;

    virtual void Purge();

    virtual EgEventMap& GetEventMap();
    virtual EgActivityMap& GetActivityMap();

private:
    EgLocationMap myLocationMap;  // owned records
    EgEventMap myEventMap;
    EgProcedureMap myProcedureMap;
    EgFunctionMap myFunctionMap;
    EgArcMap myArcMap;
    EgActivityMap myActivityMap;
};
