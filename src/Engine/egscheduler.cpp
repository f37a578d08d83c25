/*
 * Chooses the next story event from one list of plot events and one list of random events per
 * character. Init or Load ties the scheduler to an engine, InitEventLists fills the lists from the
 * engine's event map, and GetAnEvent tries the plot list before it goes round the characters'
 * lists. An event's type and character decide its list, both when the lists are filled and when an
 * event is put back or removed. Save and Load share one field order, so they have to change
 * together.
 */
#include "Engine/egscheduler.h"

#include <cstdio>

#include "Engine/egserdes.h"
#include "SerDes/serdes.h"
#include "SerDes/serdestypes.h"
#include "Utilities/assertion.h"
#include "Utilities/rng.h"

EgScheduler::EgScheduler() : myEngine(nullptr), myRoundRobinCharacterId(SERDES_INVALID_ID)
{}

EgScheduler::~EgScheduler()
{
    // Inside a destructor this call reaches EgScheduler's own Deinit, even when the object was of
    // a derived class.
    Deinit();
}

int EgScheduler::Init(EgSerdes* engine)
{
    if (engine == nullptr)
    {
        return -1;
    }
    myEngine = engine;
    myAutoList.Init(engine);
    const auto& characters = engine->GetCharacterMap();
    // The round starts at the first key of the character map. The event lists stay unfilled until
    // InitEventLists or Load runs.
    myRoundRobinCharacterId = characters.empty() ? SERDES_INVALID_ID : characters.begin()->first;
    return 0;
}

int EgScheduler::Deinit()
{
    if (myEngine != nullptr)
    {
        ClearEventLists();
        myEngine = nullptr;
    }
    return 0;
}

int EgScheduler::ClearEventLists()
{
    myAutoList.Clear();
    // The lists are emptied but keep their keys, so AdvanceRoundRobin still walks the same
    // characters afterwards.
    for (auto& [id, list] : myRandomLists)
    {
        list.Clear();
    }
    return 0;
}

int EgScheduler::InitEventLists()
{
    myAutoList.Init(myEngine);
    // Each character gets a list here, even if no random event names it, so that the round robin
    // has a key for it.
    for (const auto& [id, character] : myEngine->GetCharacterMap())
    {
        GetEventListRandom(id);
    }
    ClearEventLists();
    for (const auto& [id, event] : myEngine->GetEventMap())
    {
        RENAI_ASSERT(event);
        if (event->scalars.type == SERDES_EVENT_TYPE_AUTO)
        {
            myAutoList.Add(id);
        }
        else if (event->scalars.type == SERDES_EVENT_TYPE_RANDOM)
        {
            GetEventListRandom(event->scalars.character)->Add(id);
        }
    }
    return ShuffleEvents();
}

int EgScheduler::ShuffleEvents()
{
    myAutoList.Shuffle();
    for (const auto& [id, character] : myEngine->GetCharacterMap())
    {
        GetEventListRandom(id)->Shuffle();
    }
    return 0;
}

int EgScheduler::Save(SerdesContext* ctx)
{
    // Field order: round-robin id, plot list, two words for the reserved list, the number of
    // random lists, then an id and a list for each.
    if (SerdesWriteU32(ctx, myRoundRobinCharacterId) != 0 || myAutoList.Save(ctx) != 0)
    {
        return -1;
    }
    // The reserved list is always written empty.
    if (SerdesWriteU32(ctx, 0xFFFFFFFFu) != 0 || SerdesWriteU32(ctx, 0xFFFFFFFFu) != 0)
    {
        return -1;
    }
    if (SerdesWriteU32(ctx, static_cast<uint32_t>(myRandomLists.size())) != 0)
    {
        return -1;
    }
    for (auto& [id, list] : myRandomLists)
    {
        if (SerdesWriteU32(ctx, id) != 0 || list.Save(ctx) != 0)
        {
            return -1;
        }
    }
    return 0;
}

int EgScheduler::Load(EgSerdes* engine, SerdesContext* ctx)
{
    myEngine = engine;
    myAutoList.Init(engine);
    // Lists are created for the engine's characters first; an id in the saved data that has no
    // list yet gets one in the loop below.
    for (const auto& [id, character] : engine->GetCharacterMap())
    {
        GetEventListRandom(id);
    }
    uint32_t roundRobin = 0;
    if (SerdesReadU32(ctx, &roundRobin) != 0)
    {
        return -1;
    }
    myRoundRobinCharacterId = roundRobin;
    // The plot list, then the reserved list, which joins the plot list.
    if (myAutoList.Load(ctx) != 0 || myAutoList.Load(ctx) != 0)
    {
        return -1;
    }
    uint32_t count = 0;
    if (SerdesReadU32(ctx, &count) != 0)
    {
        return -1;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t characterId = 0;
        if (SerdesReadU32(ctx, &characterId) != 0 || characterId == SERDES_INVALID_ID)
        {
            return -1;
        }
        if (GetEventListRandom(characterId)->Load(ctx) != 0)
        {
            return -1;
        }
    }
    return 0;
}

