// The game's calendar: one slot per day from a start date to an end date, and the current
// date. Owned by the engine, which replaces it on a new game and on a load. Days outside the
// range have no slot: queries for them answer "no slot" (weekday 0, no event, tag 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Engine/egcalendarslot.h"
#include "Engine/egdate.h"

class EgSerdes;
struct SerdesContext;

class EgCalendar
{
public:
    EgCalendar();
    virtual ~EgCalendar();

    // One slot per day from start to end inclusive; the start is a Sunday. The current date
    // becomes start.
    virtual int Init(EgSerdes* serdes, EgDate start, EgDate end);
    virtual void Deinit();
    virtual int Save(SerdesContext* ctx);
    // Into a calendar Init has built; -1 when a read fails or a saved day has no slot.
    virtual int Load(SerdesContext* ctx);
    // Clears the event ids of days whose event is unknown or of type 0.
    virtual int Normalize();
    virtual int AddEventId(EgDate date, uint32_t id);
    // Clears id from the current date (or the start, if later) to the end.
    virtual void RemoveEventId(uint32_t id);
    virtual EgDate GetStartDate() const;
    virtual EgDate GetEndDate() const;
    virtual EgDate GetCurrentDate() const;
    virtual void SetCurrentDate(EgDate date);
    // Walk from first to last inclusive; a day without a slot ends the walk with -1.
    virtual int ClearCalendar(EgDate first, EgDate last);
    virtual int TagCalendar(EgDate first, EgDate last, int16_t tag);
    virtual EgDayOfWeek GetDayOfWeek(EgDate date) const;
    virtual uint32_t GetDateEventId(EgDate date) const;
    virtual int16_t GetDateTag(EgDate date) const;

    size_t GetSlotCount() const { return myCalendarMap.size(); }

private:
    EgCalendarSlot* FindSlot(EgDate date);
    const EgCalendarSlot* FindSlot(EgDate date) const;
    template <class Change>
    int WalkDays(EgDate first, EgDate last, Change change);

    EgSerdes* mySerdes;  // not owned
    EgDate myStartDate;
    EgDate myEndDate;
    std::map<EgDate, EgCalendarSlot> myCalendarMap;
    EgDate myCurrentDate;
};
