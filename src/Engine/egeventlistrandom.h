// The random events (type 3) of one character; an event also needs every actor's
// frequency to be above 0.
#pragma once

#include "Engine/egeventlist.h"

class EgEventListRandom : public EgEventList
{
public:
    int GetAnEvent(uint32_t characterId, SerdesArc* arc, SerdesEvent** event) override;
};
