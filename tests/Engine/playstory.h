// A small story that keeps the engine busy on most days: an opening event that sets up the event
// lists, a run of plot events (one schedules a follow-up), random events of two met characters
// (Amy's, with dialogues, revive themselves in their cleanup; Ben's run a procedure, and one
// waits until a plot event is no longer available). A third character has not met the player.
#pragma once

#include <cstdint>

#include "storybuilder.h"

namespace playstory {

constexpr uint32_t kAmy = 0x100;
constexpr uint32_t kBen = 0x200;
constexpr uint32_t kCid = 0x300;
constexpr uint32_t kCount = 0x700;       // raised by most events
constexpr uint32_t kLastChoice = 0x701;  // set by dialogue entries
constexpr uint32_t kOpening = 0x1000;    // place it on the first day played
constexpr uint32_t kFollowUp = 0x6000;   // scheduled by a plot event

// Adds the story's records: events and the procedure to nonVolatiles, characters (the player
// included) and variables to volatiles. With Amy's frequency at 10000 every day has an event.
void Build(StoryBuilder& nonVolatiles, StoryBuilder& volatiles, int16_t amyFrequency = 7000);

}  // namespace playstory
