/*
 * Loads the story's records from one file into a map per kind and hands out pointers to them by
 * id. Init empties the store, then sorts each record it reads into its map by tag; the getters
 * only look up, and the arc finders walk the arcs to see which one lists an event. Purge, also run
 * by the destructor, frees the records, so pointers obtained earlier end with it.
 */
#include "Engine/egnonvolatiles.h"

#include "SerDes/serdes.h"

namespace {

bool ListHoldsId(const SerdesList& list, uint32_t id)
{
    for (const SerdesListNode* n = list.head; n; n = n->next)
        if (n->id == id)
            return true;
    return false;
}

// The pointer to member picks which of an arc's event lists is searched. An event listed by arcs 3
// and 7 gives arc 3, as the map is walked in ascending id.
SerdesArc* FindArc(const EgArcMap& arcs, SerdesList SerdesArc::*list, uint32_t eventId)
{
    for (const auto& [id, arc] : arcs)
        if (ListHoldsId(arc->*list, eventId))
            return arc;
    return nullptr;
}

}  // namespace

EgNonVolatiles::~EgNonVolatiles()
{
    Purge();
}

int EgNonVolatiles::Init(const char* path, uint32_t expectedCrc, bool verify)
{
    Purge();
    // The tag decides the cast, so each case has to pair it with its own record type and free
    // function. A tag without a case returns false, which makes the read fail.
    const int result =
        SerdesReadFile(path, verify, expectedCrc, [this](uint32_t tag, void* record) {
            switch (tag)
            {
            case SERDES_TAG_EVENT:
                EgRecordMapPut(myEventMap, static_cast<SerdesEvent*>(record), SerdesFreeEvent);
                return true;
            case SERDES_TAG_PROCEDURE:
                EgRecordMapPut(myProcedureMap, static_cast<SerdesProcedure*>(record),
                               SerdesFreeProcedure);
                return true;
            case SERDES_TAG_FUNCTION:
                EgRecordMapPut(myFunctionMap, static_cast<SerdesFunction*>(record),
                               SerdesFreeFunction);
                return true;
            case SERDES_TAG_LOCATION:
                EgRecordMapPut(myLocationMap, static_cast<SerdesLocation*>(record),
                               SerdesFreeLocation);
                return true;
            case SERDES_TAG_ARC:
                EgRecordMapPut(myArcMap, static_cast<SerdesArc*>(record), SerdesFreeArc);
                return true;
            case SERDES_TAG_ACTIVITY:
                EgRecordMapPut(myActivityMap, static_cast<SerdesActivity*>(record),
                               SerdesFreeActivity);
                return true;
            default:
                return false;
            }
        });
    // Records read before the fault are already in the maps and are dropped here. A CRC mismatch,
    // -2, keeps them.
    if (result == -1)
        Purge();
    return result;
}

SerdesLocation* EgNonVolatiles::GetLocation(uint32_t id) const
{
    return EgRecordMapGet(myLocationMap, id);
}

SerdesEvent* EgNonVolatiles::GetEvent(uint32_t id) const
{
    return EgRecordMapGet(myEventMap, id);
}

SerdesProcedure* EgNonVolatiles::GetProcedure(uint32_t id) const
{
    return EgRecordMapGet(myProcedureMap, id);
}

SerdesFunction* EgNonVolatiles::GetFunction(uint32_t id) const
{
    return EgRecordMapGet(myFunctionMap, id);
}

SerdesArc* EgNonVolatiles::GetArc(uint32_t id) const
{
    return EgRecordMapGet(myArcMap, id);
}

SerdesArc* EgNonVolatiles::FindEventArcEnter(uint32_t eventId) const
{
    return FindArc(myArcMap, &SerdesArc::enterEvents, eventId);
}

SerdesArc* EgNonVolatiles::FindEventArcExit(uint32_t eventId) const
{
    return FindArc(myArcMap, &SerdesArc::exitEvents, eventId);
}

SerdesArc* EgNonVolatiles::FindEventArcMembers(uint32_t eventId) const
{
    return FindArc(myArcMap, &SerdesArc::memberEvents, eventId);
}

SerdesActivity* EgNonVolatiles::GetActivity(uint32_t id) const
{
    return EgRecordMapGet(myActivityMap, id);
}

// A new kind of record needs a line here as well as a case in Init.
void EgNonVolatiles::Purge()
{
    EgRecordMapPurge(myLocationMap, SerdesFreeLocation);
    EgRecordMapPurge(myEventMap, SerdesFreeEvent);
    EgRecordMapPurge(myProcedureMap, SerdesFreeProcedure);
    EgRecordMapPurge(myFunctionMap, SerdesFreeFunction);
    EgRecordMapPurge(myArcMap, SerdesFreeArc);
    EgRecordMapPurge(myActivityMap, SerdesFreeActivity);
}

EgEventMap& EgNonVolatiles::GetEventMap()
{
    return myEventMap;
}

EgActivityMap& EgNonVolatiles::GetActivityMap()
{
    return myActivityMap;
}
