/*
 * Picks with the frequency rule off, so a character's frequency of 0 does not block an event.
 */
#include "Engine/egeventlistauto.h"

int EgEventListAuto::GetAnEvent(uint32_t characterId, SerdesArc* arc, SerdesEvent** event)
{
    return PickEvent(characterId, arc, false, event);
}
