/*
 * Holds one day's weekday, fixed at construction, and an event id and tag that can be overwritten;
 * AddEventId replaces the previous id, and 0 clears it.
 */
#include "Engine/egcalendarslot.h"

EgCalendarSlot::EgCalendarSlot(EgDayOfWeek dayOfWeek)
    : myDayOfWeek(dayOfWeek), myEventId(0), myTag(0)
{}

EgCalendarSlot::~EgCalendarSlot() = default;

EgDayOfWeek EgCalendarSlot::GetDayOfWeek() const
{
    return myDayOfWeek;
}

int EgCalendarSlot::AddEventId(uint32_t id)
{
    myEventId = id;
    return 0;
}

uint32_t EgCalendarSlot::GetEventId() const
{
    return myEventId;
}

int16_t EgCalendarSlot::GetTag() const
{
    return myTag;
}

void EgCalendarSlot::SetTag(int16_t tag)
{
    myTag = tag;
}
