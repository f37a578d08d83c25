// A list of candidate events: an available part (may still be picked) and a discard
// part (picked, or taken out by a script). Owned by the scheduler; the engine is not owned.
#pragma once

#include <cstdint>
#include <list>

class EgSerdes;
struct SerdesArc;
struct SerdesContext;
struct SerdesEvent;

class EgEventList
{
public:
    EgEventList();
    EgEventList(const EgEventList&) = default;
    EgEventList& operator=(const EgEventList&) = default;
    virtual ~EgEventList();

    virtual int Init(EgSerdes* engine);
    virtual int Add(uint32_t eventId);
    virtual int Remove(uint32_t eventId);
    virtual int Find(uint32_t eventId);
    virtual int FindAvailable(uint32_t eventId);
    virtual int FindDiscard(uint32_t eventId);
    virtual int Save(SerdesContext* ctx);
    virtual int Load(SerdesContext* ctx);
    virtual int Normalize(int type);
    virtual int CheckSanity();
    virtual int Shuffle();
    virtual int Clear();
    virtual int IsEventInArc(SerdesArc* arc, SerdesEvent* event);
    virtual int GetAnEvent(uint32_t characterId, SerdesArc* arc, SerdesEvent** event) = 0;
    virtual int PutAnEvent(SerdesEvent* event);
    virtual int RemoveAnEvent(SerdesEvent* event);
    virtual std::list<uint32_t>& AvailableList();
    virtual std::list<uint32_t>& DiscardList();
    virtual int IsActorInEvent(SerdesEvent* event, uint32_t characterId);
    virtual int AllCharactersHasMet(SerdesEvent* event);
    virtual int AllCharactersNonZeroEventFrequency(SerdesEvent* event);

protected:
    // The walk shared by both kinds of list; random lists add the frequency rule.
    int PickEvent(uint32_t characterId, SerdesArc* arc, bool needFrequency, SerdesEvent** event);

    EgSerdes* myEngine;  // not owned
    std::list<uint32_t> myAvailable;
    std::list<uint32_t> myDiscard;
};
