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
    SerdesContext* ctx = SerdesCreateContextForRead(path, verify ? 1 : 0);
    if (!ctx)
        return -1;
    bool foreign = false;
    void* record = nullptr;
    int tag;
    while (!foreign && (tag = SerdesReadNextObject(ctx, &record)) > 0) {
        switch (tag) {
        case SERDES_TAG_EVENT:
            EgRecordMapPut(myEventMap, static_cast<SerdesEvent*>(record), SerdesFreeEvent);
            break;
        case SERDES_TAG_PROCEDURE:
            EgRecordMapPut(myProcedureMap, static_cast<SerdesProcedure*>(record),
                           SerdesFreeProcedure);
            break;
        case SERDES_TAG_FUNCTION:
            EgRecordMapPut(myFunctionMap, static_cast<SerdesFunction*>(record),
                           SerdesFreeFunction);
            break;
        case SERDES_TAG_LOCATION:
            EgRecordMapPut(myLocationMap, static_cast<SerdesLocation*>(record),
                           SerdesFreeLocation);
            break;
        case SERDES_TAG_ARC:
            EgRecordMapPut(myArcMap, static_cast<SerdesArc*>(record), SerdesFreeArc);
            break;
        case SERDES_TAG_ACTIVITY:
            EgRecordMapPut(myActivityMap, static_cast<SerdesActivity*>(record),
                           SerdesFreeActivity);
            break;
        case SERDES_TAG_EPILOGUE:
            SerdesFreeObject(tag, record);
            break;
        default:
            SerdesFreeObject(tag, record);
            foreign = true;
            break;
        }
    }
    const bool complete = !foreign && SerdesContextAtEnd(ctx);
    const uint32_t crc = SerdesGetCrc32ValueFromContext(ctx);
    SerdesDestroyContext(ctx);
    if (!complete) {
        Purge();
        return -1;
    }
    return verify && crc != expectedCrc ? -2 : 0;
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
