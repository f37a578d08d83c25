// The plot list: events of type 2, asked first by the daily pick.
#pragma once

#include "Engine/egeventlist.h"

class EgEventListAuto : public EgEventList
{
public:
    int GetAnEvent(uint32_t characterId, SerdesArc* arc, SerdesEvent** event) override;
};