int EgScheduler::Normalize()
{
    int result = myAutoList.Normalize(SERDES_EVENT_TYPE_AUTO);
    for (auto& [id, list] : myRandomLists)
    {
        int listResult = list.Normalize(SERDES_EVENT_TYPE_RANDOM);
        // The first non-zero result is the one returned, yet the later lists are still normalized.
        if (result == 0)
        {
            result = listResult;
        }
    }
    auto& events = myEngine->GetEventMap();
    for (auto it = events.begin(); it != events.end();)
    {
        SerdesEvent* event = it->second;
        if (event == nullptr)
        {
            std::printf(
                "WARNING: eventid 0x%x mysteriously has no event attached in the event map %p.\n",
                static_cast<unsigned>(it->first), static_cast<void*>(&events));
            // erase returns the next entry, so the loop must not step forward again here.
            it = events.erase(it);
            continue;
        }
        EgEventList* list = nullptr;
        if (event->scalars.type == SERDES_EVENT_TYPE_AUTO)
        {
            list = &myAutoList;
        }
        else if (event->scalars.type == SERDES_EVENT_TYPE_RANDOM)
        {
            list = GetEventListRandom(event->scalars.character);
        }
        // An event of either scheduled type that its list does not know is added, so events
        // missing from a save become available.
        if (list != nullptr && !list->Find(event->id))
        {
            list->Add(event->id);
        }
        ++it;
    }
    myAutoList.CheckSanity();
    for (auto& [id, list] : myRandomLists)
    {
        list.CheckSanity();
        RENAI_ASSERT(id != SERDES_INVALID_ID);
    }
    return result;
}

void EgScheduler::AdvanceRoundRobin()
{
    if (myRandomLists.empty())
    {
        return;
    }
    // upper_bound finds the next larger key, even if the current id has no list. With keys 3, 7
    // and 12, 7 leads to 12, 5 leads to 7, and 12 wraps round to 3.
    auto next = myRandomLists.upper_bound(myRoundRobinCharacterId);
    if (next == myRandomLists.end())
    {
        next = myRandomLists.begin();
    }
    myRoundRobinCharacterId = next->first;
}

int EgScheduler::GetAnEvent(uint32_t characterId, EgNonVolatiles* nonVolatiles, SerdesArc* plotArc,
                            SerdesArc* randomArc, SerdesEvent** event)
{
    *event = nullptr;
    if (myAutoList.GetAnEvent(characterId, plotArc, event) != 0)
    {
        return -1;
    }
    if (*event != nullptr)
    {
        return 0;
    }
    // One try per character bounds the search, so it ends with a null event and result 0 when
    // nobody has one to offer.
    size_t attempts = myEngine->GetCharacterMap().size();
    for (size_t i = 0; i < attempts; ++i)
    {
        // A round-robin key without a character is passed over.
        SerdesCharacter* character = myEngine->GetCharacter(myRoundRobinCharacterId);
        if (character != nullptr && character->stats.hasMet != 0)
        {
            uint32_t draw = Rng32();
            // The frequency counts in ten-thousandths: 2500 passes for remainders 0 to 2499, a
            // quarter of the draws. The remainder is at most 9999, so it fits in 16 bits. No
            // number is drawn for characters not yet met.
            if (static_cast<int16_t>(draw % 10000) < character->stats.frequency)
            {
                auto list = myRandomLists.find(myRoundRobinCharacterId);
                if (list != myRandomLists.end())
                {
                    if (list->second.GetAnEvent(characterId, randomArc, event) != 0)
                    {
                        return -1;
                    }
                    if (*event != nullptr)
                    {
                        // Returning here skips AdvanceRoundRobin, so the next call starts with
                        // this same character.
                        return 0;
                    }
                }
            }
        }
        AdvanceRoundRobin();
    }
    return 0;
}

EgEventList* EgScheduler::ListOf(SerdesEvent* event)
{
    if (event->scalars.type == SERDES_EVENT_TYPE_AUTO)
    {
        return &myAutoList;
    }
    if (event->scalars.type == SERDES_EVENT_TYPE_RANDOM)
    {
        return GetEventListRandom(event->scalars.character);
    }
    return nullptr;
}

int EgScheduler::PutAnEvent(SerdesEvent* event)
{
    EgEventList* list = ListOf(event);
    // An event of neither scheduled type has no list and counts as success with nothing done.
    return list == nullptr ? 0 : list->PutAnEvent(event);
}

int EgScheduler::RemoveAnEvent(SerdesEvent* event)
{
    EgEventList* list = ListOf(event);
    return list == nullptr ? 0 : list->RemoveAnEvent(event);
}

int EgScheduler::IsEventAlive(uint32_t eventId)
{
    SerdesEvent* event = myEngine->GetEvent(eventId);
    RENAI_ASSERT(event);
    // ListOf returns null for other types, so the type has to be checked before its result is used
    // below.
    RENAI_ASSERT((event->scalars.type == SERDES_EVENT_TYPE_AUTO) ||
                 (event->scalars.type == SERDES_EVENT_TYPE_RANDOM));
    return ListOf(event)->FindAvailable(eventId);
}

EgEventListAuto* EgScheduler::GetEventListAuto()
{
    return &myAutoList;
}

EgEventListRandom* EgScheduler::GetEventListRandom(uint32_t characterId)
{
    // A missing list is created on request and given the engine once. Map nodes do not move, so
    // the returned pointer stays valid while other lists are added.
    auto [it, created] = myRandomLists.try_emplace(characterId);
    if (created)
    {
        it->second.Init(myEngine);
    }
    return &it->second;
}

EgSerdes* EgScheduler::GetSerdes()
{
    return myEngine;
}

void EgScheduler::SetSerdes(EgSerdes* engine)
{
    myEngine = engine;
}

uint32_t EgScheduler::GetRoundRobinCharacterId()
{
    return myRoundRobinCharacterId;
}

void EgScheduler::SetRoundRobinCharacterId(uint32_t characterId)
{
    myRoundRobinCharacterId = characterId;
}
