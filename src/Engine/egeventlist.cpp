/*
 * Keeps two ordered lists of event ids, available and discard, and moves ids between them as
 * events are picked, put back or taken out. PickEvent walks the available list from the front, so
 * its order, set by Add, Shuffle and PutAnEvent, decides which of several suitable events wins.
 * Only ids are stored, and the engine given to Init resolves them, so Init must come before
 * Normalize or a pick. After a load, Normalize removes ids without a matching event, which
 * PickEvent relies on.
 */
#include "Engine/egeventlist.h"

#include <algorithm>
#include <vector>

#include "Engine/egcalendar.h"
#include "Engine/egserdes.h"
#include "SerDes/serdes.h"
#include "SerDes/serdestypes.h"
#include "Utilities/assertion.h"
#include "Utilities/rng.h"

namespace {

constexpr uint32_t kListEnd = 0xFFFFFFFFu;

bool IdListContains(const SerdesList& list, uint32_t id)
{
    for (const SerdesListNode* node = list.head; node != nullptr; node = node->next)
    {
        if (node->id == id)
        {
            return true;
        }
    }
    return false;
}

bool Contains(const std::list<uint32_t>& list, uint32_t id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// An id only in `from` moves to the front of `to`; -1 otherwise.
int MoveToFront(std::list<uint32_t>& from, std::list<uint32_t>& to, uint32_t id)
{
    if (!Contains(from, id) || Contains(to, id))
    {
        return -1;
    }
    // Removes every copy of the id, so duplicates in `from` end up as a single entry in `to`.
    from.remove(id);
    to.push_front(id);
    return 0;
}

int WriteIds(SerdesContext* ctx, const std::list<uint32_t>& ids)
{
    for (uint32_t id : ids)
    {
        if (SerdesWriteU32(ctx, id) != 0)
        {
            return -1;
        }
    }
    return SerdesWriteU32(ctx, kListEnd);
}

// Reads ids up to the terminator; an id of 0 names no event and fails the read.
int ReadIds(SerdesContext* ctx, std::list<uint32_t>& ids)
{
    for (;;)
    {
        uint32_t id = 0;
        if (SerdesReadU32(ctx, &id) != 0 || id == SERDES_INVALID_ID)
        {
            return -1;
        }
        if (id == kListEnd)
        {
            return 0;
        }
        // Appends to whatever the list already holds, so a load that should replace the contents
        // needs a Clear first. Ids read before a failure stay in the list.
        ids.push_back(id);
    }
}

}  // namespace

EgEventList::EgEventList() : myEngine(nullptr)
{}

EgEventList::~EgEventList() = default;

int EgEventList::Init(EgSerdes* engine)
{
    myEngine = engine;
    return 0;
}

int EgEventList::Add(uint32_t eventId)
{
    // Duplicates are not checked for, and a new id is tried last until the order changes.
    myAvailable.push_back(eventId);
    return 0;
}

int EgEventList::Remove(uint32_t eventId)
{
    // The discard part is left alone, and an id that is not listed still gives 0.
    myAvailable.remove(eventId);
    return 0;
}

int EgEventList::Find(uint32_t eventId)
{
    return FindAvailable(eventId) || FindDiscard(eventId);
}

int EgEventList::FindAvailable(uint32_t eventId)
{
    return Contains(myAvailable, eventId) ? 1 : 0;
}

int EgEventList::FindDiscard(uint32_t eventId)
{
    return Contains(myDiscard, eventId) ? 1 : 0;
}

int EgEventList::Save(SerdesContext* ctx)
{
    if (WriteIds(ctx, myAvailable) != 0 || WriteIds(ctx, myDiscard) != 0)
    {
        return -1;
    }
    return 0;
}

int EgEventList::Load(SerdesContext* ctx)
{
    if (ReadIds(ctx, myAvailable) != 0 || ReadIds(ctx, myDiscard) != 0)
    {
        return -1;
    }
    return 0;
}

// Needs the engine. Ids of another type are dropped from both parts as well as ids without an
// event.
int EgEventList::Normalize(int type)
{
    auto stale = [this, type](uint32_t eventId) {
        RENAI_ASSERT(eventId != SERDES_INVALID_ID);
        SerdesEvent* event = myEngine->GetEvent(eventId);
        return event == nullptr || event->scalars.type != type;
    };
    myAvailable.remove_if(stale);
    myDiscard.remove_if(stale);
    return 0;
}

int EgEventList::CheckSanity()
{
    return 0;
}

int EgEventList::Shuffle()
{
    std::vector<uint32_t> ids(myAvailable.begin(), myAvailable.end());
    // After step i the first i + 1 ids are shuffled among themselves. Three ids draw from 2 and
    // then 3 positions, 6 combinations, one for each possible order. Empty and one-element lists
    // skip the loop.
    for (size_t i = 1; i < ids.size(); ++i)
    {
        std::swap(ids[i], ids[Rng32() % (i + 1)]);
    }
    myAvailable.assign(ids.begin(), ids.end());
    return 0;
}

int EgEventList::Clear()
{
    myAvailable.clear();
    myDiscard.clear();
    return 0;
}

int EgEventList::IsEventInArc(SerdesArc* arc, SerdesEvent* event)
{
    return IdListContains(arc->memberEvents, event->id) ? 1 : 0;
}

int EgEventList::PutAnEvent(SerdesEvent* event)
{
    // The event returns to the front and so is the first candidate of the next pick; -1 when it is
    // not discarded or is already available.
    return MoveToFront(myDiscard, myAvailable, event->id);
}

int EgEventList::RemoveAnEvent(SerdesEvent* event)
{
    return MoveToFront(myAvailable, myDiscard, event->id);
}

std::list<uint32_t>& EgEventList::AvailableList()
{
    return myAvailable;
}

std::list<uint32_t>& EgEventList::DiscardList()
{
    return myDiscard;
}

int EgEventList::IsActorInEvent(SerdesEvent* event, uint32_t characterId)
{
    return IdListContains(event->actors, characterId) ? 1 : 0;
}

// Looks for an actor not yet met. An event without actors passes, and an actor id with no
// character in the map does not block.
int EgEventList::AllCharactersHasMet(SerdesEvent* event)
{
    if (event->scalars.waiveHasMet != 0)
    {
        return 1;
    }
    for (const auto& [id, character] : myEngine->GetCharacterMap())
    {
        if (character != nullptr && character->stats.hasMet == 0 && IsActorInEvent(event, id))
        {
            return 0;
        }
    }
    return 1;
}

// A frequency of 0 or less in any actor blocks the event, and waiveHasMet has no effect here.
int EgEventList::AllCharactersNonZeroEventFrequency(SerdesEvent* event)
{
    for (const auto& [id, character] : myEngine->GetCharacterMap())
    {
        if (character != nullptr && character->stats.frequency <= 0 && IsActorInEvent(event, id))
        {
            return 0;
        }
    }
    return 1;
}

// Returns 0 whether or not an event was found, so the caller must test *event. The filters run
// before the condition is evaluated, and the first candidate to pass them all is taken.
int EgEventList::PickEvent(uint32_t characterId, SerdesArc* arc, bool needFrequency,
                           SerdesEvent** event)
{
    *event = nullptr;
    SerdesCharacter* character = myEngine->GetCharacter(characterId);
    EgDate today = myEngine->GetCalendar()->GetCurrentDate();
    for (auto it = myAvailable.begin(); it != myAvailable.end(); ++it)
    {
        SerdesEvent* candidate = myEngine->GetEvent(*it);
        // An id without an event is not skipped here, so stale ids must have been removed
        // beforehand.
        RENAI_ASSERT(candidate);
        if (arc != nullptr && !IsEventInArc(arc, candidate))
        {
            continue;
        }
        if (!AllCharactersHasMet(candidate))
        {
            continue;
        }
        if (needFrequency && !AllCharactersNonZeroEventFrequency(candidate))
        {
            continue;
        }
        // Starts at 0 so that a condition which stores no value counts as false.
        double value = 0.0;
        myEngine->EvaluateExp(character, today, &candidate->condition, &value);
        if (EgRoundToInt(value) != 0)
        {
            // Copy the id before erasing, since erase destroys the node it is read from. The
            // iterator is invalid afterwards, which is why the function returns at once.
            myDiscard.push_front(*it);
            myAvailable.erase(it);
            *event = candidate;
            return 0;
        }
    }
    return 0;
}
