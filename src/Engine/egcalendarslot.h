// One day of the calendar: its day of the week, the event placed on it and a script tag.
#pragma once

#include <cstdint>

#include "Engine/egdate.h"

class EgCalendarSlot
{
public:
    explicit EgCalendarSlot(EgDayOfWeek dayOfWeek);
    virtual ~EgCalendarSlot();

    virtual EgDayOfWeek GetDayOfWeek() const;
    virtual int AddEventId(uint32_t id);
    virtual uint32_t GetEventId() const;
    virtual int16_t GetTag() const;
    virtual void SetTag(int16_t tag);

private:
    EgDayOfWeek myDayOfWeek;
    uint32_t myEventId;  // 0: none
    int16_t myTag;       // 0: none
};
