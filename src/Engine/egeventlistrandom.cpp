/*
 * Picks with the frequency rule on, using the same walk as the plot list.
 */
#include "Engine/egeventlistrandom.h"

int EgEventListRandom::GetAnEvent(uint32_t characterId, SerdesArc* arc, SerdesEvent** event)
{
    return PickEvent(characterId, arc, true, event);
}
