// The scheduler: the plot list and one random list per character, with the round-robin
// character of the daily pick. Owned by the engine on the heap; the engine is not owned.
#pragma once

#include <cstdint>
#include <map>

#include "Engine/egeventlistauto.h"
#include "Engine/egeventlistrandom.h"

class EgNonVolatiles;

class EgScheduler
{
public:
    EgScheduler();
    virtual ~EgScheduler();

    virtual int Init(EgSerdes* engine);
    virtual int Deinit();
    virtual int ClearEventLists();
    virtual int InitEventLists();
    virtual int Save(SerdesContext* ctx);
    virtual int Load(EgSerdes* engine, SerdesContext* ctx);
    virtual int Normalize();
    virtual int GetAnEvent(uint32_t characterId, EgNonVolatiles* nonVolatiles, SerdesArc* plotArc,
                           SerdesArc* randomArc, SerdesEvent** event);
    virtual int PutAnEvent(SerdesEvent* event);
    virtual int RemoveAnEvent(SerdesEvent* event);
    virtual int IsEventAlive(uint32_t eventId);
    virtual EgEventListAuto* GetEventListAuto();
    virtual EgEventListRandom* GetEventListRandom(uint32_t characterId);
    virtual EgSerdes* GetSerdes();
    virtual void SetSerdes(EgSerdes* engine);
    virtual uint32_t GetRoundRobinCharacterId();
    virtual void SetRoundRobinCharacterId(uint32_t characterId);
    virtual int ShuffleEvents();

    // Read access for tests and the save round trip.
    const std::map<uint32_t, EgEventListRandom>& RandomLists() const { return myRandomLists; }

private:
    EgEventList* ListOf(SerdesEvent* event);
    void AdvanceRoundRobin();

    EgSerdes* myEngine;  // not owned
    EgEventListAuto myAutoList;
    std::map<uint32_t, EgEventListRandom> myRandomLists;  // by character id, ascending
    uint32_t myRoundRobinCharacterId;
};
