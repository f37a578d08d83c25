/*
 * Keeps one slot per day in a map ordered by date, which Init builds for a closed range. Lookups
 * and edits by date go through FindSlot, so a day outside the range yields a default answer or -1
 * and never creates a slot. Save writes the current date, then day, event id and tag for each
 * slot, then a terminator. Load only fills slots that already exist, so Init must run first with a
 * range that covers the saved days. Normalize then drops ids that the event data no longer backs.
 */
#include "Engine/egcalendar.h"

#include <new>

#include "Engine/egserdes.h"
#include "SerDes/serdes.h"

namespace {
constexpr uint32_t kSaveTerminator = 0xFFFFFFFF;
}

EgCalendar::EgCalendar() : mySerdes(nullptr), myStartDate(), myEndDate(), myCurrentDate(0, 1, 1)
{}

EgCalendar::~EgCalendar()
{
    Deinit();
}

int EgCalendar::Init(EgSerdes* serdes, EgDate start, EgDate end)
{
    Deinit();
    mySerdes = serdes;
    myStartDate = start;
    myEndDate = end;
    myCurrentDate = start;
    try
    {
        int dayOfWeek = EG_DAY_SUNDAY;
        for (EgDate d = start; d <= end; d = d + 1)
        {
            myCalendarMap.emplace(d, EgCalendarSlot(static_cast<EgDayOfWeek>(dayOfWeek)));
            // Cycles 1 to 7: Sunday gives 7 % 7 + 1 = 1, Monday, and Saturday gives 6 % 7 + 1 = 7.
            dayOfWeek = dayOfWeek % 7 + 1;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Drops the half-built range, so a failed Init leaves no slots behind.
        Deinit();
        return -1;
    }
    return 0;
}

void EgCalendar::Deinit()
{
    // Only the slots go; the three dates and the event source keep their last values.
    myCalendarMap.clear();
}

int EgCalendar::Save(SerdesContext* ctx)
{
    if (SerdesWriteU32(ctx, static_cast<uint32_t>(myCurrentDate.GetScalar())) != 0)
    {
        return -1;
    }
    for (const auto& [date, slot] : myCalendarMap)
    {
        if (SerdesWriteU32(ctx, static_cast<uint32_t>(date.GetScalar())) != 0 ||
            SerdesWriteU32(ctx, slot.GetEventId()) != 0 || SerdesWriteI16(ctx, slot.GetTag()) != 0)
        {
            return -1;
        }
    }
    return SerdesWriteU32(ctx, kSaveTerminator) == 0 ? 0 : -1;
}

int EgCalendar::Load(SerdesContext* ctx)
{
    uint32_t word = 0;
    if (SerdesReadU32(ctx, &word) != 0)
    {
        return -1;
    }
    myCurrentDate = EgDate(static_cast<int32_t>(word));
    for (;;)
    {
        if (SerdesReadU32(ctx, &word) != 0)
        {
            return -1;
        }
        if (word == kSaveTerminator)
        {
            return 0;
        }
        uint32_t eventId = 0;
        int16_t tag = 0;
        EgCalendarSlot* slot = FindSlot(EgDate(static_cast<int32_t>(word)));
        if (SerdesReadU32(ctx, &eventId) != 0 || SerdesReadI16(ctx, &tag) != 0 || slot == nullptr)
        {
            // The current date and the days read before the failure stay changed, so a caller must
            // not go on with this calendar as if nothing had been loaded.
            return -1;
        }
        slot->AddEventId(eventId);
        slot->SetTag(tag);
    }
}

int EgCalendar::Normalize()
{
    for (auto& [date, slot] : myCalendarMap)
    {
        const uint32_t id = slot.GetEventId();
        if (id == 0)
        {
            continue;
        }
        // With no event source every id counts as unknown, so all days are cleared.
        const SerdesEvent* event = mySerdes ? mySerdes->GetEvent(id) : nullptr;
        if (event == nullptr || event->scalars.type == 0)
        {
            slot.AddEventId(0);
        }
    }
    return 0;
}

int EgCalendar::AddEventId(EgDate date, uint32_t id)
{
    EgCalendarSlot* slot = FindSlot(date);
    return slot ? slot->AddEventId(id) : -1;
}

void EgCalendar::RemoveEventId(uint32_t id)
{
    // A current date outside the range (set by a script or a save) clears nothing before the
    // start and nothing after the end.
    for (auto it = myCalendarMap.lower_bound(myCurrentDate); it != myCalendarMap.end(); ++it)
    {
        if (it->second.GetEventId() == id)
        {
            // Id 0 marks the day as free; days before the current date keep the id.
            it->second.AddEventId(0);
        }
    }
}

EgDate EgCalendar::GetStartDate() const
{
    return myStartDate;
}
EgDate EgCalendar::GetEndDate() const
{
    return myEndDate;
}
EgDate EgCalendar::GetCurrentDate() const
{
    return myCurrentDate;
}
void EgCalendar::SetCurrentDate(EgDate date)
{
    myCurrentDate = date;
}

// Applies change while walking, so days before a missing one stay changed. With slots for the 1st
// to the 10th, a walk from the 9th to the 12th changes two days and then returns -1. When first is
// later than last, nothing is visited and the result is 0.
template <class Change>
int EgCalendar::WalkDays(EgDate first, EgDate last, Change change)
{
    for (EgDate d = first; d <= last; d = d + 1)
    {
        EgCalendarSlot* slot = FindSlot(d);
        if (slot == nullptr)
        {
            return -1;
        }
        change(*slot);
    }
    return 0;
}

int EgCalendar::ClearCalendar(EgDate first, EgDate last)
{
    return WalkDays(first, last, [](EgCalendarSlot& slot) {
        slot.AddEventId(0);
        slot.SetTag(0);
    });
}

int EgCalendar::TagCalendar(EgDate first, EgDate last, int16_t tag)
{
    return WalkDays(first, last, [tag](EgCalendarSlot& slot) { slot.SetTag(tag); });
}

EgDayOfWeek EgCalendar::GetDayOfWeek(EgDate date) const
{
    const EgCalendarSlot* slot = FindSlot(date);
    return slot ? slot->GetDayOfWeek() : EG_DAY_NONE;
}

uint32_t EgCalendar::GetDateEventId(EgDate date) const
{
    const EgCalendarSlot* slot = FindSlot(date);
    return slot ? slot->GetEventId() : 0;
}

int16_t EgCalendar::GetDateTag(EgDate date) const
{
    const EgCalendarSlot* slot = FindSlot(date);
    return slot ? slot->GetTag() : 0;
}

EgCalendarSlot* EgCalendar::FindSlot(EgDate date)
{
    auto it = myCalendarMap.find(date);
    return it != myCalendarMap.end() ? &it->second : nullptr;
}

const EgCalendarSlot* EgCalendar::FindSlot(EgDate date) const
{
    auto it = myCalendarMap.find(date);
    return it != myCalendarMap.end() ? &it->second : nullptr;
}
